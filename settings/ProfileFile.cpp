#include "settings/ProfileFile.h"

#include <QString>

namespace settings {

namespace {

// Names match as the system's 8-bit text (UTF-8 on Linux, the ANSI code page on Windows), without
// regard to case. Bytes that do not decode would turn into replacement characters that match any
// other such bytes, so they match byte for byte, letters A to Z without regard to case.
bool sameName(const QByteArray& a, const QByteArray& b)
{
    const QString textA = QString::fromLocal8Bit(a);
    const QString textB = QString::fromLocal8Bit(b);
    if (textA.toLocal8Bit() != a || textB.toLocal8Bit() != b)
        return a.compare(b, Qt::CaseInsensitive) == 0;
    return textA.compare(textB, Qt::CaseInsensitive) == 0;
}

std::optional<QByteArray> sectionName(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    return trimmed.mid(1, close < 0 ? -1 : close - 1).trimmed();
}

// A key line's key and raw value, both without the blanks around "=".
std::optional<std::pair<QByteArray, QByteArray>> keyAndValue(const QByteArray& line)
{
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return std::pair{line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

bool isQuoted(const QByteArray& value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

QByteArray unquoted(const QByteArray& value)
{
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

// Quotes a value whose outer blanks or quotes the reader would otherwise take away.
QByteArray quotedIfNeeded(const QByteArray& value)
{
    const bool blankAtEnd =
        !value.isEmpty() && (value.trimmed().size() != value.size() || isQuoted(value));
    return blankAtEnd ? '"' + value + '"' : value;
}

#ifdef Q_OS_WIN
constexpr char nativeLineBreak[] = "\r\n";
#else
constexpr char nativeLineBreak[] = "\n";
#endif

// Lines added to a file end as its lines do; those of a file with no line break yet, as the
// platform's.
QByteArray lineBreakOf(const QByteArray& content)
{
    if (content.contains("\r\n"))
        return "\r\n";
    return content.contains('\n') ? "\n" : nativeLineBreak;
}

} // namespace

ProfileFile::ProfileFile(const QByteArray& content) : m_lineBreak(lineBreakOf(content))
{
    for (qsizetype start = 0; start < content.size();) {
        const qsizetype newline = content.indexOf('\n', start);
        const qsizetype end = newline < 0 ? content.size() : newline;
        // A last line without a line break keeps a CR it ends in: no CRLF, just a byte of the line.
        const bool crlf = newline >= 0 && end > start && content[end - 1] == '\r';
        Line line{content.mid(start, end - start - (crlf ? 1 : 0)),
                  newline < 0 ? QByteArray() : QByteArray(crlf ? "\r\n" : "\n")};
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
}

ProfileFile::Position ProfileFile::find(const QByteArray& section, const QByteArray& key) const
{
    Position position;
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
        if (const auto name = sectionName(m_lines[size_t(i)].text)) {
            if (position.sectionLine >= 0)
                break;
            if (sameName(*name, section)) {
                position.sectionLine = i;
                position.endLine = i + 1;
            }
            continue;
        }
        if (position.sectionLine < 0)
            continue;
        if (!m_lines[size_t(i)].text.trimmed().isEmpty())
            position.endLine = i + 1;
        const auto entry = keyAndValue(m_lines[size_t(i)].text);
        if (position.keyLine < 0 && entry && sameName(entry->first, key))
            position.keyLine = i;
    }
    return position;
}

std::optional<QByteArray> ProfileFile::value(const QByteArray& section, const QByteArray& key) const
{
    const Position position = find(section, key);
    if (position.keyLine < 0)
        return std::nullopt;
    return unquoted(keyAndValue(m_lines[size_t(position.keyLine)].text)->second);
}

bool ProfileFile::setValue(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value)
{
    for (const QByteArray* text : {&section, &key, &value})
        if (text->contains('\n') || text->contains('\r'))
            return false;
    // The reader takes the blanks around names away and a line starting with "[" for a section,
    // so such names could never be found again.
    if (section.contains(']') || section.trimmed() != section || key.contains('=') ||
        key.trimmed() != key || key.isEmpty() || key.startsWith('['))
        return false;

    const Position position = find(section, key);
    if (position.keyLine >= 0) {
        // The key keeps the name it is stored under, in whatever case that is.
        Line& stored = m_lines[size_t(position.keyLine)];
        stored.text = keyAndValue(stored.text)->first + '=' + quotedIfNeeded(value);
        return true;
    }
    Line line{key + '=' + quotedIfNeeded(value), m_lineBreak};
    const auto insertAt =
        position.sectionLine >= 0 ? m_lines.begin() + position.endLine : m_lines.end();
    // The line before the insertion may be the file's last one, which has no line break yet.
    if (insertAt != m_lines.begin() && (insertAt - 1)->lineBreak.isEmpty())
        (insertAt - 1)->lineBreak = m_lineBreak;
    if (position.sectionLine >= 0)
        m_lines.insert(insertAt, std::move(line));
    else
        m_lines.insert(insertAt, {Line{'[' + section + ']', m_lineBreak}, std::move(line)});
    return true;
}

QByteArray ProfileFile::content() const
{
    QByteArray content;
    for (const Line& line : m_lines)
        content += line.text + line.lineBreak;
    return content;
}

} // namespace settings
