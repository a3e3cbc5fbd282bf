// The process heap: HeapAlloc and HeapFree on the C heap, with a record of
// the live blocks so that a foreign or doubly freed pointer is refused
// instead of corrupting memory, and tests can check for leaks.
#include "platform/Heap.h"
#include "platform/win32.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

// A pseudo handle, as on Windows: it names the heap and is never closed.
const HANDLE kProcessHeap = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7FFE0000));

struct LiveBlocks {
    std::mutex mutex;
    std::unordered_set<void*> blocks;
};

LiveBlocks& live() {
    static LiveBlocks* instance = new LiveBlocks;
    return *instance;
}

} // namespace

HANDLE GetProcessHeap() {
    return kProcessHeap;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (heap != kProcessHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A zero-byte request still gets a distinct block, as on Windows.
    SIZE_T size = bytes ? bytes : 1;
    void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, size) : std::malloc(size);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    LiveBlocks& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.blocks.insert(block);
    return block;
}

BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
    if (heap != kProcessHeap) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!memory)
        return TRUE;
    LiveBlocks& l = live();
    {
        std::lock_guard<std::mutex> lock(l.mutex);
        if (l.blocks.erase(memory) == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
    }
    std::free(memory);
    return TRUE;
}

namespace platform {

int liveHeapAllocations() {
    LiveBlocks& l = live();
    std::lock_guard<std::mutex> lock(l.mutex);
    return static_cast<int>(l.blocks.size());
}

} // namespace platform
