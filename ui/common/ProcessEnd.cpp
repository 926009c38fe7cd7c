/*
 * Flushes the C output streams first, because std::_Exit need not.
 */
#include "ui/common/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

void endProcessNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
