#include "ui/query/MainForm.h"

#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/common/DriverWait.h"
#include "ui/common/Failure.h"
#include "ui/common/MessageBox.h"
#include "ui/query/FreedMemory.h"

#include <QLineEdit>

namespace {

QString cutShortMessage(qint32 lines)
{
    return QStringLiteral("Not enough memory for the whole result.\r\n\r\nThe list shows only "
                          "its first %1 %2.")
        .arg(lines)
        .arg(lines == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}

} // namespace

// The driver lets go of its copy of the result as the statement closes. Ten million rows of
// it take the heap a quarter of a second to hand back: better at the end of the run that read
// them, while the user still waits for it, than at the start of the next. A result cut short
// for want of memory is told of after that, when the box has the memory it needs.
void MainForm::mnuFileRun_Click()
{
    try {
        waitForDriver([] { Module1::cnSQL().Open(); }, this);
    } catch (...) {
        showMessage(
            this, QMessageBox::Critical,
            failureMessage(QStringLiteral("Failed to connect to SQL server."), currentFailure()));
        return;
    }

    std::optional<qint32> cutShort;
    try {
        const QString statement = txtQuery->text();
        waitForDriver([&] { rsQuery = Module1::cnSQL().Execute(statement); }, this);
        cutShort = FillResultList();
    } catch (...) {
        showMessage(
            this, QMessageBox::Critical,
            failureMessage(QStringLiteral("Failed to execute SQL query."), currentFailure()));
        waitForDriver(
            [] {
                if (Module1::cnSQL().State() == 1)
                    Module1::cnSQL().Close();
                handBackFreedMemory();
            },
            this);
        return;
    }

    waitForDriver(
        [&] {
            skipOnFailure([&] { rsQuery->Close(); });
            rsQuery.reset();
            skipOnFailure([&] { Module1::cnSQL().Close(); });
            handBackFreedMemory();
        },
        this);
    if (cutShort)
        showMessage(this, QMessageBox::Warning, cutShortMessage(*cutShort));
}
