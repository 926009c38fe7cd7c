/*
 * Hands the read to waitForDriver(), the program's own way to the driver.
 */
#include "ReadingThread.h"

#include "ui/common/DriverWait.h"

void onReadingThread(const std::function<void()>& read)
{
    waitForDriver(read);
}
