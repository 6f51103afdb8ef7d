// The network timer: one-shot timers of the network layer whose callbacks run on the framework
// thread. Each is a timer event (type 22) to the one sink gNetTimer, which NetTimerInit makes
// (the first step of NetStart) and NetTimerStop deletes.
#pragma once

#include <cstdint>

class NqEventSink;

using NetTimerProc = void (*)(void* data);

extern NqEventSink* gNetTimer;

void NetTimerInit();
void NetTimerStop();
// The timer's handle; 0 when no timer was set (no callback, or the network timer is not
// running). May be called from any thread.
uint32_t NetTimerStart(int32_t milliseconds, NetTimerProc callback, void* data);
// The callback of the handle then never runs; an unknown handle (0, or a timer that fired) is
// ignored.
void NetTimerCancel(uint32_t handle);
// Milliseconds before the timer fires; 0 for none.
uint32_t NetTimerRemaining(uint32_t handle);
// Timers waiting now.
int32_t NetTimerCount();
