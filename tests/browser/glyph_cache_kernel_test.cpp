// The glyph strikes' two locks between kernel threads: a thread holding the glyph lock that then
// needs the idle list (as an outline strike is found while an image is made) and a thread whose
// release finds the idle list full (and destroys the idle strikes) both finish.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/framework/agl/impulse/hsGGlyphCache.h"
#include "browser/framework/agl/impulse/hsGGlyphDescriptor.h"
#include "browser/framework/agl/impulse/hsGScalerContext.h"
#include "browser/framework/agl/utils/hsGMatrix.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "tests/agl/glyph_descriptor_fixture.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

Semaphore* g_go;
volatile u32 g_inside, g_imaged, g_released;
volatile int32_t g_idleSeen;
bool g_block;

// Glyphs 4 x 4 of coverage 0x80; with g_block set, making an image waits for g_go and then
// asks for the idle list, still under the glyph lock.
struct WaitingScaler : hsGScalerContext {
    explicit WaitingScaler(const hsGGlyphDescriptor* d) : hsGScalerContext(d) {
        fMaskType = kAlpha_MaskType;
    }
    void GenerateMetrics(hsGGlyph* g) override {
        g->fWidth = g->fHeight = g->fRowBytes = 4;
        g->fTop = -(4 << 16);
        g->fAdvanceX = 5 << 16;
    }
    void GenerateImage(const hsGGlyph&, uint8_t* dst) override {
        std::memset(dst, 0x80, 16);
        if (!g_block) return;
        g_inside = 1;
        sem_wait(g_go);
        g_idleSeen = hsGGlyphCache::IdleCount();
    }
    static hsGScalerContext* Make(const hsGGlyphDescriptor* d) { return new WaitingScaler(d); }
};

// A strike's descriptor: the text size tells strikes apart.
hsGGlyphDescriptor* descriptor(int32_t size) {
    hsGTextRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.fTextSize = size << 16;
    hsGMatrix m;
    m.Reset();
    std::memcpy(rec.fMatrix, m.fMat, sizeof rec.fMatrix);
    hsGScalerFactory factory = WaitingScaler::Make;
    return text_and_scaler_descriptor(rec, factory);
}

hsGGlyphCache* strike_of(int32_t size) {
    hsGGlyphDescriptor* d = descriptor(size);
    hsGGlyphCache* s = hsGGlyphCache::FindOrCreate(d);
    hsGGlyphDescriptor::Free(d);
    return s;
}

hsGGlyphCache* g_imaging;
hsGGlyphCache* g_releasing;

u32 make_image(u32) {
    if (g_imaging->GetGlyphImage('a')) g_imaging->UnlockImage();
    g_imaged = 1;
    return 0;
}

u32 release_strike(u32) {
    g_releasing->Release();
    g_released = 1;
    return 0;
}

} // namespace

TEST(GlyphCacheOnKernel, AnImageMadeUnderTheGlyphLockAndAFullListsReleaseBothFinish) {
    RunResult r = run_kernel([] {
        boot();
        NqInitObject::InitToLevel(1001);
        NqExceptions_Init();
        NqMemoryManager_Init();
        g_go = sem_create();
        // The idle list full: 128 strikes nobody uses.
        for (int32_t i = 0; i < hsGGlyphCache::kMaxIdle; i++)
            strike_of(10 + i)->Release();
        KCHECK(hsGGlyphCache::IdleCount() == hsGGlyphCache::kMaxIdle);
        g_imaging = strike_of(500);
        g_releasing = strike_of(501);
        g_block = true;
        // The first thread makes an image and waits inside it, holding the glyph lock.
        KernelThread* imaging = spawn(make_image, 0, 11);
        thr_joinable(imaging);
        thr_yield();
        KCHECK(g_inside == 1);
        // The second releases a strike into the full list, which destroys the idle strikes
        // under the glyph lock: it waits for the first.
        KernelThread* releasing = spawn(release_strike, 0, 11);
        thr_joinable(releasing);
        thr_yield();
        KCHECK(g_released == 0);
        // The first goes on and reads the idle list under the glyph lock; then both end.
        sem_signal(g_go);
        for (int i = 0; i < 100 && !(g_imaged && g_released); i++)
            thr_yield();
        if (!(g_imaged && g_released)) {
            out("stuck: image made %u, strike released %u\n", unsigned(g_imaged),
                unsigned(g_released));
            return 1;
        }
        KCHECK(thr_join(imaging) == 0 && thr_join(releasing) == 0);
        KCHECK(g_idleSeen == hsGGlyphCache::kMaxIdle);
        // The full list was emptied before the released strike went to it.
        KCHECK(hsGGlyphCache::IdleCount() == 1);
        g_block = false;
        g_imaging->Release();
        KCHECK(hsGGlyphCache::IdleCount() == 2);
        hsGGlyphCache::PurgeIdle();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
