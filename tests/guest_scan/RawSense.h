// What the guest's kernel itself answers to ATA PASS-THROUGH(16) through
// SG_IO, past the back end: the SCSI status, host and driver status,
// residual count, duration and sense bytes of a command that completed with
// CK_COND, of commands the drive aborted and of one that timed out. Written
// as a table, so that the sense a kernel gives can be seen beside what the
// back end made of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rawsense {

// The serial in IDENTIFY data (words 10-19), without its padding.
std::string serialOf(const std::vector<uint8_t>& identify);

// The /dev node of the disk whose IDENTIFY serial is `serial` (trimmed), or
// empty.
std::string nodeOfSerial(const std::string& serial);

// Sends the commands that come back at once (CHECK POWER MODE with CK_COND,
// an unknown SMART feature, READ SECTORS EXT past the last sector) to the
// node and appends one line each to `table`. False when the node does not
// open.
bool measureAnswers(const std::string& node, const std::string& table);

// Sends READ SECTORS of 8 sectors with a time-out of one second to a disk
// slower than that and appends its line. The kernel resets the link after
// it, so it follows the commands above (the back end's own timed-out read of
// the same disk comes before them all).
bool measureTimeOut(const std::string& node, const std::string& table);

} // namespace rawsense
