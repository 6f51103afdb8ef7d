// What the style module asks of show control (the shown page's sheets, base and context), the
// card display (the relayout of the card showing a context) and the layout engine.
#pragma once

#include <cstdint>

#include "browser/engine/browser/show/show.h"
#include "browser/engine/wm/wm.h"

// The layout engine: the element an open element's snapshot (an item of the layout's ancestor
// list) stands for.
int32_t LayoutSnapshotElement(uint32_t snapshot);
