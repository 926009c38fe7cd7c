/*
 * Rewrites one section of a freetds.conf text in a single pass over its lines, and tests whether a
 * name or setting would read back as written. Lines pass from the input to the result one by one,
 * with blank lines held back until the next kept line, so that additions can go in front of them.
 * The tests build their lines in the same form as the edit does, so what passes is what gets
 * written.
 */
#include "app/register/FreeTdsSectionEdit.h"

#include "db/FreeTdsConf.h"

#include <QSet>

namespace {

// FreeTDS reads 255 bytes of a line at most; a CRLF line end takes two of them.
constexpr qsizetype longestLine = 253;

const QByteArray indent = "\t";

struct RawLine {
    QByteArray content;
    QByteArray end;
};

// Splits at "\n" and keeps a preceding "\r" as part of the line end: "a\r\nb" gives "a" with
// "\r\n" and "b" with "\n". A last line without an end is given "\n", so that a line can follow
// it.
QList<RawLine> rawLines(const QByteArray& text)
{
    QList<RawLine> lines;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype newline = text.indexOf('\n', at);
        if (newline < 0)
            newline = text.size();
        QByteArray content = text.sliced(at, newline - at);
        const bool crlf = content.endsWith('\r');
        if (crlf)
            content.chop(1);
        lines.append({content, crlf ? "\r\n" : "\n"});
        at = newline + 1;
    }
    return lines;
}

bool isBlank(const QByteArray& content)
{
    return content.trimmed().isEmpty();
}

// These settings FreeTDS reads without case; paths and names as written.
bool sameValue(const QByteArray& key, const QByteArray& found, const QByteArray& wanted)
{
    if (key == "encryption" || key == "check certificate hostname")
        return found.toLower() == wanted.toLower();
    return found == wanted;
}

QByteArray lineOf(const FreeTdsSetting& setting)
{
    return indent + setting.key + " = " + setting.value;
}

// The line must fit together with its CRLF (253 + 2 = 255 bytes) and come back as exactly one
// parsed line before the check looks at it.
bool readsOneLine(const QByteArray& line, const auto& check)
{
    const QList<db::FreeTdsConfLine> read = db::freeTdsConfLines(line + "\r\n");
    return line.size() <= longestLine && read.size() == 1 && check(read.first());
}

} // namespace

FreeTdsSectionEdit editFreeTdsSection(const QByteArray& text, const QByteArray& name,
                                      const QList<FreeTdsSetting>& settings)
{
    const QList<RawLine> lines = rawLines(text);
    const QByteArray newEnd = lines.isEmpty() ? "\n" : lines.first().end;
    FreeTdsSectionEdit edit;
    QByteArray blanks;
    QSet<QByteArray> have;
    bool inside = false;
    // Set when the first matching section ends, so that a later section of the same name is left
    // alone.
    bool done = false;
    bool found = false;
    const auto append = [&edit, &blanks](const QByteArray& line) {
        edit.text += blanks + line;
        blanks.clear();
    };
    // Added settings go before the blank lines that end the section.
    const auto addMissing = [&] {
        // Writes straight to the result and leaves the held blanks pending. An empty value means
        // removal, so there is nothing to add for it.
        for (const FreeTdsSetting& setting : settings) {
            if (setting.value.isEmpty() || have.contains(setting.key))
                continue;
            edit.text += lineOf(setting) + newEnd;
            have.insert(setting.key);
            edit.changes << QString::fromUtf8("added " + setting.key + " = " + setting.value);
        }
    };
    for (RawLine line : lines) {
        const auto read = db::freeTdsConfLine(line.content);
        if (const auto header = read ? db::freeTdsSectionName(*read) : std::nullopt) {
            if (inside) {
                addMissing();
                done = true;
            }
            inside = !done && db::freeTdsNamesMatch(name, *header);
            found = found || inside;
        } else if (isBlank(line.content)) {
            blanks += line.content + line.end;
            continue;
        } else if (inside && read && line.content.contains('=')) {
            // Keys are compared exactly, so a setting's key must be spelled the way the parser
            // returns the option.
            const auto wanted = std::find_if(
                settings.begin(), settings.end(),
                [&read](const FreeTdsSetting& setting) { return setting.key == read->option; });
            if (wanted != settings.end()) {
                have.insert(wanted->key);
                if (wanted->value.isEmpty()) {
                    edit.changes << QString::fromUtf8("removed " + line.content);
                    continue;
                }
                if (!sameValue(wanted->key, read->value, wanted->value)) {
                    edit.changes << QString::fromUtf8("changed " + wanted->key + " from " +
                                                      read->value + " to " + wanted->value);
                    // Keeps the line up to its value, spacing included: "\tport = 1433" set to
                    // 1444 keeps "\tport = " and takes the new number.
                    qsizetype at = line.content.indexOf('=') + 1;
                    while (at < line.content.size() &&
                           (line.content[at] == ' ' || line.content[at] == '\t'))
                        ++at;
                    line.content = line.content.first(at) + wanted->value;
                }
            }
        }
        append(line.content + line.end);
    }
    if (found) {
        // The section ran to the end of the text, so no later header has triggered the additions
        // yet.
        if (inside)
            addMissing();
        edit.text += blanks;
        return edit;
    }
    // Sets the new section off with a blank line, unless the text is empty or already ends in one.
    if (!lines.isEmpty() && blanks.isEmpty())
        append(newEnd);
    append('[' + name + ']' + newEnd);
    edit.changes << QString::fromUtf8('[' + name + ']').prepend(QStringLiteral("added "));
    addMissing();
    return edit;
}

bool freeTdsReadsHeader(const QByteArray& name)
{
    return readsOneLine('[' + name + ']', [&name](const db::FreeTdsConfLine& read) {
        const auto section = db::freeTdsSectionName(read);
        return section && db::freeTdsNamesMatch(name, *section);
    });
}

bool freeTdsReadsSetting(const FreeTdsSetting& setting)
{
    return readsOneLine(lineOf(setting), [&setting](const db::FreeTdsConfLine& read) {
        return read.option == setting.key && read.value == setting.value;
    });
}
