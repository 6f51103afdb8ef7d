// The least skin the views need until the UI skin lands: a dimmer colour (0x66000000 unless
// set) and a white, opaque application background.
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/nq_skin.h"

namespace {
constexpr uint32_t kDefaultDimmer = 0x66000000;
uint32_t g_dimmer = kDefaultDimmer;
NqUISkin* g_skin;
} // namespace

NqUISkin* NqUISkin::GetCurrent() {
    if (!g_skin) g_skin = new NqUISkin; // one for the process, like the built-in skin
    return g_skin;
}

uint32_t NqUISkin::getColor(int32_t index) const {
    return index == kDimmer_Color ? g_dimmer : 0xFF000000;
}

uint32_t NqUISkin::getBGFlags(int32_t) const {
    return kOpaque_BGFlag;
}

bool NqUISkin::drawBackground(int32_t, NqCanvas* canvas, const NqRect& r) const {
    canvas->drawRect(r, 0xFFFFFFFF);
    return true;
}

void nq_skin_standin_set_color(int32_t index, uint32_t argb) {
    if (index == NqUISkin::kDimmer_Color) g_dimmer = argb;
}

void nq_skin_standin_reset() {
    g_dimmer = kDefaultDimmer;
    if (g_skin) g_skin->Release();
    g_skin = nullptr;
}
