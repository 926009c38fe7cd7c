/*
 * Drives the main form that Forms hands out: widgets are looked up by object name on each call,
 * and the readers ask the list's current model. run comes first: it fills the statement box, arms
 * the message timer and calls the menu handler directly, and the readers then describe what that
 * run left behind.
 */
#include "QueryWindow.h"

#include "app/Forms.h"
#include "app/Module1.h"
#include "db/Connection.h"
#include "ui/query/MainForm.h"
#include "ui/query/ResultList.h"
#include "ui/query/ResultModel.h"

#include <QLineEdit>
#include <QTest>

namespace QueryWindow {

namespace {

ResultModel& model()
{
    return *qobject_cast<ResultModel*>(list().model());
}

} // namespace

MainForm& form()
{
    return Forms::mainForm();
}

ResultList& list()
{
    return *form().findChild<ResultList*>(QStringLiteral("lvResult"));
}

QLineEdit& statementBox()
{
    return *form().findChild<QLineEdit*>(QStringLiteral("txtQuery"));
}

Modal::Message run(const QString& statement)
{
    statementBox().setText(statement);
    Modal::Message message;
    Modal::acceptMessage(message);
    form().mnuFileRun_Click();
    // After a run without a message the timer is still waiting; left armed, it could take a later
    // box and write to a Message that is gone.
    Modal::disarm();
    return message;
}

QStringList headers()
{
    QStringList names;
    for (int i = 0; i < model().columnCount(); ++i)
        names << model().headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    return names;
}

int rowCount()
{
    return model().rowCount();
}

QString cell(int row, int column)
{
    return model().cellText(row, column);
}

QStringList line(int row)
{
    QStringList cells;
    for (int i = 0; i < model().columnCount(); ++i)
        cells << cell(row, i);
    return cells;
}

void expectAtRest()
{
    QVERIFY(list().isVisible());
    QCOMPARE(form().cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(Module1::cnSQL().State(), 0);
}

} // namespace QueryWindow
