#pragma once

// Hands the heap's free pages back to the system. The C library keeps what a program frees for
// its next allocations, so without this a cleared million-row list stays resident for good.
void handBackFreedMemory();
