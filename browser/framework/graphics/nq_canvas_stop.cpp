// The canvas's stop hook: run by the life cycle before the memory manager ends.
#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/graphics/NqCanvas.h"

void nq_canvas_Stop() {
    hsGGlyphCache::Shutdown();
}
