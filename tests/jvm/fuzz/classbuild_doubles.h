// The small services around the class builder that its fuzz targets link instead of the VM's: a
// class object from the heap, a table that takes every class, String constants marked resolved,
// exceptions as a pending flag, locks that do nothing (one thread) and a panic that traps.
#pragma once

#include "jvm/runtime/objhandle.h"

// The class object of the last definition (garbage when it failed).
extern ObjHandle* last_block;
