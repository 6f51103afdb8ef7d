// Progressive layout of the base card: the first pass stops at a block boundary once a region
// fills the view, the list is painted, and every engine event 100 lays out the next region, so
// keys are served between regions. At most 20 regions; the last takes the rest of the page.
#pragma once

#include <cstdint>

#include "browser/engine/fugu/layout.h"

constexpr int32_t kMaxRegions = 20;
constexpr uint16_t kEventContinueLayout = 100;

// One region (24 bytes).
struct ProgressiveRegion {
    uint8_t flags; // bit 0 pending, bit 3 laid out
    uint8_t startKind;
    int16_t parent; // -1: the open elements at its start are kept whole in `context`
    uint16_t firstItem, itemCount;
    int16_t top, height;
    int32_t start;    // descriptor of the region's first element
    uint32_t context; // handle: the snapshots of the elements open at its start, outermost first
    uint16_t contextCount;
    uint16_t unused;
};
static_assert(sizeof(ProgressiveRegion) == 24);

// The region header of a progressive list (in DrawList::regions).
struct ProgressiveHeader {
    uint8_t flags; // bit 0 regions pending, bit 1 waiting, bit 2 the region of this pass ended
    uint8_t capacity, count, current;
    uint32_t savedState; // handle: the LayoutState at the pending region's start
    uint32_t regionBlock; // handle: kMaxRegions records
    uint32_t doc;         // handle: the document record the regions read
    uint32_t savedCard;   // the saved card state referenced while regions are pending
};

// Creates the region block with the first region (mode 0 lists only). The list keeps a copy of
// the document record; the compiled bytes it reads stay the caller's and must outlive the
// pending regions (the card window keeps its page while its list lives).
void ProgressiveBegin(DrawList* list, LayoutState* state, LayoutNode* node);
// The first pass: lays out the first region (posting event 100 when more follow).
int32_t ProgressiveFirstRegion(DrawList* list, LayoutState* state, LayoutNode* node);
// Before a node of the walk: nonzero when the current region ends before it.
int32_t ProgressiveCheckBreak(DrawList* list, LayoutState* state, LayoutNode* node);
// Lays out the next pending region: bit 0 a region was laid out, bit 2 the page grew, bit 1 the
// focusable items changed; *curY (may be null) receives the height added.
int32_t ProgressiveLayout(DrawList* list, int16_t* curY);
// Ends progressive rendering (report 1: engine event 115 code 8965, once per list).
void ProgressiveStop(DrawList* list, uint32_t window, int32_t report);
int32_t ProgressiveDone(const DrawList* list); // nonzero when no region is pending
void ProgressiveRelease(DrawList* list);        // the region block and what it references

// A listener told of every region laid out (index, top, bottom) and of every engine event the
// layout posts (type, code); either may be null.
using LayoutRegionListener = void (*)(int32_t index, int32_t top, int32_t bottom);
using LayoutEventListener = void (*)(uint16_t type, uint32_t code);
void LayoutSetRegionListener(LayoutRegionListener listener);
void LayoutSetEventListener(LayoutEventListener listener);
// Posts an engine event (when the engine runs) and tells the listener.
void LayoutPostEvent(uint16_t type, uint32_t code);
