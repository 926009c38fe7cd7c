#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db {

// The settings, as freetds.conf names them ("tds version", "ca file"...), that a server
// section in the text of a freetds.conf gives a connection through it: its own and those of
// the file's [global] section. None when the text has no section of that name. Section and
// setting names are compared as FreeTDS compares them, without case; [global] names no server.
std::optional<QStringList> freeTdsSectionSettings(const QByteArray& confText, const QString& name);

// The same for the freetds.conf FreeTDS itself reads for a server of that name: the first of
// its files, in FreeTDS's order, that can be read and holds the section.
std::optional<QStringList> freeTdsServerSettings(const QString& name);

} // namespace db
