// The "justify-layout" view layout: each child is placed and sized from alignment codes and
// offsets held in its property dictionary ("h-align", "v-align", "left", "right", "top",
// "bottom"), against the parent or the previous visible sibling. Code 0x80 added to an axis's
// code makes that axis a proportion of the other ("right"/"bottom" percent, 100 without).
//
// Reference of an axis: 16-63 (bits 4-5 set) the previous visible sibling P (16: P's end to the
// parent's size; 17, 18: 0 to P's start; 19: P's start; 20: P's end; 18-20 vertical only);
// 64-127 with bits 4-5 clear the parent (0 to its size). Codes below 16 are reported.
// Placement by code: 16/17 and 34 r1+o1..r2+o2; 18-20 r1+o1 and a length of o2; 32, 70
// r1+o1..r1+o2; 33, 69 r2+o1..r2+o2; 64 o1..r2+o2; 65 r1+o1..half+o2; 66 half+o1..r2+o2; 67 a
// length o2 centred at half, moved by o1; 68 half+o1..half+o2 (half = (r2 - r1) / 2). An absent
// offset stands for the view's current position (o1) or size (o2); only given offsets move or
// size the view.
//
// Mark-up mistakes (zero codes, unknown codes, an end before its start, both axes proportional)
// are reported and the values still applied, within the toolkit's range of view geometry: no
// size goes below 0 and no edge of a child lands outside -8191..8191 pixels.
#pragma once

#include <cstdint>

#include "browser/framework/view/widget/NqViewLayout.h"

class NqJustifyLayout : public NqViewLayout {
  public:
    void doLayout(NqView* view) override;
    void inflate(const NqRODom* dom, const NqRODomNode* node) override;

    // Places one child after its previous visible sibling (nil for the first).
    static void LayoutChild(NqView* previous, NqView* view);
    // Places the visible children in order (those without a layout of their own recursively)
    // and answers the lowest child bottom (16.16), which also becomes the content height.
    static int32_t LayoutChildren(NqView* view);

    // The factory of "justify-layout", filed with the layout registry by the applications'
    // start (level 4000) and removed at their stop.
    static void RegisterFactory();
    static void UnregisterFactory();
    // Registers the factory unless "justify-layout" is made already (a host loop that starts
    // below the applications' level).
    static void RegisterFactoryOnce();
};
