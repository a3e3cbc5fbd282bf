#include "platform/linux/AtaInformationVpd.h"

#include "platform/linux/SysfsDisks.h"

namespace linuxdrives {

namespace {

constexpr size_t kPageCodeByte = 1;
constexpr uint8_t kAtaInformationPage = 0x89;
// The command whose answer the page holds: ECh, IDENTIFY DEVICE (A1h would
// be IDENTIFY PACKET DEVICE).
constexpr size_t kCommandCodeByte = 56;
constexpr uint8_t kIdentifyDevice = 0xEC;
constexpr size_t kIdentifyByte = 60;
constexpr size_t kIdentifyBytes = 512;
constexpr size_t kModelFirstWord = 27;
constexpr size_t kModelWords = 20;

} // namespace

std::optional<std::string> modelOfAtaInformationPage(const uint8_t* page, size_t bytes) {
    if (!page || bytes < kIdentifyByte + kIdentifyBytes ||
        page[kPageCodeByte] != kAtaInformationPage || page[kCommandCodeByte] != kIdentifyDevice)
        return std::nullopt;
    const uint8_t* model = page + kIdentifyByte + 2 * kModelFirstWord;
    std::string text;
    for (size_t i = 0; i < 2 * kModelWords; ++i) {
        // A NUL ends the text, as it ends the drive's string; other control
        // bytes become blanks so that a name never carries them.
        const uint8_t c = model[i ^ 1];
        if (c == 0)
            break;
        text += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    }
    text = trimmed(text);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace linuxdrives
