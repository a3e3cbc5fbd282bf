// The Windows font families the forms and pages name, mapped to installed
// metric-compatible families, so that the fixed-size labels measure as they
// do on Windows and do not clip. The dialog font (MS Shell Dlg 2, which is
// Tahoma on Windows) is Wine's own Tahoma, loaded from Debian's fonts-wine
// files; only where those are missing does Liberation Sans stand in for it,
// which is wider.
#pragma once

#include <QFont>
#include <QString>

namespace windowsfonts {

// Registers the substitutes and sets the application font to the Windows
// dialog font's stand-in. Call after the QApplication exists; calling it
// again only sets the application font again.
void Install();

// The dialog font's bold face as the forms' headers and the tab captions
// ask for it: a font that sets only the weight, so that family and size come
// from the dialog. Wine's Tahoma Bold has thin outlines, which antialiasing
// draws like a spaced-out regular face; at the dialog size the font's own
// bitmaps are the bold that Windows shows, and they are drawn only without
// antialiasing, which this font then asks for. The stand-in family stays
// antialiased.
QFont BoldDialogFont();

// Wine's Tahoma (regular and bold) was loaded by Install.
bool TahomaLoaded();

// The family the dialog font resolves to: "Tahoma", or the fallback.
QString DialogFamily();

// The files Install loads Wine's Tahoma from.
QString TahomaFile();
QString TahomaBoldFile();

} // namespace windowsfonts
