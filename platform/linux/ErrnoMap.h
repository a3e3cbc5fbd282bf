// The Windows error codes the drive code logs, for the errno values of the
// calls behind them.
#pragma once

#include "platform/win32.h"

namespace linuxdrives {

// An errno of open(2) or ioctl(2) as the Windows call would report the same
// failure: refused (no such request, no rights), gone, timed out, or a plain
// device error.
DWORD windowsErrorOfErrno(int errnoValue);

// An errno of opening a device file: a node that is not there reads as a
// path that does not exist, as CreateFile reports it.
DWORD windowsErrorOfOpen(int errnoValue);

} // namespace linuxdrives
