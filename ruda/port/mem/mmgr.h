// The Java-process memory manager: whether an allocation should first collect the Java heap,
// whether the kernel may take more pages, whether a Java process may start, and the memory
// state after each collection.
#pragma once

#include "ruda/port/types.h"

enum MemoryState : u32 { MEM_NORMAL = 0, MEM_LOW = 1, MEM_CRITICAL = 2 };

s32 mmgr_free_memory();
void mmgr_note_thread_end();
void mmgr_note_exception();
void mmgr_note_pressure();
u32 mmgr_gc_worthwhile();
u32 mmgr_may_expand(u32 bytes);
u32 mmgr_gc_advice(u32 bytes);
u32 mmgr_after_gc();
u32 mmgr_can_start_jproc();
u32 mmgr_state();

// The memory-manager request event to the Java side (code 1 ask, 2 force background
// applications to exit); set by the input-event queue when it exists.
extern void (*mmgr_request_hook)(u32 code);
// State reset for a fresh start.
void mmgr_reset();
