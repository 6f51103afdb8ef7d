// The network timer: one-shot timers whose callbacks run on the framework thread.
#pragma once

#include <cstdint>

using NetTimerProc = void (*)(void* data);
// A non-zero id; 0 when no timer could be set.
uint32_t NetTimerStart(int32_t milliseconds, NetTimerProc callback, void* data);
// The callback of the id then never runs; 0 is ignored.
void NetTimerCancel(uint32_t id);
