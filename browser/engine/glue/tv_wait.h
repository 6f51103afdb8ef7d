// The wait dialog shown while the engine waits for the network: a progress dialog of the
// toolkit made once per wait period, labelled with the reason's text ("Sending", "Receiving",
// "Connecting", "Working", "Back") or a message given for it. Without the browser application
// the calls are ignored and the reason becomes -2.
#pragma once

#include <cstdint>

enum : int32_t { kDevWaitNone = -1, kDevWaitMin = -1, kDevWaitMax = 5, kDevWaitNoPeriod = -2 };

void TVWaitBegin(int32_t reason);
void TVWaitChangeReason(int32_t reason);
// During a wait period: the reason and a copy of the text kept, and shown when the dialog exists.
void TVWaitSetMessage(int32_t reason, const char* text);
// The text when given, else the reason's text (none for -1).
void TVWaitShow(int32_t reason, const char* text);
void TVWaitEnd();
// The glue's wait tick: nothing in this build.
void TVWaitTick();

// The text of a reason (0-5), "" for others.
const char* TVWaitReasonText(int32_t reason);
// The wait period's state: running, the current reason, the dialog's label ("" without one).
int32_t TVWaitInPeriod();
int32_t TVWaitCurrentReason();
const char* TVWaitShownText();
