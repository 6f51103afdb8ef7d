// The board's MD5 routine for whole buffers.
#pragma once

#include "ruda/port/types.h"

void md5_digest(u8 out[16], const void* data, u32 length);
