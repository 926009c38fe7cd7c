#include "ReadingThread.h"

#include <exception>
#include <thread>

void onReadingThread(const std::function<void()>& read)
{
    std::exception_ptr failure;
    std::thread([&] {
        try {
            read();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
}
