// The attribute table of PlatformHx drives: every value is the 16-bit number
// of raw bytes 0-1.
#include "ui/SmartAttributeTable.h"

#include "ui/SmartDataLayout.h"
#include "ui/SmartValueText.h"

using smartdata::Raw16;
using smartreport::AppendValueText;

namespace {

// Serves the rows that have an id. Raw16 reads entry bytes 5 and 6, low byte first: 0x34 followed
// by 0x12 is 0x1234, written as " 4660\r\n". Raw bytes 2-5 are not read for this platform. The
// text is appended to o, so the label has to be there already, and the "\r\n" here ends the line.
void HxValue(QString& o, const uint8_t* e) {
    // The braces pick the initializer_list overload, which widens the number to 64 bits. Keep one
    // value for each conversion: a "%u" left without a value is copied into the report as it
    // stands.
    AppendValueText(o, " %u\r\n", {Raw16(e)});
}
// The same digits: the value never exceeds 65535.
void HxUnrecognized(QString& o, const uint8_t* e) {
    // Formatter of the end row, so it handles ids the table does not name, such as 0xAB. The
    // filler treats "%d" like "%u" and takes the value as unsigned, so raw bytes FF FF read 65535
    // and not -1.
    AppendValueText(o, " %d\r\n", {Raw16(e)});
}

} // namespace

// clang-format off
const SmartAttributeRow smartAttributeTableHx[] = {
    {0x01, "\t%3u: SSD Raw Read Error Rate                ", HxValue},
    {0x03, "\t%3u: SSD Spin Up Time                       ", HxValue},
    {0x04, "\t%3u: SSD Start Stop Count                   ", HxValue},
    {0x05, "\t%3u: SSD Reallocated Sector Count           ", HxValue},
    {0x09, "\t%3u: SSD Power-On Hours                     ", HxValue},
    {0x0C, "\t%3u: SSD Power Cycle Count                  ", HxValue},
    {0xB8, "\t%3u: SSD Initial Bad Block Count            ", HxValue},
    {0xC3, "\t%3u: SSD Program Failure Block Count        ", HxValue},
    {0xC4, "\t%3u: SSD Erase Failure Block Count          ", HxValue},
    {0xC5, "\t%3u: SSD Read Failure Block Count (Uncorr)  ", HxValue},
    {0xC6, "\t%3u: SSD Total Count of Read Sectors        ", HxValue},
    {0xC7, "\t%3u: SSD Total Count of Write Sectors       ", HxValue},
    {0xC8, "\t%3u: SSD Total Count of Read Commands       ", HxValue},
    {0xC9, "\t%3u: SSD Total Count of Write Commands      ", HxValue},
    {0xCA, "\t%3u: SSD Total Count of Error Bits          ", HxValue},
    {0xCB, "\t%3u: SSD Total Count of Read Sectors (Corr) ", HxValue},
    {0xCC, "\t%3u: SSD Bad Block Full Flag                ", HxValue},
    {0xCD, "\t%3u: SSD Maximum PE Count Specification     ", HxValue},
    {0xCE, "\t%3u: SSD Minimum Erase Count                ", HxValue},
    {0xCF, "\t%3u: SSD Maximum Erase Count                ", HxValue},
    {0xD0, "\t%3u: SSD Average Erase Count                ", HxValue},
    {0xD1, "\t%3u: SSD Remaining Life (%)                 ", HxValue},
    {0xD3, "\t%3u: SSD SATA Error Count CRC               ", HxValue},
    {0xD4, "\t%3u: SSD SATA Error Count Handshake         ", HxValue},
    {0xE8, "\t%3u: SSD Total Count of Write Sectors       ", HxValue},
    {0xE9, "\t%3u: SSD Remaining Life (%)                 ", HxValue},
    {0x00, "\t%3u: Unrecognized Attribute                 ", HxUnrecognized},
};
// clang-format on

const size_t smartAttributeTableHxSize =
    sizeof smartAttributeTableHx / sizeof smartAttributeTableHx[0];
