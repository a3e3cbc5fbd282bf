/*
 * Maps an operation code to its handler by a linear search, and holds the shared way to end a
 * command with sense data.
 */
#include "platform/simulated/FixedPurposeCommands.h"
#include "platform/simulated/ScsiCommand.h"

#include <utility>

namespace simulated {

namespace {

constexpr uint8_t kInquiry = 0x12;
constexpr uint8_t kAtaPassThrough16 = 0x85;
constexpr uint8_t kWriteBuffer = 0x3B;

const ScsiCommandEntry kScsiCommands[] = {
    {kInquiry, "INQUIRY", inquiry, nullptr},
    {kAtaPassThrough16, "ATA PASS-THROUGH(16)", satPassThrough16, describeSatPassThrough16},
    {kWriteBuffer, "WRITE BUFFER", writeBuffer, nullptr},
};

} // namespace

const ScsiCommandEntry* findScsiCommand(uint8_t opcode) {
    for (const ScsiCommandEntry& e : kScsiCommands)
        if (e.opcode == opcode)
            return &e;
    // Null tells the frame code to answer with invalid operation code.
    return nullptr;
}

void checkCondition(ScsiExchange& x, std::vector<uint8_t> sense) {
    x.status = SCSISTAT_CHECK_CONDITION;
    x.sense = std::move(sense);
    // Drops any byte count set earlier, so a refused command reports no data moved.
    x.transferred = 0;
}

} // namespace simulated
