// MessageBoxA hands the question to the handler the user interface
// installed; this layer never touches widgets itself.
#include "platform/MessageBoxHandler.h"
#include "platform/win32.h"

#include <memory>
#include <mutex>

namespace {

struct HandlerSlot {
    std::mutex mutex;
    std::shared_ptr<platform::MessageBoxHandler> handler;
};

HandlerSlot& slot() {
    static HandlerSlot* instance = new HandlerSlot;
    return *instance;
}

// Without a handler nobody can answer: a notice counts as seen, a question
// takes its safe answer (the one that changes nothing).
struct DefaultAnswer {
    UINT buttons;
    int answer;
};
constexpr DefaultAnswer kDefaultAnswers[] = {
    {MB_OK, IDOK},
    {MB_OKCANCEL, IDCANCEL},
    {MB_ABORTRETRYIGNORE, IDABORT},
    {MB_YESNOCANCEL, IDCANCEL},
    {MB_YESNO, IDNO},
    {MB_RETRYCANCEL, IDCANCEL},
};

int defaultAnswer(UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    for (const DefaultAnswer& entry : kDefaultAnswers)
        if (entry.buttons == buttons)
            return entry.answer;
    return IDCANCEL;
}

} // namespace

namespace platform {

void installMessageBoxHandler(MessageBoxHandler handler) {
    std::shared_ptr<MessageBoxHandler> installed;
    if (handler)
        installed = std::make_shared<MessageBoxHandler>(std::move(handler));
    HandlerSlot& s = slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.handler = std::move(installed);
}

} // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    std::shared_ptr<platform::MessageBoxHandler> handler;
    {
        HandlerSlot& s = slot();
        std::lock_guard<std::mutex> lock(s.mutex);
        handler = s.handler;
    }
    if (!handler)
        return defaultAnswer(type);
    // Called outside the lock: the handler blocks until the user answers.
    return (*handler)(text ? text : "", caption ? caption : "", type);
}
