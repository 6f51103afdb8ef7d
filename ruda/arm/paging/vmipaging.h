// Demand paging of the image's compressed second code region: a fixed set of page frames holds
// the region's pages, which a pager thread inflates on demand from a compressed copy in flash.
#pragma once

#include <zlib.h>

#include "ruda/port/types.h"

// The decompression stream and the byte range the reader fetches for the next page.
struct CzStream {
    z_stream zs;
    u32 status;
    u32 start_offset, end_offset;
    u32 page_size;
    void (*reader)(CzStream* stream);
};

// Frame states.
enum : u16 { kFrameFree, kFrameAged, kFrameLoading, kFrameInvalid, kFrameActive, kFrameLent };

struct PageFrame {
    u16 last_use, aged_at, state, page;
    u32 dir_word;
};

struct VmiCounters {
    u32 free_frames, aged_frames, active_frames;
    u32 faults, hard_faults, evictions, soft_faults;
};

// Whether the image pages its code: the pager is linked into the system image; the updater and
// the loader link its placeholders (images/kernel/vmipaging_dummy.cpp) in its place.
extern const bool vmip_linked;
// A fault on an instruction fetch (the prefetch abort): 0 when resolved, -1 to report a crash.
// The system image classifies it as it does a data fault (paged code among it); the placeholders
// stop the system, since nothing there is paged.
s32 vmip_code_fault(u32 address, u32 pc);

// Boot argument: RAM address of the compressed-page directory, or -1 when not backed by flash.
extern u32 vmiFlashDirAddress;
extern u8 PagingCapable;

u32 vmiPagingInit1();
void vmiPagingInit2();
void vmiPagingInit3();
s32 handle_ipagefault(u32 address, u32 pc);
void evictPage(u32 state, u32 frame);
u32 vmip_borrowMemory(u32 bytes);
u32 vmip_returnMemory();
// Called by the page map for addresses in the frame area; false for any other address.
bool vmip_frame_release(u32 pa);
// True when the address lies in the paged region and paging runs.
bool vmip_in_region(u32 address);

// Inspection for tests and tools.
const VmiCounters& vmip_counters();
u32 vmip_frame_count();
u32 vmip_region_pages();
const PageFrame* vmip_frame(u32 index);

// Inflates the page whose stream the reader left in stream->zs (next_in, avail_in) into
// page_size bytes at destination. 0 when the stream fills the whole page and ends, checksum
// included, exactly at the end of its input; kCzResetFailed; or the failing inflate result (a
// stream cut short, or input that holds more than the page's own stream, is Z_DATA_ERROR).
constexpr int kCzResetFailed = 1000;
int cz_inflate_page(CzStream* stream, u32 destination);

// The flash readers of compressed pages are the board's (ruda/port/board/page_reader.h).
constexpr u32 kCzNandOffset = 0xC0000u; // the kernel volume (DOC_PART_START[1])
constexpr u32 kCzNorOffset = 0x40000u;
