// The Windows font families the forms and pages name, mapped to installed
// metric-compatible families, so that the fixed-size labels measure as they
// do on Windows and do not clip. The dialog font (MS Shell Dlg 2, which is
// Tahoma on Windows) is Wine's own Tahoma, loaded from Debian's fonts-wine
// files; only where those are missing does Liberation Sans stand in for it,
// which is wider.
#pragma once

#include <QString>

namespace windowsfonts {

// Registers the substitutes and sets the application font to the Windows
// dialog font's stand-in. Call after the QApplication exists; calling it
// again only sets the application font again.
void Install();

// Wine's Tahoma (regular and bold) was loaded by Install.
bool TahomaLoaded();

// The family the dialog font resolves to: "Tahoma", or the fallback.
QString DialogFamily();

// The files Install loads Wine's Tahoma from.
QString TahomaFile();
QString TahomaBoldFile();

} // namespace windowsfonts
