#pragma once

#include <QByteArray>
#include <optional>
#include <vector>

namespace settings {

// The lines of an INI file, read and changed the way the Windows private-profile functions
// do: sections and keys match without regard to case, blanks around "=" do not count, one
// pair of quotes around a value is removed, and every line not changed is kept as it was.
class ProfileFile {
public:
    explicit ProfileFile(const QByteArray& content);

    std::optional<QByteArray> value(const QByteArray& section, const QByteArray& key) const;
    // Replaces the key's line where it stands, or adds the key at the end of its section, and
    // the section at the end of the file. A value with a line break cannot be stored, nor a name
    // the reader would not find again.
    bool setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    QByteArray content() const;

private:
    struct Position {
        qsizetype sectionLine = -1; // the section's header line, or -1
        qsizetype endLine = -1;     // one past the section's last line that is not blank
        qsizetype keyLine = -1;     // the key's first line in the section, or -1
    };
    Position find(const QByteArray& section, const QByteArray& key) const;

    // Each line keeps its own line break, so a rewrite changes nothing but the key's line.
    struct Line {
        QByteArray text;
        QByteArray lineBreak;
    };
    std::vector<Line> m_lines;
    QByteArray m_lineBreak; // for lines this class adds
};

} // namespace settings
