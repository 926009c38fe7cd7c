#include "ui/common/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#endif

void endProcessNow(int status)
{
    std::fflush(nullptr);
#ifdef _WIN32
    // ExitProcess first tells every DLL, and under Wine waits there for a thread in a driver call.
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    std::_Exit(status);
}

void endAsAsked()
{
    endProcessNow(EXIT_SUCCESS);
}
