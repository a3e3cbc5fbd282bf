// How many bytes read() and its kin have handed to this process, or to the
// calling thread, so far (the kernel's task I/O accounting, "rchar"), page
// cache included: a test shows with it that a file was not read. -1 when the
// kernel does not tell.
#pragma once

#include <cstdint>

namespace testsupport {

int64_t ProcessBytesRead();
int64_t ThreadBytesRead();

} // namespace testsupport
