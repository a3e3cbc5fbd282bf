// A drive's SMART READ DATA sector into the two SMART reports, every
// attribute's value read in its own way.
#include "FuzzInput.h"
#include "GuiApplication.h"

#include "engine/QCDevice.h"
#include "ui/QCSmartReadData.h"
#include "ui/QCSmartReadDataHX.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::GuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QCSmartReadData sorvik;
    static QCSmartReadDataHX zentria;
    fuzzing::FuzzInput input(data, size);
    uint8_t sector[512];
    input.Fill(sector, sizeof sector);
    const uint8_t generation = input.Byte();
    const SmartReportDrive drive{QString::fromLatin1("KYT FUZZ SSD"), QString::fromLatin1("F1"),
                                 QString::fromLatin1("5-a1-b2-c3 000000001")};

    // Attribute C6h is read after the controller generation the engine set.
    smartControllerGeneration = generation;
    sorvik.BuildSmartReport(sector, drive);
    zentria.BuildSmartReport(sector, drive);
    return 0;
}
