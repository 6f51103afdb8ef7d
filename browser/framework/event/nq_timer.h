// The framework timers: events posted after a delay in milliseconds, kept in due order and
// sharing the one device timer (its expiry comes back as legacy event 25). Due times compare by
// signed difference, so timers set across the 32-bit millisecond wrap keep their order.
#pragma once

#include <cstdint>

class NqEvent;

void NqTimer_Start();
void NqTimer_Stop();
bool NqTimer_Active();
// The timer id (from 1); 0 when timers are inactive (the event is deleted) or the delay is not
// positive (the event is posted at once).
uint32_t NqTimer_Add(int32_t delay, NqEvent* event);
// Posts every event that is due; true when one was.
bool NqTimer_FireDue();
// Deletes a pending timer's event without a post result.
bool NqTimer_Cancel(uint32_t id);
// Milliseconds until a pending timer is due (what is due fires first); 0 for no such timer.
uint32_t NqTimer_Remaining(uint32_t id);
int32_t NqTimer_Count();
// Milliseconds until the first pending timer is due (0 when one is due now) in *ms; false when
// none is pending.
bool NqTimer_NextDue(uint32_t* ms);

// The millisecond clock the timers read (nq_timeutil_GetMilliseconds unless a test sets one;
// nil restores it).
using NqTimerClock = uint32_t (*)();
// The timers' clock now (milliseconds).
uint32_t NqTimer_Now();
void NqTimer_SetClock(NqTimerClock clock);
