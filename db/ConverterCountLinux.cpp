#include "db/ConverterCount.h"

namespace db {

// Three keep up with FreeTDS, which fetches a block of 1,024 rows in half the time psqlODBC
// takes: with two, a million rows over TDS took 1.30 s against 0.73 s with three, as the
// fetcher waited for room.
size_t converterCount()
{
    return 3;
}

} // namespace db
