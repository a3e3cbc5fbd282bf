/*
 * Linear searches by attribute id: one returns a table row, the other a yes or no.
 */
#include "ui/SmartAttributeTable.h"

namespace smartreport {

const SmartAttributeRow& FindAttributeRow(const SmartAttributeRow* table, size_t size,
                                          uint32_t id) {
    // The last row is the catch-all and is not compared; size must be at least 1.
    const size_t end = size - 1;
    for (size_t i = 0; i < end; ++i)
        if (table[i].id == id)
            return table[i];
    return table[end];
}

bool InFilterList(uint32_t id) {
    for (size_t i = 0; i < smartFilterListSize && smartFilterList[i] != 0; ++i)
        if (smartFilterList[i] == id)
            return true;
    return false;
}

} // namespace smartreport
