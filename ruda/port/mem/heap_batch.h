// The collector's way of giving storage back to the kernel heap: many blocks under one lock.
#pragma once

#include "ruda/port/errors/errors.h"

// Frees n blocks of emalloc_fromgc under one lock; blocks that lie next to each other in the
// heap (in either order in the list) go back as one chunk. A pointer that is no live block is
// reported and left alone, as efree does.
void efree_fromgc_blocks(void* const* blocks, u32 n);
