/*
 * Takes the rchar count from the kernel's per-process or per-thread io file; a ReadCounter stores
 * one such count when made and subtracts it from a later one.
 */
#include "tests/support/BytesRead.h"

#include <cstdio>

namespace testsupport {

namespace {

int64_t BytesReadFrom(const char* path) {
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return -1;
    char line[128];
    // Stays -1 when no line has the field, the same result as for a file that cannot be opened.
    int64_t bytes = -1;
    long long value = 0;
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::sscanf(line, "rchar: %lld", &value) == 1)
            bytes = value;
    std::fclose(file);
    return bytes;
}

} // namespace

int64_t ProcessBytesRead() {
    return BytesReadFrom("/proc/self/io");
}

int64_t ThreadBytesRead() {
    return BytesReadFrom("/proc/thread-self/io");
}

ReadCounter::ReadCounter(Scope scope) : scope_(scope), start_(now()) {}

int64_t ReadCounter::Taken() const {
    return now() - start_;
}

int64_t ReadCounter::now() const {
    return scope_ == Scope::Thread ? ThreadBytesRead() : ProcessBytesRead();
}

} // namespace testsupport
