#pragma once

// Starts every thread of Qt's global thread pool and keeps them for the life of the process.
// Qt's raster engine splits large fills across that pool and waits for every part; a part
// handed to a thread the system cannot create, for want of memory, never runs, and the window
// would wait for it for good. Call once, right after the application object is made.
void keepPaintingThreadsStarted();
