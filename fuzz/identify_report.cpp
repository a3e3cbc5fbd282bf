// A drive's IDENTIFY DEVICE sector: into the IDENTIFY report, word by word,
// and into the drive record's texts as the scan fills them.
#include "FuzzInput.h"
#include "GuiApplication.h"

#include "engine/DriveRecord.h"
#include "engine/DriveRecordFields.h"
#include "ui/reports/IdentifyReportLine.h"
#include "ui/reports/QCIdentityData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::GuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QCIdentityData dialog;
    fuzzing::FuzzInput input(data, size);
    uint8_t sector[identifyreport::kIdentifyBytes];
    input.Fill(sector, sizeof sector);
    uint64_t diskBytes = input.Dword();
    diskBytes |= static_cast<uint64_t>(input.Dword()) << 32;

    const identifyreport::IdentifyWords words = identifyreport::WordsOfSector(sector);
    dialog.BuildIdentifyReport(words.data());

    DriveRecord record;
    drivefields::FillIdentityFields(record, sector, diskBytes);
    return 0;
}
