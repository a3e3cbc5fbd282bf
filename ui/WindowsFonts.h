// The Windows font families the forms and pages name, mapped to installed
// metric-compatible families (Liberation, through fontconfig), so that the
// fixed-size labels measure as they do on Windows and do not clip.
#pragma once

namespace windowsfonts {

// Registers the substitutes and sets the application font to the Windows
// dialog font's stand-in. Call once, after the QApplication exists.
void Install();

} // namespace windowsfonts
