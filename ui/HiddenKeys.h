// The letters of the main window's hidden combinations; each counts only
// with a keyboard modifier held (any one: Ctrl, Alt, Shift, ...).
#pragma once

#include <Qt>

namespace hiddenkeys {

constexpr int kTestModeOn = Qt::Key_T;  // T: test mode on
constexpr int kTestModeOff = Qt::Key_N; // N: normal mode (test mode off)
constexpr int kLoggingOn = Qt::Key_L;   // L: device log on
constexpr int kLoggingOff = Qt::Key_K;  // K: device log off

} // namespace hiddenkeys
