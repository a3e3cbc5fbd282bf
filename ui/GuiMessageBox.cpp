#include "ui/GuiMessageBox.h"

#include "platform/MessageBoxHandler.h"
#include "platform/win32.h"
#include "ui/StatusHandOver.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace guimessagebox {
namespace {

constexpr UINT kIconMask = 0x000000F0;
constexpr UINT kIconError = 0x00000010;
constexpr UINT kIconQuestion = 0x00000020;

// The buttons of each MB_* type, and the answer when nobody can ask.
struct BoxButtons {
    UINT type;
    QMessageBox::StandardButtons buttons;
    int unanswered;
};

const BoxButtons kBoxButtons[] = {
    {MB_OK, QMessageBox::Ok, IDOK},
    {MB_OKCANCEL, QMessageBox::Ok | QMessageBox::Cancel, IDCANCEL},
    {MB_ABORTRETRYIGNORE, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, IDABORT},
    {MB_YESNOCANCEL, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, IDCANCEL},
    {MB_YESNO, QMessageBox::Yes | QMessageBox::No, IDNO},
    {MB_RETRYCANCEL, QMessageBox::Retry | QMessageBox::Cancel, IDCANCEL},
};

struct ButtonAnswer {
    QMessageBox::StandardButton button;
    int answer;
};

const ButtonAnswer kButtonAnswers[] = {
    {QMessageBox::Ok, IDOK},       {QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Abort, IDABORT},
    {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}, {QMessageBox::Yes, IDYES},
    {QMessageBox::No, IDNO},
};

const BoxButtons& ButtonsOf(UINT type) {
    for (const BoxButtons& entry : kBoxButtons)
        if (entry.type == (type & MB_TYPEMASK))
            return entry;
    return kBoxButtons[1]; // an unknown type is asked as Ok / Cancel
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & kIconMask) {
    case kIconError:
        return QMessageBox::Critical;
    case kIconQuestion:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The widget the boxes show over; null once the dialog is gone.
struct Target {
    std::mutex mutex;
    QWidget* parent = nullptr;
};

Target& target() {
    static Target* instance = new Target; // never destroyed: workers may ask at exit
    return *instance;
}

// One question handed to the GUI thread. done is set when the posted call
// has run or was dropped unrun (its dialog went first).
struct Pending {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int answer = IDCANCEL;
};

// Travels with the posted call; whenever the call is destroyed (after it ran,
// or unrun with its receiver), the waiting thread is released.
struct Release {
    std::shared_ptr<Pending> pending;
    ~Release() {
        std::lock_guard<std::mutex> lock(pending->mutex);
        pending->done = true;
        pending->cv.notify_all();
    }
};

int AskOnGuiThread(const std::string& text, const std::string& caption, unsigned type) {
    const int unanswered = ButtonsOf(type).unanswered;
    Target& t = target();
    if (statushandover::OnGuiThread()) {
        QWidget* parent = nullptr;
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            parent = t.parent;
        }
        if (!parent)
            return unanswered;
        return ShowBox(parent, text.c_str(), caption.c_str(), type);
    }

    auto pending = std::make_shared<Pending>();
    pending->answer = unanswered;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (!t.parent)
            return unanswered;
        QWidget* parent = t.parent;
        // Built in place: a temporary Release would release the waiter at once.
        std::shared_ptr<Release> release(new Release{pending});
        // Posted under the lock that Uninstall takes, so the parent is alive.
        QMetaObject::invokeMethod(
            parent,
            [release, parent, text, caption, type] {
                const int answer = ShowBox(parent, text.c_str(), caption.c_str(), type);
                std::lock_guard<std::mutex> answerLock(release->pending->mutex);
                release->pending->answer = answer;
            },
            Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(pending->mutex);
    pending->cv.wait(lock, [&pending] { return pending->done; });
    return pending->answer;
}

} // namespace

int ShowBox(QWidget* parent, const char* text, const char* caption, unsigned type) {
    const BoxButtons& buttons = ButtonsOf(type);
    QMessageBox box(IconOf(type), QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text),
                    buttons.buttons, parent);
    const int clicked = box.exec();
    for (const ButtonAnswer& entry : kButtonAnswers)
        if (entry.button == clicked)
            return entry.answer;
    return buttons.unanswered;
}

void Install(QWidget* parent) {
    {
        Target& t = target();
        std::lock_guard<std::mutex> lock(t.mutex);
        t.parent = parent;
    }
    platform::installMessageBoxHandler(&AskOnGuiThread);
}

void Uninstall(QWidget* parent) {
    Target& t = target();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.parent != parent)
        return;
    t.parent = nullptr;
    platform::installMessageBoxHandler({});
}

} // namespace guimessagebox
