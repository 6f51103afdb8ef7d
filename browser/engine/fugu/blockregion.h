// Block regions: a laid-out base card divided into regions, one per block element (p, div,
// form, body or card, ul, ol, table, tr, td, center; never span or another inline element),
// each starting at the first drawable laid out in it. When the same card of the same document
// is laid out again because a picture or style arrived, a block whose previous drawables are
// all still there is not laid out again: its drawables move into the new list in their order,
// shifted by (current y - previous y). A block that holds a picture still loading, a form
// control, an object, a marquee or a named target, or one that did not exist before, is laid
// out afresh. Lists with flag 0x4000 (every list but the base card's) get none of this.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/drawlist.h"

struct LayoutState;
struct LayoutNode;

constexpr int32_t kBlockRegionStep = 20; // the region array grows by this many records

// One region (24 bytes).
struct BlockRegion {
    uint16_t flags;         // bit 0 set for every region
    uint16_t drawableIndex; // its first drawable
    uint16_t drawables;     // the drawables laid out in it, its inner regions' included
    uint16_t count;         // region records of its subtree, itself included
    uint16_t zero;
    int16_t parent; // the enclosing region, -1 for the first
    int16_t y;      // where it starts
    int16_t height;
    uint32_t element; // the block element's descriptor
    uint8_t kind;
    uint8_t pad[3];
};
static_assert(sizeof(BlockRegion) == 24);

// Called by LayoutDocument before the list is cleared: with `reuse` and regions of the same
// document and card (root element) at the same width, the list's drawables and regions are
// taken out of it as the previous layout (*kept), else *kept is empty. BlockRegionsAttach
// hands them to the cleared list for its new layout.
void BlockRegionsDetach(DrawList* list, uint32_t documentKey, uint32_t root, int32_t reuse,
                        BlockRegions* kept);
void BlockRegionsAttach(DrawList* list, const BlockRegions* kept, uint32_t documentKey);
// Opens region 0 for the document element.
void BlockRegionsStart(DrawList* list, LayoutState* state, const LayoutNode* element);
// Before a block element is laid out: true when its previous drawables were reused (the walk
// skips the element); otherwise a fresh region is opened for it.
bool BlockRegionReuse(DrawList* list, LayoutState* state, const LayoutNode* element);
// When a block element closes: its region's height and drawables are recorded.
void BlockRegionEnd(DrawList* list, LayoutState* state, const LayoutNode* element);
// Ends a relayout's reuse: the previous drawables not reused are freed; the listener is told.
void BlockRegionsFinish(DrawList* list);
// Releases the regions and any previous layout kept (the list is cleared).
void BlockRegionsRelease(DrawList* list);
// The region a drawable lies in (the innermost), -1 none: focus movement asks it.
int32_t BlockRegionOf(DrawList* list, int32_t index);

// A listener told after each layout with reuse: the blocks reused and laid out afresh.
using BlockRegionListener = void (*)(int32_t reused, int32_t fresh);
void BlockRegionsSetListener(BlockRegionListener listener);
