#pragma once

#include <cstddef>

namespace db {

// How many threads turn a result's fetched blocks into values and text beside the one that
// fetches them.
size_t converterCount();

} // namespace db
