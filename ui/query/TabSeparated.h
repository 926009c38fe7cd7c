#pragma once

#include <QString>
#include <QStringView>

namespace TabSeparated {

// Adds a cell to tab-separated text as spreadsheets read it back: a cell holding a tab, a line
// break or a double quote goes in double quotes, its own quotes doubled; any other as it is.
void appendCell(QString& text, QStringView cell);

} // namespace TabSeparated
