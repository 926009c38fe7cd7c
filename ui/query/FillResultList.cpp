#include "ui/query/MainForm.h"

#include "ui/common/Failure.h"
#include "ui/query/FillYield.h"
#include "ui/query/ResultList.h"

#include <QCoreApplication>
#include <new>
#include <optional>

namespace {

// Marks the window as filling for as long as the fill runs, whichever way it leaves.
class FillingMark {
public:
    explicit FillingMark(bool& filling) : m_filling(filling) { m_filling = true; }
    ~FillingMark() { m_filling = false; }
    FillingMark(const FillingMark&) = delete;
    FillingMark& operator=(const FillingMark&) = delete;

private:
    bool& m_filling;
};

// Runs a step of the row loop, skipped on failure like every other, and remembers whether it
// ran out of memory.
class RowStep {
public:
    template <typename Step> void operator()(Step&& step)
    {
        try {
            step();
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
        } catch (const std::exception&) {
        }
    }
    bool outOfMemory() const { return m_outOfMemory; }

private:
    bool m_outOfMemory = false;
};

} // namespace

// Every step is skipped on failure and the next one runs, so the fill always ends with the
// pointer reset and the list shown. Running out of memory alone ends the rows, wherever it
// happens: every further row would run out too, and a list that silently left rows out would
// look whole. The list then keeps the lines whose cells were all stored, and the caller says so.
std::optional<qint32> MainForm::FillResultList()
{
    const FillingMark mark(m_filling);
    qint32 i = 0;

    skipOnFailure([&] { lvResult->clearColumnHeaders(); });
    skipOnFailure([&] {
        const qint32 n = rsQuery->Fields().Count();
        for (i = 0; i < n; ++i)
            skipOnFailure([&] { lvResult->addColumnHeader(rsQuery->Fields().Item(i).Name()); });
    });
    skipOnFailure([&] { setCursor(Qt::WaitCursor); });
    skipOnFailure([&] { lvResult->clearListItems(); });
    skipOnFailure([&] { lvResult->setVisible(false); });
    // Rows the server has not sent yet are waited for with the window still answering, so
    // that every command works as it does between two rows.
    skipOnFailure([&] { rsQuery->whileWaitingForRows([] { QCoreApplication::processEvents(); }); });

    FillYield yield;
    RowStep rowStep;
    qint32 wholeLines = 0;
    for (;;) {
        bool atEnd = true;
        skipOnFailure([&] { atEnd = rsQuery->isEOF(); });
        if (atEnd)
            break;

        std::optional<qint32> line;
        rowStep([&] { line = lvResult->addListItem(); });
        if (rowStep.outOfMemory())
            break;
        skipOnFailure([&] { yield(); });
        qint32 m = 0;
        skipOnFailure([&] { m = lvResult->columnHeaderCount(); });
        for (i = 0; line && i < m && !rowStep.outOfMemory(); ++i) {
            rowStep([&] {
                if (rsQuery->Fields().Item(i).Value().isNull())
                    return;
                const QStringView text = rsQuery->Fields().Item(i).Text();
                if (i == 0)
                    lvResult->setItemText(*line, text);
                else
                    lvResult->setSubItem(*line, i, text);
            });
        }
        if (rowStep.outOfMemory())
            break;
        if (line)
            wholeLines = *line + 1;

        bool advanced = false;
        rowStep([&] {
            rsQuery->MoveNext();
            advanced = true;
        });
        if (!advanced)
            break;
    }

    std::optional<qint32> cutShort;
    if (rowStep.outOfMemory()) {
        skipOnFailure([&] { lvResult->removeListItemsFrom(wholeLines); });
        cutShort = wholeLines;
    }
    skipOnFailure([&] { unsetCursor(); });
    skipOnFailure([&] { lvResult->setVisible(true); });
    return cutShort;
}
