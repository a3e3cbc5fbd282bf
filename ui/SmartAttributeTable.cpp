// The attribute table of PlatformSorvik drives and its formatters. Each
// formatter fills its attribute's value text from one value form of the entry
// (SmartDataLayout.h); texts keep their printf spelling and are filled by
// AppendValueText, never by printf.
#include "ui/SmartAttributeTable.h"

#include "engine/QCDevice.h"
#include "ui/SmartDataLayout.h"
#include "ui/SmartValueText.h"

using smartdata::Current;
using smartdata::Raw16;
using smartdata::Raw32;
using smartdata::Raw56;
using smartdata::RawByte;
using smartreport::AppendValueText;

namespace {

// The one generation whose drives keep a 32-bit uncorrectable sector count.
constexpr int kWideC6Generation = 2;

// clang-format off
void RawReadErrorRate(QString& o, const uint8_t* e)   { AppendValueText(o, "Normalized Rate: %3u total ECC and RAISE errors\r\n", {Current(e)}); }
// Shows the normalized value, not the raw count. The width of 3 pads it: 95 appears as " 95%", the
// doubled sign standing for one.
void RetiredBlockCount(QString& o, const uint8_t* e)  { AppendValueText(o, "Reserve blocks remaining: %3u%%\r\n", {Current(e)}); }
// Takes the 32-bit form of the raw value, so the largest number it can show is 4294967295.
void PowerOnHours(QString& o, const uint8_t* e)       { AppendValueText(o, "Total hours power on: %u\r\n", {Raw32(e)}); }
void PowerCycleCount(QString& o, const uint8_t* e)    { AppendValueText(o, "Count of power on/off cycles: %u\r\n", {Raw32(e)}); }
// Padded to three places, unlike NormalizedRate: a value of 7 gives two more spaces here.
void SoftReadErrorRate(QString& o, const uint8_t* e)  { AppendValueText(o, "Normalized Rate: %3u\r\n", {Current(e)}); }
// The one formatter that reads the raw bytes as a single 56-bit number, hence %llu: 5000000000 GB
// does not fit in 32 bits but is shown whole.
void GBytesErased(QString& o, const uint8_t* e)       { AppendValueText(o, "Flash memory erases across the entire drive: %llu GB\r\n", {Raw56(e)}); }
void RemainingSpares(QString& o, const uint8_t* e)    { AppendValueText(o, "Number of reserve Flash memory blocks: %u\r\n", {Raw32(e)}); }
// Serves two rows, 0xAB and 0xB5, so a change of text shows in both.
void ProgramFailCount(QString& o, const uint8_t* e)   { AppendValueText(o, "Total number of Flash program operation failures: %u\r\n", {Raw32(e)}); }
// Shared by rows 0xAC and 0xB6.
void EraseFailCount(QString& o, const uint8_t* e)     { AppendValueText(o, "Total number of Flash erase operation failures: %u\r\n", {Raw32(e)}); }
void UnexpectedPowerLoss(QString& o, const uint8_t* e){ AppendValueText(o, "Total number of unexpected power loss: %u\r\n", {Raw32(e)}); }
void WearRangeDelta(QString& o, const uint8_t* e)     { AppendValueText(o, "Delta between most-worn and least-worn Flash blocks: %u\r\n", {Raw32(e)}); }
void EndToEndErrors(QString& o, const uint8_t* e)     { AppendValueText(o, "I/O errors detected during reads from flash memory: %u\r\n", {Raw32(e)}); }
// Only the 16-bit form is read, so the count shown ends at 65535; later raw bytes do not reach the
// report.
void ReportedUncorrectable(QString& o, const uint8_t* e) { AppendValueText(o, "Uncorrectable RAISE errors reported to the host for all data access: %u\r\n", {Raw16(e)}); }
// The raw value holds three separate 16-bit numbers, at offsets 0, 2 and 4. Read as 35, 50 and 20
// they give "Current: 35  High: 50 Low: 20"; the order of the arguments must follow the order of
// the words.
void Temperature(QString& o, const uint8_t* e)        { AppendValueText(o, "Current: %u  High: %u Low: %u\r\n", {Raw16(e, 0), Raw16(e, 2), Raw16(e, 4)}); }
// Differs from NormalizedRate only by the space before the line end, so merging the two would
// change the report text.
void EccOnTheFly(QString& o, const uint8_t* e)        { AppendValueText(o, "Normalized Rate: %u \r\n", {Current(e)}); }
void ReallocationEvents(QString& o, const uint8_t* e) { AppendValueText(o, "Total number of reallocated Flash blocks: %u\r\n", {Raw32(e)}); }
// The width depends on shared state, not on the entry: the report must be built while
// smartControllerGeneration still belongs to the same drive. Generation 2 gets the 32-bit count;
// for every other one the number cannot pass 65535.
void UncorrectableSectors(QString& o, const uint8_t* e) {
    // Set by GetSmartData for the drive whose data this is.
    const uint32_t count = smartControllerGeneration == kWideC6Generation ? Raw32(e) : Raw16(e);
    AppendValueText(o, "Total number of uncorrectable errors when reading/writing a sector: %u\r\n", {count});
}
void SataRErrors(QString& o, const uint8_t* e)        { AppendValueText(o, "Current SATA RError count: %u\r\n", {Raw32(e)}); }
// Shared by rows 0xC9 and 0xCC; the row titles tell them apart.
void NormalizedRate(QString& o, const uint8_t* e)     { AppendValueText(o, "Normalized Rate: %u\r\n", {Current(e)}); }
void LifeCurveStatus(QString& o, const uint8_t* e)    { AppendValueText(o, "Current state of drive operation based upon the Life Curve: %u\r\n", {Current(e)}); }
// The normalized value is itself the percentage: 87 is shown as "87%".
void LifeLeft(QString& o, const uint8_t* e)           { AppendValueText(o, "Approximate SDD life Remaining: %u%%\r\n", {Current(e)}); }
void ReservedSpace(QString& o, const uint8_t* e)      { AppendValueText(o, "Amount of Flash memory space in reserve (GB): %u\r\n", {Raw32(e)}); }
// Shared by rows 0xE9 and 0xEA, which have no explanatory words, only the number. Both ids are
// absent from smartFilterList.
void InternalReserved(QString& o, const uint8_t* e)   { AppendValueText(o, "%u\r\n", {Raw32(e)}); }
void PowerFailBackup(QString& o, const uint8_t* e)    { AppendValueText(o, "Power Fail Backup Health in mSec: %u\r\n", {Current(e)}); }
// The value passed is the 32-bit form although the text says %lld, so the figure stays at or below
// 4294967295 GB.
void LifetimeWrites(QString& o, const uint8_t* e)     { AppendValueText(o, "lifetime writes %lld GB\r\n", {Raw32(e)}); }
void LifetimeReads(QString& o, const uint8_t* e)      { AppendValueText(o, "lifetime reads %lld GB\r\n", {Raw32(e)}); }
// Belongs to the last table row, which FindAttributeRow returns for an id it does not find. It
// interprets nothing: the normalized value and then seven raw bytes, each as two hex digits.
void Unrecognized(QString& o, const uint8_t* e) {
    // The seven %02x and the seven RawByte values must stay paired. A normalized 100 with first
    // raw byte 10 and the rest zero gives "Value: 100 Raw Data: 0a 00 00 00 00 00 00".
    AppendValueText(o, "Value: %3u Raw Data: %02x %02x %02x %02x %02x %02x %02x\r\n",
                    {Current(e), RawByte(e, 0), RawByte(e, 1), RawByte(e, 2), RawByte(e, 3),
                     RawByte(e, 4), RawByte(e, 5), RawByte(e, 6)});
}
// clang-format on

} // namespace

// clang-format off
const SmartAttributeRow smartAttributeTable[] = {
    {0x01, "\t%3u: SSD Raw Read Error Rate                ", RawReadErrorRate},
    {0x05, "\t%3u: SSD Retired Block Count                ", RetiredBlockCount},
    {0x09, "\t%3u: SSD Power-On Hours                     ", PowerOnHours},
    {0x0C, "\t%3u: SSD Power Cycle Count                  ", PowerCycleCount},
    {0x0D, "\t%3u: SSD Soft Read Error Rate               ", SoftReadErrorRate},
    {0x64, "\t%3u: SSD GBytes Erased                      ", GBytesErased},
    {0xAA, "\t%3u: SSD Number of Remaining Spares         ", RemainingSpares},
    {0xAB, "\t%3u: SSD Program Fail Count                 ", ProgramFailCount},
    {0xAC, "\t%3u: SSD Erase Fail Count                   ", EraseFailCount},
    {0xAE, "\t%3u: SSD Unexpected power loss count        ", UnexpectedPowerLoss},
    {0xB1, "\t%3u: SSD Wear Range Delta                   ", WearRangeDelta},
    {0xB5, "\t%3u: SSD Program Fail Count                 ", ProgramFailCount},
    {0xB6, "\t%3u: SSD Erase Fail Count                   ", EraseFailCount},
    {0xB8, "\t%3u: SSD End to End Error Detection         ", EndToEndErrors},
    {0xBB, "\t%3u: SSD Reported Uncorrectable Errors      ", ReportedUncorrectable},
    {0xC2, "\t%3u: SSD Temperature Monitoring             ", Temperature},
    {0xC3, "\t%3u: SSD ECC On-the-fly Count               ", EccOnTheFly},
    {0xC4, "\t%3u: SSD Reallocation Event Count           ", ReallocationEvents},
    {0xC6, "\t%3u: SSD Uncorrectable Sector Count         ", UncorrectableSectors},
    {0xC7, "\t%3u: SSD SATA R-Errors Error Count          ", SataRErrors},
    {0xC9, "\t%3u: SSD Uncorrectable Soft Read Error Rate ", NormalizedRate},
    {0xCC, "\t%3u: SSD Soft ECC Correction Rate (RAISE)   ", NormalizedRate},
    {0xE6, "\t%3u: SSD Life Curve Status                  ", LifeCurveStatus},
    {0xE7, "\t%3u: SSD Life Left                          ", LifeLeft},
    {0xE8, "\t%3u: SSD Available Reserved Space           ", ReservedSpace},
    {0xE9, "\t%3u: SSD Internal Reserved                  ", InternalReserved},
    {0xEA, "\t%3u: SSD Internal Reserved                  ", InternalReserved},
    {0xEB, "\t%3u: SSD Power Fail Backup Health           ", PowerFailBackup},
    {0xF1, "\t%3u: SSD Lifetime writes from host          ", LifetimeWrites},
    {0xF2, "\t%3u: SSD Lifetime reads from host           ", LifetimeReads},
    {0x00, "\t%3u: Unrecognized Attribute                 ", Unrecognized},
};

// Holds the ids of the table rows above except 0xE9 and 0xEA, so InFilterList answers false for
// those two and for ids without a row. A new table row needs its own entry here to be found. The
// closing 0 ends the search and must stay last, since ids after it would not be reached.
const uint16_t smartFilterList[] = {
    0x01, 0x05, 0x09, 0x0C, 0x0D, 0x64, 0xAA, 0xAB, 0xAC, 0xAE, 0xB1, 0xB5, 0xB6, 0xB8,
    0xBB, 0xC2, 0xC3, 0xC4, 0xC6, 0xC7, 0xC9, 0xCC, 0xE6, 0xE7, 0xE8, 0xEB, 0xF1, 0xF2,
    0,
};
// clang-format on

const size_t smartAttributeTableSize = sizeof smartAttributeTable / sizeof smartAttributeTable[0];
// Counts the closing 0 too: 28 ids give 29. InFilterList stops at the 0 or at this size, whichever
// comes first. The table size above likewise includes its catch-all row, which FindAttributeRow
// relies on.
const size_t smartFilterListSize = sizeof smartFilterList / sizeof smartFilterList[0];
