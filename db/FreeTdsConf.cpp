/*
 * Turns freetds.conf text into the settings for one server name. freeTdsServerConf walks the
 * candidate files and hands the text of those it can open to freeTdsSection, which cuts it into
 * option and value pairs once and scans them for [global], then for the named section. The same
 * global map goes along from file to file, so its entries build up, while the section's own
 * settings come from a single file.
 */
#include "db/FreeTdsConf.h"

#include "db/FreeTdsConfFiles.h"

#include <QFile>
#include <cstring>

namespace db {

namespace {

// FreeTDS reads a file with fgets into a buffer of 256 bytes.
constexpr qsizetype lineBuffer = 255;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The characters of text from "at" up to the first of "stops", each run of blanks one blank,
// no blank at either end; "at" ends past what was read.
QByteArray collapsed(const QByteArray& text, qsizetype& at, const char* stops, bool lower)
{
    QByteArray result;
    char previous = 0;
    for (; at < text.size() && !std::strchr(stops, text[at]); ++at) {
        const char c = text[at];
        if (!isBlank(c)) {
            // A blank is written only once another character follows it, so trailing ones never
            // get in: "  TDS   Version " gives "tds version" when lowered.
            if (isBlank(previous) && !result.isEmpty())
                result += ' ';
            result += lower ? asciiLower(c) : c;
        }
        previous = c;
    }
    return result;
}

} // namespace

std::optional<FreeTdsConfLine> freeTdsConfLine(QByteArray line)
{
    // fgets hands over a C string: a NUL byte ends it.
    if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
        line.truncate(nul);
    qsizetype at = 0;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at < line.size() && (line[at] == ';' || line[at] == '#'))
        return std::nullopt;
    FreeTdsConfLine parsed;
    parsed.option = collapsed(line, at, "=", true);
    if (parsed.option.isEmpty())
        return std::nullopt;
    // Steps over the "=". A line without one, as a plain header is, has been read to its end and
    // gets an empty value.
    if (at < line.size())
        ++at;
    while (at < line.size() && isBlank(line[at]))
        ++at;
    parsed.value = collapsed(line, at, ";#", false);
    return parsed;
}

QList<FreeTdsConfLine> freeTdsConfLines(const QByteArray& text)
{
    QList<FreeTdsConfLine> lines;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype newline = text.indexOf('\n', at);
        // The newline stays in the piece and counts towards the limit: 300 bytes ending in a
        // newline give pieces of 255 and 45.
        const qsizetype end = std::min(newline < 0 ? text.size() : newline + 1, at + lineBuffer);
        if (auto line = freeTdsConfLine(text.sliced(at, end - at)))
            lines << *line;
        at = end;
    }
    return lines;
}

std::optional<QByteArray> freeTdsSectionName(const FreeTdsConfLine& line)
{
    if (!line.option.startsWith('['))
        return std::nullopt;
    // The name is what follows the "[", closed or not: "[abc]" has its bracket at 4 and takes 3
    // characters, "[abc" has size 4 and takes 3 too.
    const qsizetype end = line.option.indexOf(']');
    return line.option.sliced(1, (end < 0 ? line.option.size() : end) - 1);
}

bool freeTdsNamesMatch(const QByteArray& typed, const QByteArray& section)
{
    if (typed.size() != section.size())
        return false;
    for (qsizetype i = 0; i < typed.size(); ++i)
        if (asciiLower(typed[i]) != asciiLower(section[i]))
            return false;
    return true;
}

std::optional<FreeTdsSettings> freeTdsSection(const QByteArray& text, const QByteArray& name,
                                              FreeTdsSettings& global)
{
    const QList<FreeTdsConfLine> lines = freeTdsConfLines(text);
    // FreeTDS reads the file twice: for [global], then, for a name, for its section.
    const auto read = [&lines](const QByteArray& section, FreeTdsSettings& settings) {
        bool found = false;
        bool inside = false;
        for (const FreeTdsConfLine& line : lines) {
            if (const auto header = freeTdsSectionName(line)) {
                // Each header sets this anew, so a section opened twice gathers the lines of both,
                // and lines before the first header belong to none.
                inside = freeTdsNamesMatch(section, *header);
                found = found || inside;
            } else if (inside) {
                settings.insert(line.option, line.value);
            }
        }
        return found;
    };
    read("global", global);
    FreeTdsSettings own;
    // global is filled by now even when no section is returned, so the caller can carry it on to
    // the next file.
    if (name.isEmpty() || !read(name, own))
        return std::nullopt;
    return own;
}

FreeTdsServerConf freeTdsServerConf(const QString& name)
{
    FreeTdsServerConf conf;
    // [global] holds every server's defaults; it names none.
    const QByteArray wanted =
        freeTdsNamesMatch(name.toUtf8(), "global") ? QByteArray() : name.toUtf8();
    for (const QString& path : freeTdsConfFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto own = freeTdsSection(file.readAll(), wanted, conf.global)) {
            conf.file = path;
            conf.own = *own;
            break;
        }
    }
    return conf;
}

} // namespace db
