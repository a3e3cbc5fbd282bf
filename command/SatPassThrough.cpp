/*
 * Turns an eight-byte task file into a 16-byte pass-through block: the opcode and the form's two
 * bytes go in first, then a table moves seven registers to their places, leaving the reserved
 * eighth register out.
 */
#include "command/SatPassThrough.h"

#include "platform/win32.h"

#include <cstring>

namespace sat {

namespace {

// Where each task-file register goes in the block.
struct RegisterPlace {
    int taskFileIndex;
    int cdbByte;
};
constexpr RegisterPlace kRegisterPlaces[] = {
    {TaskFeatures, kFeaturesByte}, {TaskCount, kCountByte},     {TaskLbaLow, kLbaLowByte},
    {TaskLbaMid, kLbaMidByte},     {TaskLbaHigh, kLbaHighByte}, {TaskDevice, kDeviceByte},
    {TaskCommand, kCommandByte},
};

} // namespace

void buildCdb(const Form& form, const uint8_t* taskFile8, uint8_t* cdb16) {
    // Clearing comes first because the later writes skip bytes such as 3 and 15, and the caller's
    // array may be uninitialised.
    std::memset(cdb16, 0, kCdbBytes);
    cdb16[kOpcodeByte] = kOpcode;
    cdb16[kProtocolByte] = form.protocolByte;
    cdb16[kFlagsByte] = form.flagsByte;
    for (const RegisterPlace& place : kRegisterPlaces)
        cdb16[place.cdbByte] = taskFile8[place.taskFileIndex];
}

} // namespace sat
