#pragma once

#include <QStringList>

namespace db {

// The freetds.conf files FreeTDS reads for a named server, in the order it reads them.
QStringList freeTdsConfFiles();

} // namespace db
