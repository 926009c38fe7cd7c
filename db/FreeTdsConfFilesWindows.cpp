#include "db/FreeTdsConfFiles.h"

namespace db {

// On Windows "SQL Server" is Microsoft's driver, which names servers its own way.
QStringList freeTdsConfFiles()
{
    return {};
}

} // namespace db
