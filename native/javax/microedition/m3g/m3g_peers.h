// The parts of the 3D natives that need no virtual machine: the compaction of the peer table
// and the copy of ARGB pixels into an image's planes.
#pragma once

#include "kits/m3g/m3g_engine.h"

// The peer table as the compaction sees it: count entries, each naming an engine object (or
// none); the table's owner reads and moves its entries.
struct M3gPeerTable {
    void* owner;
    u32 (*handle_at)(void* owner, u32 index);    // the entry's engine handle, 0 for none
    void (*move)(void* owner, u32 from, u32 to); // entry to := entry from
    void (*clear)(void* owner, u32 index);
};

// Walks entries 0..count-1: an entry whose engine object only its Java peer still holds (one
// reference) is replaced by the last entry in use, which is cleared, and the same place is
// looked at again. Returns the new count.
u32 m3g_compactPeers(const M3gPeerTable& table, u32 count);

// Copies height rows of width ARGB pixels (one int each, rows after each other) into the image
// at (x, y) by its format; with alpha_from_luminance, an ALPHA image takes the pixels'
// luminance as alpha. False (nothing written) when the rectangle leaves the image or needs
// more pixels than available.
bool m3g_copyArgb(M3gImage2D* image, const u32* pixels, u32 available, s32 x, s32 y, s32 width,
                  s32 height, bool alpha_from_luminance);
