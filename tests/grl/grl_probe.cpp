// grl_probe: prints what the library computes for tables of inputs, one result per line, for
// the independent per-pixel model of model_test.py: every converter of the matrix on a table of
// colours, blends through the 16- and 32-bit renderers, and YUV conversions.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

int kprintf(const char*, ...) {
    return 0;
}
int stdio_printf(const char*, ...) {
    return 0;
}

namespace {

const u32 kColours[] = {0x00000000, 0xFFFFFFFF, 0x80FF8040, 0x12345678, 0xFEDCBA98, 0x0000FFFF,
                        0xFFFF0000, 0x7F7F7F7F, 0x00F800F8, 0x000007E0, 0x0000F81F, 0xA5A5A5A5,
                        0x01010101, 0xFF00FF00, 0x00123456, 0x8000001F};
const u32 kLevels[] = {0, 1, 2, 3, 7, 8, 64, 127, 128, 129, 200, 254, 255};

template <typename T> T* cell(T value) {
    T* p = static_cast<T*>(emallocz(sizeof(T)));
    *p = value;
    return p;
}

GrlRef* ref(const void* p, u32 n) {
    GrlRef* r = static_cast<GrlRef*>(emallocz(sizeof(GrlRef)));
    r->data = ptr_word(p);
    r->meta = n << 5;
    return r;
}

// One pixel d drawn over by the ARGB source pixel s at renderer alpha a, through kind K.
struct One {
    Fbr* r;
    GrlImage* im;
    u32* src;
    void* dst;
};

One one(bool wide) {
    static s16 region[11] = {11, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    One o;
    o.r = static_cast<Fbr*>(emallocz(sizeof(Fbr)));
    o.dst = emallocz(4);
    o.r->base = ptr_word(o.dst);
    o.r->stride = 1;
    o.r->clip = ptr_word(ref(region, 11));
    o.src = cell<u32>(0);
    o.im = static_cast<GrlImage*>(emallocz(sizeof(GrlImage)));
    o.im->width = o.im->height = o.im->scanline = 1;
    o.im->bounds = o.r->clip;
    o.im->pixels = ptr_word(ref(o.src, 1));
    o.im->format = 11;
    (void)wide;
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "--help") == 0) {
        printf("usage: grl_probe\n  Prints converter, blend and YUV results for the model test.\n");
        return 0;
    }
    for (u32 s = 0; s < 18; s++)
        for (u32 d = 0; d < 18; d++)
            for (u32 v : kColours)
                printf("convert %u %u %u %u\n", s, d, v, grl_convert_via_table(s, d, v));
    One a = one(false), b = one(true), c = one(true);
    for (u32 s : kColours)
        for (u32 d : kColours)
            for (u32 al : kLevels) {
                a.r->alpha = b.r->alpha = c.r->alpha = al;
                *a.src = *b.src = *c.src = s;
                *static_cast<u16*>(a.dst) = u16(d);
                *static_cast<u32*>(b.dst) = d;
                *static_cast<u32*>(c.dst) = d;
                fbr_16_blitS32Alpha_at(a.r, 0, 0, a.im, 0);
                fbr_32_blitS32Alpha_at(b.r, 0, 0, b.im, 0);
                fbr_32RGB_blitS32Alpha_at(c.r, 0, 0, c.im, 0);
                printf("alpha16 %u %u %u %u\n", s, d & 0xFFFF, al, u32(*static_cast<u16*>(a.dst)));
                printf("alpha32 %u %u %u %u\n", s, d, al, *static_cast<u32*>(b.dst));
                printf("alphaRGB %u %u %u %u\n", s, d, al, *static_cast<u32*>(c.dst));
            }
    for (u32 y = 0; y < 256; y += 5)
        for (u32 u = 0; u < 256; u += 15)
            for (u32 v = 0; v < 256; v += 15)
                printf("yuv %u %u %u %u\n", y, u, v, fbr_yuv_to_565(y, u, v));
    return 0;
}
