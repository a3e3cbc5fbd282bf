// One file of a drive folder, read whole: a file that is not there is told
// from one that is there and cannot be used (a link that leads nowhere, a
// FIFO, a folder, a device), and nothing is opened in a way that can block.
#pragma once

#include <cstdint>
#include <string>

namespace simulated {

enum class FolderFile {
    Read,    // bytes hold the whole file
    Absent,  // nothing by that name
    Refused, // something by that name that cannot be used; reason says why
};

FolderFile readFolderFile(const std::string& path, uintmax_t maxBytes, std::string& bytes,
                          std::string& reason);

} // namespace simulated
