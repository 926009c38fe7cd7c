/*
 * Appends one cell to tab-separated text, quoting it only when its content needs that.
 */
#include "ui/query/TabSeparated.h"

#include <algorithm>

namespace TabSeparated {

void appendCell(QString& text, QStringView cell)
{
    const bool quoted = std::any_of(cell.begin(), cell.end(), [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
    });
    if (!quoted) {
        text += cell;
        return;
    }
    // Quotes inside are doubled: the cell a"b is appended as "a""b".
    text += u'"';
    for (const QChar c : cell) {
        if (c == u'"')
            text += u'"';
        text += c;
    }
    text += u'"';
}

} // namespace TabSeparated
