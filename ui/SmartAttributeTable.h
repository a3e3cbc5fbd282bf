// The SMART reports' attribute tables: for each attribute id the line's label
// and the formatter of its value. Lookup takes the first row with the id; the
// end row (id 0) serves every id the table does not name.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Writes the value text of one 12-byte attribute entry after the label.
using AttributeFormatter = void (*)(QString& out, const uint8_t* entry);

struct SmartAttributeRow {
    uint32_t id;       // 0 in the end row
    const char* label; // "\t%3u: " and the name, blanks up to 45 characters
    AttributeFormatter formatter;
};

// PlatformSorvik drives: 30 rows and the end row.
extern const SmartAttributeRow smartAttributeTable[];
extern const size_t smartAttributeTableSize; // rows, the end row included

// The ids the Sorvik report keeps when it hides unlisted attributes (the table
// without E9h and EAh), ended by 0.
extern const uint16_t smartFilterList[];
extern const size_t smartFilterListSize; // the ending 0 included

// PlatformHx drives: 26 rows and the end row.
extern const SmartAttributeRow smartAttributeTableHx[];
extern const size_t smartAttributeTableHxSize;

namespace smartreport {

// The first row of table whose id is id; the end row when none is. The end
// row is the table's last and the only one with id 0.
const SmartAttributeRow& FindAttributeRow(const SmartAttributeRow* table, size_t size, uint32_t id);

bool InFilterList(uint32_t id);

} // namespace smartreport
