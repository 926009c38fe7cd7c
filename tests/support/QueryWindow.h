#pragma once

#include "Modal.h"

#include <QStringList>

class MainForm;
class QLineEdit;
class ResultList;

// The query window as the tests drive it: a statement typed and run, and what the list
// holds afterwards, cell by cell and whole, however long a cell is.
namespace QueryWindow {

MainForm& form();
ResultList& list();
QLineEdit& statementBox();

// Types the statement, runs it and returns the message the run showed, if any.
Modal::Message run(const QString& statement);

QStringList headers();
int rowCount();
QString cell(int row, int column);
QStringList line(int row);

// After a run, whichever way it ended: the list shown, the default pointer, the connection
// closed.
void expectAtRest();

} // namespace QueryWindow
