// Services of the virtual machine that the natives call and that the VM's own issues build
// (threads, the collector, the class interface); until they land, native/vm_standin.cpp stands in
// for them under these names.
#pragma once

#include "jvm/runtime/execenv.h"
#include "jvm/runtime/objhandle.h"
#include "ruda/arm/mon.h"

// The class of the method depth frames above the innermost Java frame (frames without a method
// and reflective invocations not counted); null when the stack is shorter.
ObjHandle* vm_getCallerClass(ExecEnv* env, s32 depth);

// A garbage collection when at least 10 seconds passed since the previous request and the
// kernel's memory manager finds one worthwhile.
void vm_requestGarbageCollection();
// Does nothing.
void vm_ignoreTraceRequest(u32 flag);

// Sleeps the running thread (0 yields; 365 days or more until interrupted); an interrupted sleep
// clears the interrupted flag and raises InterruptedException "operation interrupted".
void vm_sleepMillis(s64 milliseconds);
// Starts the Java thread at the kernel priority: 0 when started, 1 on failure.
u32 vm_startThread(ObjHandle* thread, s32 kernel_priority);
// Makes the throwable the live target's pending exception and interrupts its kernel thread
// (inside vm_threadQueueMonitor): 1 when the thread was alive.
u32 vm_stopThread(ObjHandle* thread, ObjHandle* throwable);
// The recursive monitor that serialises thread-state changes.
extern Monitor vm_threadQueueMonitor;

// The references the collector cleared, linked through their third instance word (the last one
// links to itself); 0 when none.
extern u32 vm_pendingReferences;

// A multi-dimensional array of the array class whose first count dimensions (sizes, none
// negative) are all allocated; null with an exception pending.
ObjHandle* vm_newMultiArrayOfClass(u32 count, ObjHandle* array_class, const s32* sizes);
