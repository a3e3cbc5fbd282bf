// Fills the SMART reports' value texts and labels without handing them to
// printf. The texts keep their printf spelling ("%u", "%3u", "%llu", "%lld",
// "%02x", "%d", "%%"), but every value arrives as a 64-bit unsigned number and
// is written out here, so no value is ever read with a narrower or wider
// conversion than it has; a conversion without a value, or one this filler
// does not know, is copied as it stands.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace smartreport {

// Appends text to out with its conversions filled from the count values, in
// order.
void AppendValueText(QString& out, const char* text, const uint64_t* values, size_t count);

inline void AppendValueText(QString& out, const char* text,
                            std::initializer_list<uint64_t> values) {
    AppendValueText(out, text, values.begin(), values.size());
}

// Appends a row's label: its leading "\t%3u: " takes the id; the rest of the
// label is copied as it is, so a name such as "SSD Remaining Life (%)" keeps
// its percent sign.
void AppendLabel(QString& out, const char* label, uint32_t id);

} // namespace smartreport
