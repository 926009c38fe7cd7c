/*
 * Counts the common prefix and quotes up to 20 characters of each text from there; equal texts
 * give their length as the position.
 */
#include "TextDifference.h"

QString textDifference(const QString& actual, const QString& expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Both excerpts go in with one arg call, so a "%5" inside the first is not taken for a place
    // marker.
    return QStringLiteral("%1 characters against %2, first difference at %3: \"%4\" for \"%5\"")
        .arg(actual.size())
        .arg(expected.size())
        .arg(at)
        .arg(actual.mid(at, 20), expected.mid(at, 20));
}
