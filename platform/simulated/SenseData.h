// Descriptor-format sense data (response code 72h), as a SAT translator
// returns it with CHECK CONDITION: the values and builders of SatWire.h.
#pragma once

#include "platform/SatWire.h"
#include "platform/simulated/AtaCommand.h"

namespace simulated {

using satwire::kSenseAbortedCommand;
using satwire::kSenseIllegalRequest;
using satwire::kSenseRecoveredError;

using satwire::kAscInvalidFieldInCdb;
using satwire::kAscInvalidOperationCode;
using satwire::kAscNone;
using satwire::kAscqAtaInformationAvailable;
using satwire::kAscqNone;

using satwire::kAtaReturnSenseBytes;

using satwire::ataReturnSense;
using satwire::descriptorSense;

} // namespace simulated
