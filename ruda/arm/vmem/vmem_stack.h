// Thread stack slots: 64 KB each, handed out by the virtual-memory layer.
#pragma once

#include "ruda/port/types.h"

enum : u32 { STACK_KIND_KERNEL = 0, STACK_KIND_JAVA = 1 };

// A kernel-kind slot returns its segment base: the usable area is [base, base + 0xF000). Returns
// an ErrorCode when no slot is free.
u32 vmem_stack_alloc(u32 kind, u32 pages);
// mode 0 with sp 0: free the slot that holds `slot`. Returns 0 or an ErrorCode.
u32 vmem_stack_trim(u32 slot, u32 kind, u32 sp, u32 mode);
