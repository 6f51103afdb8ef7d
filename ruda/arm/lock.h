// Lock words: 0 when free, the owning thread when taken, 1 when contended.
#pragma once

#include "ruda/port/types.h"

using LockWord = u32;

void lock_acquire(volatile LockWord* word);
void lock_release(volatile LockWord* word);
