// The justify layout over views whose alignment codes, offsets, sizes, visibility and nesting
// come from the input: each record of 9 bytes makes one view (a depth step, flags, the
// properties present and their values). After the layout every size is at least 0 and every
// place inside the 16-bit pixel range; the heap must stay sound.
#include <cstdint>
#include <cstring>

#include "browser/apps/common/NqJustifyLayout.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqView.h"
#include "ruda/port/types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

constexpr int32_t kMaxDepth = 8;
constexpr int64_t kLow = -8191LL * 65536, kHigh = 8191LL * 65536;

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_events(nq_fuzz::kSystemEvents);
    new NqEventQ(1);
}

const char* const kNames[6] = {"h-align", "v-align", "left", "right", "top", "bottom"};

// Codes near the table's (some with the proportional bit), offsets of any 16-bit value.
int32_t property_value(int32_t which, uint8_t a, uint8_t b) {
    if (which < 2) return a;
    return int16_t(uint16_t(a << 8 | b));
}

void check(NqView* v) {
    for (NqView* c = v->firstChild(); c; c = c->nextSibling()) {
        if (c->getWidth() < 0 || c->getHeight() < 0) __builtin_trap();
        if (c->getX() < kLow || c->getX() > kHigh || c->getY() < kLow || c->getY() > kHigh)
            __builtin_trap();
        if (int64_t(c->getX()) + c->getWidth() > kHigh || int64_t(c->getY()) + c->getHeight() > kHigh)
            __builtin_trap();
        check(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    NqSetCurrAppCtx(1);
    NqView* root = new NqView(NqView::kVisible_Flag);
    root->setSizePixels(176, 208);
    NqView* stack[kMaxDepth + 1] = {root};
    int32_t depth = 0;
    for (size_t i = 0; i + 9 <= size && i < 9 * 64; i += 9) {
        const uint8_t* r = data + i;
        // Bits 0-1 of the first byte: up one level, stay, or down into the last view.
        int32_t step = r[0] & 3;
        if (step == 0 && depth > 0) depth--;
        if (step == 2 && depth < kMaxDepth && stack[depth]->lastChild()) {
            stack[depth + 1] = stack[depth]->lastChild();
            depth++;
        }
        NqView* v = new NqView((r[0] & 4) ? 0 : NqView::kVisible_Flag);
        v->setBoundsPixels(int8_t(r[1]), int8_t(r[2]), r[3] & 0x7F, r[4] & 0x7F);
        uint8_t present = r[5];
        for (int32_t p = 0; p < 6; p++)
            if (present & (1 << p))
                v->SetProperty(kNames[p], property_value(p, r[6 + p % 3], r[7 + p % 2]));
        stack[depth]->adoptChild(v, -1);
    }
    NqJustifyLayout::LayoutChildren(root);
    check(root);
    root->Release();
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
