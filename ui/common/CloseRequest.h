#pragma once

#include <memory>

class QWidget;

// While it lives, the platform's request to close the window ends the process at once. An
// event loop that holds the user's input back holds this request too, so it has to be spotted
// as the platform delivers it, before Qt queues it with the input.
class CloseRequest {
public:
    explicit CloseRequest(const QWidget& window);
    ~CloseRequest();
    CloseRequest(const CloseRequest&) = delete;
    CloseRequest& operator=(const CloseRequest&) = delete;

private:
    class Watch; // what the platform needs to spot the request
    std::unique_ptr<Watch> m_watch;
};
