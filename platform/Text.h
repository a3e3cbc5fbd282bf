// Conversion of the wide strings the Windows calls take.
#pragma once

#include <string>

namespace platform::detail {

// UTF-16 (NUL-terminated) to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const char16_t* text);
std::string utf16ToUtf8(const std::u16string& text);

} // namespace platform::detail
