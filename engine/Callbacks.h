// The two plain callbacks the engine stores at construction. Both receive the
// owner given to the constructor first.
#pragma once

// (owner, EngineStatus code, value); called synchronously in the sender's
// thread: the worker for its steps, the GUI thread for a refusing request.
using StatusCallback = void (*)(void* owner, int code, int value);

// (owner, drive index); stored and never called.
using DriveInfoCallback = void (*)(void* owner, int driveIndex);
