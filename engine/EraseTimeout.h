// How long SECURITY ERASE UNIT may take before the request is given up: at
// least what the drive itself reports in IDENTIFY for the chosen mode.
#pragma once

#include <cstdint>

// The time-out in seconds for an erase of a drive with the given IDENTIFY
// data (word 89 for the normal erase, word 90 for the enhanced one), with a
// margin; a long bound of its own when the drive reports no time. It never
// falls as the reported time grows. No IDENTIFY data: 0 (the command's own
// time-out then stands).
uint32_t EraseTimeoutSeconds(const uint8_t* identify512, bool enhanced);
