// zlib streams whose internal state comes from the kernel heap (never a garbage collection).
#pragma once

#include <zlib.h>

void zlib_heap_attach(z_stream* stream);
