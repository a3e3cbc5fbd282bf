// The ATA Information VPD page (89h) that libata answers for its disks and
// the kernel offers in sysfs (device/vpd_pg89): the drive's IDENTIFY DEVICE
// data, read without a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace linuxdrives {

// The model number of the IDENTIFY data in the page (words 27-46, the two
// bytes of each word swapped), without the blanks around it; nullopt when
// the page is short, is another page, holds no IDENTIFY DEVICE data or
// carries an empty model.
std::optional<std::string> modelOfAtaInformationPage(const uint8_t* page, size_t bytes);

} // namespace linuxdrives
