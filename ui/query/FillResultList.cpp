#include "ui/query/MainForm.h"

#include "ui/common/Failure.h"
#include "ui/query/FillYield.h"
#include "ui/query/ResultList.h"

#include <QCoreApplication>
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

} // namespace

// Every step is skipped on failure and the next one runs, so the fill always ends with the
// pointer reset and the list shown.
void MainForm::FillResultList()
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
    for (;;) {
        bool atEnd = true;
        skipOnFailure([&] { atEnd = rsQuery->isEOF(); });
        if (atEnd)
            break;

        std::optional<qint32> line;
        skipOnFailure([&] { line = lvResult->addListItem(); });
        skipOnFailure([&] { yield(); });
        qint32 m = 0;
        skipOnFailure([&] { m = lvResult->columnHeaderCount(); });
        for (i = 0; line && i < m; ++i) {
            skipOnFailure([&] {
                if (rsQuery->Fields().Item(i).Value().isNull())
                    return;
                const QStringView text = rsQuery->Fields().Item(i).Text();
                if (i == 0)
                    lvResult->setItemText(*line, text);
                else
                    lvResult->setSubItem(*line, i, text);
            });
        }

        bool advanced = false;
        skipOnFailure([&] {
            rsQuery->MoveNext();
            advanced = true;
        });
        if (!advanced)
            break;
    }

    skipOnFailure([&] { unsetCursor(); });
    skipOnFailure([&] { lvResult->setVisible(true); });
}
