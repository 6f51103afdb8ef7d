// A large read-only block in the paged region: with it the region has enough pages for more
// than 128 frames.
#include "tests/paging/paged_bulk.h"

__attribute__((section(".ip_rodata"), used, aligned(4096)))
const volatile u8 paged_bulk[kPagedBulkPages * 4096] = {};

u8 paged_bulk_byte(u32 page) {
    return paged_bulk[page * 4096 + 17];
}
