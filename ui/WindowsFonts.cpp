#include "ui/WindowsFonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace windowsfonts {
namespace {

// Where Debian's fonts-wine puts Wine's fonts (fontconfig does not list them).
const char kWineFontsFolder[] = "/usr/share/wine/fonts";
const char kTahomaRegular[] = "tahoma.ttf";
const char kTahomaBold[] = "tahomabd.ttf";
const char kTahomaFamily[] = "Tahoma";
// Arial's widths: wider than Tahoma's, so some labels of the forms clip.
const char kFallbackFamily[] = "Liberation Sans";

struct Substitute {
    const char* windowsFamily;
    const char* installedFamily;
};

constexpr Substitute kSubstitutes[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
};

// The dialog font of Windows and its aliases (the Details page names the
// last one); all are Tahoma there.
constexpr const char* kDialogAliases[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Shell Dlg2"};

// The font a Windows dialog inherits: MS Shell Dlg 2, 8 points.
const char kDialogFamily[] = "MS Shell Dlg 2";
constexpr int kDialogPointSize = 8;

bool tahomaLoaded = false;
bool registered = false;

QString WineFont(const char* file) {
    return QString::fromLatin1(kWineFontsFolder) + QLatin1Char('/') + QString::fromLatin1(file);
}

// The application font id of a file that holds the Tahoma family, else -1
// (a file that holds another family is not kept).
int LoadTahoma(const char* file) {
    const int id = QFontDatabase::addApplicationFont(WineFont(file));
    if (id < 0)
        return id;
    if (!QFontDatabase::applicationFontFamilies(id).contains(QString::fromLatin1(kTahomaFamily))) {
        QFontDatabase::removeApplicationFont(id);
        return -1;
    }
    return id;
}

// Both weights or neither: a bold made up from the regular face has other
// widths than Tahoma Bold.
bool LoadBothTahomaFaces() {
    const int regular = LoadTahoma(kTahomaRegular);
    const int bold = LoadTahoma(kTahomaBold);
    if (regular >= 0 && bold >= 0)
        return true;
    for (int id : {regular, bold})
        if (id >= 0)
            QFontDatabase::removeApplicationFont(id);
    return false;
}

void Register() {
    tahomaLoaded = LoadBothTahomaFaces();
    for (const Substitute& entry : kSubstitutes)
        QFont::insertSubstitution(QString::fromLatin1(entry.windowsFamily),
                                  QString::fromLatin1(entry.installedFamily));
    const QString dialogFamily = DialogFamily();
    for (const char* alias : kDialogAliases)
        QFont::insertSubstitution(QString::fromLatin1(alias), dialogFamily);
    if (!tahomaLoaded)
        QFont::insertSubstitution(QString::fromLatin1(kTahomaFamily), dialogFamily);
}

} // namespace

void Install() {
    if (!registered) {
        Register();
        registered = true;
    }
    QApplication::setFont(QFont(QString::fromLatin1(kDialogFamily), kDialogPointSize));
}

QFont BoldDialogFont() {
    QFont font;
    font.setWeight(QFont::Bold);
    if (tahomaLoaded)
        font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

bool TahomaLoaded() {
    return tahomaLoaded;
}

QString DialogFamily() {
    return QString::fromLatin1(tahomaLoaded ? kTahomaFamily : kFallbackFamily);
}

QString TahomaFile() {
    return WineFont(kTahomaRegular);
}

QString TahomaBoldFile() {
    return WineFont(kTahomaBold);
}

} // namespace windowsfonts
