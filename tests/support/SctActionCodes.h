// The action codes of the maker's SCT vendor actions, as the tests of the
// drives and of the engine expect them in the key sectors' first word.
#pragma once

#include <cstdint>

namespace sctcodes {

constexpr uint16_t kDiagInfo = 0xC000;
constexpr uint16_t kUnlock = 0xC001;
constexpr uint16_t kFlashId = 0xC002;
constexpr uint16_t kFormat = 0xC003;

} // namespace sctcodes
