// Step control: JDWP single steps (a SINGLE_STEP request with a Step modifier) carried out with
// the VM's per-instruction steps of the thread and the agent's internal FRAME_POP,
// EXCEPTION_CATCH and METHOD_ENTRY handlers, which skip called methods without stepping through
// them. Step state changes under the handler lock.
#pragma once

#include "jvm/jdwp/jvmdi.h"

struct HandlerNode;
struct ThreadNode;

void stepControl_initialize();
// Starts the step of the request on the thread; 0, INVALID_THREAD (10) for a thread thread
// control does not know, OUT_OF_MEMORY (110) when an internal handler cannot be installed.
u32 stepControl_beginStep(JRef thread, s32 size, s32 depth, HandlerNode* request);
// Ends the thread's step (its request goes).
void stepControl_endStep(JRef thread);
// The Step filter's test: the step of the event's thread ends at this event.
bool stepControl_handleStep(ExecEnv* env, JvmdiEvent* event, HandlerNode* request);
// Starts the thread's pending step again from where the thread stands.
void stepControl_reset(JRef thread);
// Frees what the node's step state holds of its own (its line table); the node is going.
void stepControl_clear(ThreadNode* node);
