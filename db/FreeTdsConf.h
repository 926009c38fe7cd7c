#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

namespace db {

// One line of a freetds.conf as FreeTDS 1.3 reads it: the option up to the first "=", its
// ASCII letters lower-cased, and the value after it up to the first ";" or "#"; in both, runs
// of blanks are one blank and blanks at either end are dropped. A header is an option that
// starts with "[".
struct FreeTdsConfLine {
    QByteArray option;
    QByteArray value;
};

// One line as FreeTDS reads it; none for a comment or a blank line.
std::optional<FreeTdsConfLine> freeTdsConfLine(QByteArray line);

// The lines FreeTDS reads in a freetds.conf, comments and blank lines left out. FreeTDS reads
// 255 bytes at most at a time, so the rest of a longer line counts as a line of its own.
QList<FreeTdsConfLine> freeTdsConfLines(const QByteArray& text);

// The section a line opens, as FreeTDS takes it from the header: up to the first "]".
std::optional<QByteArray> freeTdsSectionName(const FreeTdsConfLine& line);

// Whether FreeTDS takes a typed server name for a section's: the same bytes, ASCII letters
// compared without case and no others.
bool freeTdsNamesMatch(const QByteArray& typed, const QByteArray& section);

// A section's settings, each option with the value its last line gives it.
using FreeTdsSettings = QMap<QByteArray, QByteArray>;

// What FreeTDS reads for a server name: the [global] of each file it opens, in its order, a
// later file's lines over an earlier one's, until the first file that holds the section.
struct FreeTdsServerConf {
    QString file; // the file that holds the section; empty when none does
    FreeTdsSettings global;
    FreeTdsSettings own;
};

// The same read in one file's text: the file's [global], and the section when it holds it.
std::optional<FreeTdsSettings> freeTdsSection(const QByteArray& text, const QByteArray& name,
                                              FreeTdsSettings& global);

FreeTdsServerConf freeTdsServerConf(const QString& name);

} // namespace db
