// MessageBoxA may be called off the GUI thread. The platform layer never
// touches widgets itself: it hands the question to a handler that the user
// interface installs (it shows the box on the GUI thread and blocks the
// caller until answered). Tests install a handler that answers.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Receives the text, the caption and the MB_* type; returns the ID* answer.
using MessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned type)>;

// Installs the handler (an empty one restores the default, which answers
// IDOK for MB_OK boxes and IDCANCEL or IDNO for questions without asking).
void installMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
