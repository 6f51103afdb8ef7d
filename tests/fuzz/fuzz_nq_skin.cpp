// Skin documents from any bytes: the first byte chooses how many of three small pictures (a
// 24-bit, a 32-bit and a 1x1 picture) the skin gets, the rest is the document's text. A skin
// that parses has every part of every state and every frame drawn into a 565 canvas, and its
// backgrounds and fonts asked for. The heap must stay sound.
#include <cstdint>
#include <cstring>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/view/skin/nq_image.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

uint16_t gPixels[48 * 40];
NqImage* gImages[3];

// A BMP picture of the given size and depth filled with one colour.
NqImage* picture(int32_t w, int32_t h, int32_t bits) {
    static uint8_t bytes[54 + 4 * 16 * 16];
    uint32_t row = ((uint32_t(w) * bits + 31) / 32) * 4;
    uint32_t size = 54 + row * uint32_t(h);
    memset(bytes, 0, sizeof bytes);
    auto put32 = [](uint8_t* p, uint32_t v) {
        for (int i = 0; i < 4; i++)
            p[i] = uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes + 2, size);
    put32(bytes + 10, 54);
    put32(bytes + 14, 40);
    put32(bytes + 18, uint32_t(w));
    put32(bytes + 22, uint32_t(h));
    bytes[26] = 1;
    bytes[28] = uint8_t(bits);
    for (uint32_t i = 54; i < size; i++)
        bytes[i] = uint8_t(i * 37);
    return NqImage::CreateFromBytes(bytes, int32_t(size));
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqImageService_Start(); // the pictures decode through the registry
    gImages[0] = picture(16, 16, 24);
    gImages[1] = picture(8, 12, 32);
    gImages[2] = picture(1, 1, 24);
    if (!gImages[0] || !gImages[1] || !gImages[2]) __builtin_trap();
}

void exercise(NqUISkin* skin) {
    hsGBitmap bitmap(hsGBitmap::kConfig565);
    bitmap.SetConfigAndSize(hsGBitmap::kConfig565, 48, 40);
    bitmap.SetPixels(gPixels);
    NqCanvas canvas;
    canvas.setBitmap(&bitmap);
    NqRect r;
    r.set(2 << 16, 3 << 16, 40 << 16, 30 << 16);
    NQ_TRY(frame) {
        for (int32_t dp = 0; dp < NqUISkin::kDrawParts_Count; dp++)
            for (int32_t s = 0; s < skin->part(dp).fStates; s++) {
                skin->drawPart(&canvas, r, dp, s);
                skin->drawPartAt(&canvas, 1 << 16, 1 << 16, dp, s);
            }
        for (int32_t intent = 0; intent < 6; intent++)
            skin->drawDialogFrame(&canvas, r, intent);
        NqRect thin;
        thin.set(0, 0, 44 << 16, 3 << 16);
        skin->drawFrame(&canvas, thin, NqUISkin::kBalloonFrame_Part, 1, 0xFF00FF00, 1 << 16);
        for (int32_t t = 0; t < NqUISkin::kCountBGTypes; t++) {
            skin->drawBackground(t, &canvas, r);
            skin->getBGFlags(t);
        }
        for (int32_t t = 0; t < NqUISkin::kFontTypeCount; t++)
            skin->getFont(t, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    NQ_CATCH(frame) {
        (void)frame;
    }
    NQ_END_TRY
    canvas.setBitmap(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    int32_t count = data[0] % 4;
    {
        NqRODom dom(reinterpret_cast<const char*>(data + 1), int32_t(size - 1), nullptr, true);
        if (dom.valid()) {
            NqUISkin* skin = NqUISkin::Parse(&dom, gImages, count, nullptr);
            if (skin) {
                exercise(skin);
                skin->Release();
            }
        }
    }
    while (NqEvent_DispatchOne()) {
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
