#include "ui/WindowsFonts.h"

#include <QApplication>
#include <QFont>
#include <QString>

namespace windowsfonts {
namespace {

struct Substitute {
    const char* windowsFamily;
    const char* installedFamily;
};

constexpr Substitute kSubstitutes[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    // The dialog font of Windows and its aliases.
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"MS Shell Dlg2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
};

// The font a Windows dialog inherits: MS Shell Dlg 2, 8 points.
const char kDialogFamily[] = "MS Shell Dlg 2";
constexpr int kDialogPointSize = 8;

} // namespace

void Install() {
    for (const Substitute& entry : kSubstitutes)
        QFont::insertSubstitution(QString::fromLatin1(entry.windowsFamily),
                                  QString::fromLatin1(entry.installedFamily));
    QApplication::setFont(QFont(QString::fromLatin1(kDialogFamily), kDialogPointSize));
}

} // namespace windowsfonts
