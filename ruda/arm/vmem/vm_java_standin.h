// Provisional words of the Java side of the fault handler (see vm_java_standin.cpp): the classes
// posted for a fault in a Java stack's guard pages, until the virtual machine's class table
// exists.
#pragma once

#include "ruda/port/types.h"

extern u32 vm_standin_class_stack_overflow; // java/lang/StackOverflowError
extern u32 vm_standin_class_thread_death;   // java/lang/ThreadDeath
