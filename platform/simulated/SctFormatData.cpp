// The format data: read at any time, written only while the vendor
// functions are unlocked. The drive keeps what was written.
#include "platform/simulated/SctActions.h"

#include <algorithm>

namespace simulated {

namespace {

constexpr uint16_t kSctFormat = 0xC003;
constexpr size_t kKeyWordsBytes = 4;

} // namespace

ActionOutcome formatDataRead(SctState& sct, const DriveDescription& d, const uint8_t* key) {
    ActionOutcome o;
    o.accepted = true;
    o.hasAnswer = true;
    o.answer = sct.formatData;
    return o;
}

ActionOutcome formatDataWrite(SctState& sct, const DriveDescription& d, const uint8_t* key) {
    ActionOutcome o;
    if (!sct.unlocked) {
        o.extendedStatus = kExtStatusLocked;
        return o;
    }
    // Words 0-1 name the write; the fields behind them are the data.
    std::copy(key + kKeyWordsBytes, key + kSectorBytes, sct.formatData.begin() + kKeyWordsBytes);
    sct.formatData[0] = kSctFormat & 0xFF;
    sct.formatData[1] = kSctFormat >> 8;
    sct.formatData[2] = 0;
    sct.formatData[3] = 0;
    o.accepted = true;
    return o;
}

} // namespace simulated
