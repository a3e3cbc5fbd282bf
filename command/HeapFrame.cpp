/*
 * Takes zeroed memory from the process heap; failure leaves null data and size zero.
 */
#include "command/HeapFrame.h"

HeapFrame::HeapFrame(size_t bytes)
    : heap_(GetProcessHeap()),
      data_(static_cast<uint8_t*>(HeapAlloc(heap_, HEAP_ZERO_MEMORY, bytes))),
      size_(data_ != nullptr ? bytes : 0) {}

HeapFrame::~HeapFrame() {
    if (data_ != nullptr)
        HeapFree(heap_, 0, data_);
}
