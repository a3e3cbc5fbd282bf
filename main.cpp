// The program entry: the application object, the drive back end the
// environment chooses, and the main dialog until its window is closed.
#include "engine/QCDevice.h"
#include "platform/DriveBackend.h"
#include "ui/QCToolboxDlg.h"
#include "ui/WindowsFonts.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    windowsfonts::Install();

    // A choice that cannot be served leaves no drives; the reason is told.
    std::string message;
    platform::selectBackendFromEnvironment(message);
    if (!message.empty())
        std::fprintf(stderr, "ruvadur: %s\n", message.c_str());

    QCToolboxDlg dialog(nullptr);
    dialog.show();
    const int exitCode = app.exec();

    // The engine is never destroyed; its worker is stopped here. A step that
    // is still talking to a drive cannot be waited for: the process ends
    // without running destructors, as the worker would end with it.
    QCDevice* engine = QCToolboxDlg::Engine();
    if (engine && !engine->Shutdown()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
