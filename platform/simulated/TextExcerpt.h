// A short, printable quote of bytes read from outside, for error messages:
// a 60,000-character line or a NUL must not end up in a message whole.
#pragma once

#include <string>

namespace simulated {

// The first few characters of bytes in double quotes; other bytes than
// printable ASCII as \xNN, and "..." after the quote when bytes were left out.
std::string quotedExcerpt(const std::string& bytes);

} // namespace simulated
