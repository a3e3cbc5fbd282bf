// Leak checks for the process heap calls.
#pragma once

namespace platform {

// Number of HeapAlloc blocks not yet freed.
int liveHeapAllocations();

} // namespace platform
