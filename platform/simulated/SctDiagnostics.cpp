// The read-only vendor actions: the diagnostic sector (vendor data and a
// fresh unlock challenge) and the flash identification.
#include "platform/simulated/LittleEndian.h"
#include "platform/simulated/SctActions.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace simulated {

namespace {

constexpr uint16_t kSctGetDiagInfo = 0xC000;
constexpr uint16_t kSctGetFlashId = 0xC002;

// Diagnostic sector fields.
constexpr size_t kVendorWordBOffset = 8;
constexpr size_t kVendorWordAOffset = 12;
constexpr size_t kConfigIdOffset = 16;
constexpr size_t kConfigIdBytes = 8;
constexpr size_t kSignatureOffset = 240;

// Flash identification: an ATA string of 80 bytes (two characters a word,
// the first in the high byte) from byte 170.
constexpr size_t kFlashIdOffset = 170;
constexpr size_t kFlashIdBytes = 80;

// The drive's random source; should libcrypto fail, the standard library's.
void randomBytes(uint8_t* out, size_t n) {
    if (RAND_bytes(out, static_cast<int>(n)) == 1)
        return;
    std::random_device source;
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(source());
}

} // namespace

ActionOutcome diagnosticInfo(SctState& sct, const DriveDescription& d, const uint8_t* key) {
    const SctFacts& f = sct.facts;
    ActionOutcome o;
    o.accepted = true;
    o.hasAnswer = true;
    putLe16(o.answer, 0, kSctGetDiagInfo);
    putLe32(o.answer, kVendorWordBOffset, f.vendorWordB);
    putLe32(o.answer, kVendorWordAOffset, f.vendorWordA);
    std::memcpy(o.answer.data() + kConfigIdOffset, f.configId.data(),
                std::min(f.configId.size(), kConfigIdBytes));
    std::copy(f.signature.begin(), f.signature.end(), o.answer.begin() + kSignatureOffset);

    // Every request hands out a new challenge, and only the latest counts.
    randomBytes(sct.challenge.data(), sct.challenge.size());
    sct.challengeValid = true;
    std::copy(sct.challenge.begin(), sct.challenge.end(), o.answer.begin() + kChallengeOffset);
    return o;
}

ActionOutcome flashIdentification(SctState& sct, const DriveDescription& d, const uint8_t* key) {
    ActionOutcome o;
    o.accepted = true;
    o.hasAnswer = true;
    putLe16(o.answer, 0, kSctGetFlashId);
    uint8_t text[kFlashIdBytes] = {}; // NUL-padded
    std::memcpy(text, sct.facts.flashId.data(), std::min(sct.facts.flashId.size(), kFlashIdBytes));
    for (size_t k = 0; k < kFlashIdBytes; k += 2) {
        o.answer[kFlashIdOffset + k] = text[k + 1];
        o.answer[kFlashIdOffset + k + 1] = text[k];
    }
    return o;
}

} // namespace simulated
