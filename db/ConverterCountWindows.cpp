#include "db/ConverterCount.h"

namespace db {

// The Windows heap, as Wine has it, lets one thread at a time allocate: a second converter
// waits on the first far more than it converts, and a million rows took 4.2 s with two
// against 2.1 s with one.
size_t converterCount()
{
    return 1;
}

} // namespace db
