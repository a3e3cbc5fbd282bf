// The rows of the IDENTIFY report: one constant table, walked once per report.
#pragma once

#include <cstddef>
#include <cstdint>

enum IdentifyRowKind : uint8_t {
    RowText = 0,   // the text unchanged
    RowWords = 1,  // "%04x" conversions filled by consecutive words from `word`
    RowBits = 2,   // "%15s" filled by a bit field of `word`, highest bit first
    RowString = 3, // "%s" filled by an ATA string of `param` characters; no line end
    RowByte = 4,   // "%02x" filled by the high (param != 0) or low byte of `word`
    RowWwn = 5,    // "%17s" filled by the world-wide name of words 108-111; no line end
    RowEnd = 6,    // ends the table
};

struct IdentifyReportRow {
    uint8_t kind;     // an IdentifyRowKind
    uint8_t word;     // the IDENTIFY word the row reads; 0 when it reads none
    uint8_t param;    // RowBits: highest bit; RowByte: high byte?; RowString: characters
    uint8_t bitCount; // RowBits: bits in the field (1-15); 0 otherwise
    const char* text; // a format with at most the conversions its kind fills
};

// 590 rows and the RowEnd row.
extern const IdentifyReportRow identifyReportTable[];
extern const std::size_t identifyReportTableSize; // rows including the RowEnd row
