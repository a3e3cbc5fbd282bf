/*
 * Builds the SctFacts of a simulated drive from the text facts in its description, with defaults
 * for absent keys. Each text key goes through optional() with a parser that stores the value or
 * returns the reason for refusing it, and the first refusal ends the reading. Results collect in a
 * local copy that reaches the caller only when everything was taken, so a failure leaves the
 * caller's facts as they were. The format data comes last, either from format.bin or put together
 * from the parsed life, alignment and the capacity.
 */
#include "platform/simulated/SctFacts.h"
#include "platform/simulated/LittleEndian.h"

#include "platform/simulated/TextExcerpt.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace simulated {

namespace {

constexpr char kVendorKey[] = "vendor";
constexpr char kVendorSorvik[] = "sorvik";
constexpr char kConfigIdKey[] = "config_id";
constexpr char kWordAKey[] = "vendor_word_a";
constexpr char kWordBKey[] = "vendor_word_b";
constexpr char kSignatureKey[] = "vendor_signature";
constexpr char kUnlockKeyKey[] = "unlock_key";
constexpr char kUnlockIvKey[] = "unlock_iv";
constexpr char kFlashIdKey[] = "flash_id";
constexpr char kBusyPollsKey[] = "sct_busy_polls";
constexpr char kStatusVersionKey[] = "sct_status_version";
constexpr char kLifeKey[] = "format_life_seconds";
constexpr char kAlignmentKey[] = "sector_alignment";
constexpr char kFormatFile[] = "format.bin";

constexpr size_t kConfigIdChars = 8;
constexpr size_t kFlashIdChars = 80;
constexpr uint64_t kMaxBusyPolls = 1000000;

// The format data of a drive described without format.bin: three years of
// warranty, the drive's own sector count, 512-byte sectors, no alignment.
constexpr uint16_t kSctFormat = 0xC003;
// 94,608,000 seconds, counting 365 days a year, which fits the 32-bit life field.
constexpr uint32_t kDefaultLifeSeconds = 3u * 31536000u;
constexpr uint16_t kSectorSize = 512;
constexpr size_t kLifeOffset = 12;
constexpr size_t kCapacityOffset = 16;
constexpr size_t kSectorSizeOffset = 20;
constexpr size_t kAlignmentOffset = 22;

// Shifts in four bits a digit, so "1F" gives 1 * 16 + 15 = 31. No prefix, sign or blank is taken,
// and maxDigits must not pass 16 or the high digits would be shifted out of the 64 bits.
bool parseHex(const std::string& text, size_t maxDigits, uint64_t& out) {
    if (text.empty() || text.size() > maxDigits)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        v = v << 4 | static_cast<uint64_t>(digit);
    }
    out = v;
    return true;
}

bool parseDecimal(const std::string& text, uint64_t max, uint64_t& out) {
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so v cannot wrap around with the limits used here, the largest
        // being 4294967295. With max 255, "256" goes 2, 25, 256 and is refused at the last digit.
        if (v > max)
            return false;
    }
    out = v;
    return true;
}

bool parseBytes16(const std::string& text, std::array<uint8_t, 16>& out) {
    if (text.size() != 32)
        return false;
    // Collected apart from out, so a bad pair late in the text does not leave out half
    // overwritten.
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint64_t v = 0;
        if (!parseHex(text.substr(2 * i, 2), 2, v))
            return false;
        bytes[i] = static_cast<uint8_t>(v);
    }
    out = bytes;
    return true;
}

// Why a value was refused: the value's excerpt and what the key takes.
std::string refused(const std::string& value, const char* takes) {
    return quotedExcerpt(value) + " is not " + takes;
}

std::string tooLong(const std::string& value, size_t maxChars) {
    return quotedExcerpt(value) + " has " + std::to_string(value.size()) +
           " characters, more than " + std::to_string(maxChars);
}

// Reads one optional key with `parse`, which returns why the value is
// refused (empty when it is taken); false with the key and the reason.
template <class Parse>
bool optional(const DriveDescription& d, const char* key, std::string& badKey, std::string& reason,
              Parse parse) {
    auto it = d.extra.find(key);
    // An absent key is no error: the target keeps the default it was given before.
    if (it == d.extra.end())
        return true;
    reason = parse(it->second);
    if (reason.empty())
        return true;
    badKey = key;
    return false;
}

} // namespace

// Joins key and reason into one message: a format.bin of 100 bytes gives "format.bin: 100 bytes,
// expected 512".
bool readSctFacts(const DriveDescription& d, SctFacts& facts, std::string& error) {
    std::string key, reason;
    if (readSctFacts(d, facts, key, reason))
        return true;
    error = key + ": " + reason;
    return false;
}

bool readSctFacts(const DriveDescription& d, SctFacts& facts, std::string& key,
                  std::string& reason) {
    SctFacts f;
    std::copy(std::begin(settings::kVendorSignature), std::end(settings::kVendorSignature),
              f.signature.begin());
    std::copy(std::begin(settings::kUnlockKey), std::end(settings::kUnlockKey),
              f.unlockKey.begin());
    std::copy(std::begin(settings::kUnlockIv), std::end(settings::kUnlockIv), f.unlockIv.begin());

    uint64_t life = kDefaultLifeSeconds;
    uint64_t alignment = 0;
    // This lambda and the three after it each return a parser for optional(). The parser keeps the
    // address of the variable it fills, so that variable must outlive it, as f and the locals here
    // do.
    auto word = [](uint32_t& field) {
        return [target = &field](const std::string& v) {
            uint64_t n = 0;
            if (!parseHex(v, 8, n))
                return refused(v, "1 to 8 hex digits");
            *target = static_cast<uint32_t>(n);
            return std::string();
        };
    };
    auto bytes16 = [](std::array<uint8_t, 16>& field) {
        return [target = &field](const std::string& v) {
            return parseBytes16(v, *target) ? std::string() : refused(v, "32 hex digits");
        };
    };
    auto decimal = [](uint64_t max, uint64_t& out, const char* takes) {
        return [max, target = &out, takes](const std::string& v) {
            return parseDecimal(v, max, *target) ? std::string() : refused(v, takes);
        };
    };
    auto text = [](std::string& field, size_t maxChars) {
        // The value is stored before its length is checked; one that is too long lands only in f,
        // which is dropped on refusal.
        return [target = &field, maxChars](const std::string& v) {
            *target = v;
            return v.size() <= maxChars ? std::string() : tooLong(v, maxChars);
        };
    };
    uint64_t busyPolls = 0;
    // Starts from the default in SctFacts, because it is copied back into f even when the key is
    // absent.
    uint64_t statusVersion = f.statusVersion;
    // The && chain stops at the first refused key, so key and reason describe that one.
    const bool ok = optional(d, kVendorKey, key, reason,
                             [&](const std::string& v) {
                                 f.vendorActions = v == kVendorSorvik;
                                 return f.vendorActions ? std::string() : refused(v, "\"sorvik\"");
                             }) &&
                    optional(d, kConfigIdKey, key, reason, text(f.configId, kConfigIdChars)) &&
                    optional(d, kWordAKey, key, reason, word(f.vendorWordA)) &&
                    optional(d, kWordBKey, key, reason, word(f.vendorWordB)) &&
                    optional(d, kSignatureKey, key, reason, bytes16(f.signature)) &&
                    optional(d, kUnlockKeyKey, key, reason, bytes16(f.unlockKey)) &&
                    optional(d, kUnlockIvKey, key, reason, bytes16(f.unlockIv)) &&
                    optional(d, kFlashIdKey, key, reason, text(f.flashId, kFlashIdChars)) &&
                    optional(d, kBusyPollsKey, key, reason,
                             decimal(kMaxBusyPolls, busyPolls, "a number of 0 to 1000000")) &&
                    optional(d, kStatusVersionKey, key, reason,
                             decimal(0xFF, statusVersion, "a number of 0 to 255")) &&
                    optional(d, kLifeKey, key, reason,
                             decimal(0xFFFFFFFFu, life, "a number of 0 to 4294967295")) &&
                    optional(d, kAlignmentKey, key, reason,
                             decimal(0xFFFF, alignment, "a number of 0 to 65535"));
    if (!ok)
        return false;
    // The limits given to decimal() keep both casts lossless: at most 1000000 here and 255 below.
    f.busyPolls = static_cast<int>(busyPolls);
    f.statusVersion = static_cast<uint8_t>(statusVersion);

    // A supplied format.bin takes the place of the built sector, so life, alignment and capacity
    // then have no effect on it, though the two keys were still checked above.
    auto format = d.extra.find(kFormatFile);
    if (format != d.extra.end()) {
        if (format->second.size() != f.formatData.size()) {
            key = kFormatFile;
            reason = std::to_string(format->second.size()) + " bytes, expected 512";
            return false;
        }
        std::memcpy(f.formatData.data(), format->second.data(), f.formatData.size());
    } else {
        // The field has 32 bits, so larger counts are capped instead of wrapping:
        // 1,000,204,886,016 bytes give 1,953,525,168 sectors, while 4,000,787,030,016 bytes would
        // give 7,814,037,168 and are stored as 4,294,967,295.
        const uint64_t sectors = std::min<uint64_t>(d.capacityBytes / kSectorSize, 0xFFFFFFFFu);
        putLe32(f.formatData, kLifeOffset, static_cast<uint32_t>(life));
        putLe32(f.formatData, kCapacityOffset, static_cast<uint32_t>(sectors));
        putLe16(f.formatData, kSectorSizeOffset, kSectorSize);
        putLe16(f.formatData, kAlignmentOffset, static_cast<uint16_t>(alignment));
    }
    // Read back, the format data names the read: the action and function 0.
    putLe16(f.formatData, 0, kSctFormat);
    // Together with the action code this replaces bytes 0 to 3 of a supplied format.bin too.
    putLe16(f.formatData, 2, 0);
    facts = f;
    return true;
}

} // namespace simulated
