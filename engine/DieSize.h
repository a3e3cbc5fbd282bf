// The die-size text of a drive, made from the flash part names that the
// flash identification (SctGetFlashId) answers with. Pure text work, so the
// rules can be checked without a drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace diesize {

// The flash text: sector bytes 170-249 as an ATA string (two characters a
// word, the first in the high byte), ended early by a NUL.
constexpr size_t kFlashTextOffset = 170;
constexpr size_t kFlashTextBytes = 80;
// A token is looked at through a copy of at most this many characters.
constexpr size_t kTokenChars = 40;

std::string FlashText(const uint8_t* sector512);

// The divisor of a density for the letter of an "MT" part name: the entry of
// the factor table for 'A' to 'U', 1 for any other character.
uint32_t Factor(char letter);

struct DieSize {
    std::string text;    // the record's die-size text, shorter than 40 bytes
    std::string logLine; // the device log line that goes with it
};

// The first token (separated by '_') that one of the rules decides, in token
// order: an "MT" part name (density over the letter's factor), a "JS" part
// name (32 Gb when its next-to-last character is 'D', else 64 Gb), or a name
// starting with 'H' (32 Gb). Without one, "Flash: UNKNOWN".
//
// An "MT" name that lacks the density ('F', digits, 'G') or any text after
// the 'G' gives no size: it is passed over like a name no rule knows, so a
// later token may still decide.
DieSize FromFlashText(const std::string& flashText);

} // namespace diesize
