#pragma once

// Ends the process at once, from wherever it is, even inside a nested event loop: nothing
// after this call runs, no window is destroyed and no destructor is called.
[[noreturn]] void endProcessNow(int status);
