#include "ruda/omap/3.2/cz/cz_reader.h"

#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/flcustom/mdoc.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/print/print.h"

namespace {
constexpr u32 kBufferSize = 0x1800;
u8 cz_buffer[kBufferSize] __attribute__((aligned(4)));
} // namespace

void cz_nand_read_page(CzStream* s) {
    u32 first = (s->start_offset + kCzNandOffset) & ~(kMdocPage - 1);
    u32 end = s->end_offset + kCzNandOffset;
    // A range that runs backwards or does not fit the buffer cannot be a page of this image.
    if (s->end_offset < s->start_offset || end - first > kBufferSize)
        panic(__FILE__, __LINE__, "Unable to read compressed page at offset 0x%04ulx",
              s->start_offset);
    for (u32 a = first, i = 0; a < end; a += kMdocPage, i += kMdocPage)
        if (nand_read_page(a, cz_buffer + i) != 0)
            panic(__FILE__, __LINE__, "NAND read returned unhandleable error");
    u32 skip = s->start_offset % kMdocPage;
    s->zs.next_in = cz_buffer + skip;
    s->zs.avail_in = s->end_offset - s->start_offset;
    s->status = 0;
}

void cz_nor_read_page(CzStream* s) {
    u32 length = s->end_offset - s->start_offset;
    // A range that runs backwards or does not fit the buffer is as unreadable as a failed read.
    if (s->end_offset < s->start_offset || length > kBufferSize ||
        flash_read_linear(s->start_offset + kCzNorOffset, cz_buffer, length) != 0) {
        kprintf("Unable to read compressed page in from NOR kernel\n");
        panic(__FILE__, __LINE__, "unrecoverable error in NOR flash read from paging system\n");
    }
    s->zs.next_in = cz_buffer;
    s->zs.avail_in = length;
    s->status = 0;
}
