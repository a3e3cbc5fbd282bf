// InternetGetConnectedState, answered by the back end.
#include "platform/DriveBackend.h"

BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
    bool connected = platform::backend().internetConnected();
    if (flags)
        *flags = connected ? INTERNET_CONNECTION_LAN : 0;
    return connected ? TRUE : FALSE;
}
