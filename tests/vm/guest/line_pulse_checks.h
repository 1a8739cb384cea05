#pragma once

#include "core/backends/direct_io_backend.h"

namespace kv::vm {

// Output 1 on a fresh instrument of the backend ("driver" or "direct") on COM2, one user action
// per step: start-up, the levels, a train, "Стоп", another train, continuous output with a
// pattern on DTR and RTS played meanwhile, "Стоп", bursts, "Стоп". Each step reports the DTR
// and RTS levels the user had before it and then asked for, in order ("asked"), so that the
// host can hold every write of the modem control register against them. Then where the glitch
// marks of status reads on that instrument come from. Needs a QCoreApplication.
void checkNoUnaskedLineChanges(const char* backend, const DirectIoAccess& access);

}  // namespace kv::vm
