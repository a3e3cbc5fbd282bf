// The flash identification sector a drive answers with: its flash text and
// the die-size text made from its part names.
#include "FuzzInput.h"

#include "engine/DieSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::FuzzInput input(data, size);
    uint8_t sector[512];
    input.Fill(sector, sizeof sector);
    // As the drive answers it, and (the rest of the input) as any text at all.
    diesize::FromFlashText(diesize::FlashText(sector));
    diesize::FromFlashText(input.RestText());
    return 0;
}
