#pragma once

// Ends the process at once, from wherever it is, even inside a nested event loop: nothing
// after this call runs, no window is destroyed and no destructor is called.
[[noreturn]] void endProcessNow(int status);

// The end the user or the session asks for where nothing could stop what runs in time: Exit at
// any moment, and the query window's close box or the session's Quit while a call waits on the
// driver or a fill runs. It closes nothing, the connection goes with the process, and the status
// is 0, as nothing failed.
[[noreturn]] void endAsAsked();
