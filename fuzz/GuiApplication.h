// A QApplication for the targets that build a dialog's report: one for the
// whole run, on the offscreen platform unless another was asked for.
#pragma once

#include <QApplication>

#include <cstdlib>

namespace fuzzing {

inline QApplication& GuiApplication() {
    static int argc = 1;
    static char name[] = "ruvadur_fuzz";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(argc, argv);
    return app;
}

} // namespace fuzzing
