#include "ui/StatusHandOver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace statushandover {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<QObject*> dialogs;
};

// Never destroyed: a worker may still report while the process exits.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

void RegisterDialog(QObject* dialog) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.dialogs.push_back(dialog);
}

void UnregisterDialog(QObject* dialog) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.dialogs.erase(std::remove(r.dialogs.begin(), r.dialogs.end(), dialog), r.dialogs.end());
}

bool OnGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool Post(QObject* dialog, std::function<void()> call) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (std::find(r.dialogs.begin(), r.dialogs.end(), dialog) == r.dialogs.end())
        return false;
    // Events posted from one thread to one receiver are delivered in order.
    QMetaObject::invokeMethod(dialog, std::move(call), Qt::QueuedConnection);
    return true;
}

} // namespace statushandover
