// Test programs never reach the machine's own drives: the empty back end is
// active unless a test installs its own, whatever RUVADUR_DRIVES says.
#include "platform/DriveBackend.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::installBackend(nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
