// Descriptor-format sense data (response code 72h), as a SAT translator
// returns it with CHECK CONDITION.
#pragma once

#include "platform/simulated/AtaCommand.h"

#include <cstdint>
#include <vector>

namespace simulated {

constexpr uint8_t kSenseDescriptorFormat = 0x72;

// Sense keys.
constexpr uint8_t kSenseRecoveredError = 0x01;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint8_t kSenseAbortedCommand = 0x0B;

// Additional sense codes and qualifiers used here.
constexpr uint8_t kAscNone = 0x00;
constexpr uint8_t kAscqNone = 0x00;
constexpr uint8_t kAscqAtaInformationAvailable = 0x1D; // with ASC 00h
constexpr uint8_t kAscInvalidOperationCode = 0x20;
constexpr uint8_t kAscInvalidFieldInCdb = 0x24;

// The ATA Status Return descriptor.
constexpr uint8_t kAtaReturnDescriptor = 0x09;
constexpr uint8_t kAtaReturnDescriptorLength = 0x0C; // bytes after the first two

constexpr size_t kSenseHeaderBytes = 8;
constexpr size_t kAtaReturnSenseBytes = kSenseHeaderBytes + 2 + kAtaReturnDescriptorLength; // 22

std::vector<uint8_t> descriptorSense(uint8_t key, uint8_t asc, uint8_t ascq);
// Sense with an ATA Status Return descriptor carrying the output registers.
std::vector<uint8_t> ataReturnSense(uint8_t key, uint8_t asc, uint8_t ascq, const AtaResult& r,
                                    bool extend);

} // namespace simulated
