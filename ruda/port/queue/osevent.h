// The OS event queue: short text records ("uart OSAdd 2") that drivers post without blocking and
// that the Java side reads.
#pragma once

#include "ruda/port/types.h"

constexpr u32 OS_EVENT_RECORD = 128;
constexpr u32 OS_EVENT_TEXT = 120;
constexpr u32 OS_EVENT_MAX = 32;

void osEventInit();
void osEventPost(const char* kind, const char* event, int number);
int osEventNext(char* buffer, int size); // characters copied; 0 when interrupted
void osEventWait(const char* prefix);
void osEventWaitRemove(const char* prefix);

// Events dropped because all records were in use.
u32 osEventDropped();
