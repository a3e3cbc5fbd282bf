#include "platform/Handles.h"

#include "platform/DriveBackend.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace detail {
namespace {

// Spaced by 4 as Windows does, starting well above the small values that
// careless code confuses with null.
constexpr uintptr_t kFirstHandle = 0x1000;
constexpr uintptr_t kHandleStep = 4;

struct HandleTable {
    std::mutex mutex;
    uintptr_t next = kFirstHandle;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// Never destroyed: a detached thread may still close a handle while the
// process runs its static destructors at exit.
HandleTable& table() {
    static HandleTable* instance = new HandleTable;
    return *instance;
}

uintptr_t key(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

} // namespace

HANDLE addHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t value = t.next;
    t.next += kHandleStep;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(key(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> removeHandle(HANDLE handle, bool (*accept)(ObjectKind)) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(key(handle));
    if (it == t.objects.end() || !accept(it->second->kind))
        return nullptr;
    std::shared_ptr<KernelObject> object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

} // namespace detail

int openHandleCount() {
    detail::HandleTable& t = detail::table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<int>(t.objects.size());
}

} // namespace platform
