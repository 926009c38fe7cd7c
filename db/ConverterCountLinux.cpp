#include "db/ConverterCount.h"

namespace db {

// Two keep up with psqlODBC and FreeTDS delivering a block of 1,024 rows: one alone takes
// longer to turn a block than the driver takes to fetch it.
size_t converterCount()
{
    return 2;
}

} // namespace db
