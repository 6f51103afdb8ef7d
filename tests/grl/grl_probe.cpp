// grl_probe: prints what the library computes for tables of inputs, one result per line, for
// the independent per-pixel model of model_test.py: every converter of the matrix on a table of
// colours, blends through the 16- and 32-bit renderers, and YUV conversions; with "overlap",
// blits of a buffer onto itself in every direction and rotation through random clips.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "tools/grlscene/region_build.h"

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

// Each case: the kind, flags, position, source rectangle and clip boxes, then the buffer before
// and after the blit of its own pixels onto itself.
int overlap() {
    const s32 W = 16, H = 12;
    u32 seed = 12345;
    auto next = [&](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const char* kinds[] = {"32rgb", "32argb", "16"};
    for (u32 kind = 0; kind < 3; kind++)
        for (u32 flags = 0; flags < 8; flags++)
            for (s32 dy = -4; dy <= 4; dy += 4)
                for (s32 dx = -5; dx <= 5; dx += 5) {
                    bool wide = kind < 2;
                    void* buf = emallocz(W * H * 4);
                    for (s32 i = 0; i < W * H; i++) {
                        u32 v = next(0x10000) << 16 | next(0x10000);
                        if (wide)
                            static_cast<u32*>(buf)[i] = v;
                        else
                            static_cast<u16*>(buf)[i] = u16(v);
                    }
                    s32 sx0 = s32(next(6)), sy0 = s32(next(4));
                    s32 sx1 = sx0 + 4 + s32(next(W - sx0 - 3)),
                        sy1 = sy0 + 3 + s32(next(H - sy0 - 2));
                    // Rotated placements need the origin where the turned source lands inside.
                    s32 px = dx + ((flags & 1) ? W - 1 : 0), py = dy + ((flags & 2) ? H - 1 : 0);
                    std::vector<GrlBox> boxes;
                    u32 nb = 1 + next(4);
                    for (u32 b = 0; b < nb; b++) {
                        s32 x0 = s32(next(W - 1)), y0 = s32(next(H - 1));
                        boxes.push_back(
                            {x0, y0, x0 + 1 + s32(next(W - x0)), y0 + 1 + s32(next(H - y0))});
                    }
                    std::vector<s16> clip = region_from_boxes(boxes);
                    s16* clip_words = static_cast<s16*>(emallocz(u32(clip.size() * 2)));
                    memcpy(clip_words, clip.data(), clip.size() * 2);
                    std::vector<s16> src = {11,       0,        s16(sx0), s16(sy0),
                                            s16(sx1), s16(sy1), s16(sy0), s16(sy1),
                                            1,        s16(sx0), s16(sx1)};
                    s16* src_words = static_cast<s16*>(emallocz(22));
                    memcpy(src_words, src.data(), 22);
                    Fbr* r = static_cast<Fbr*>(emallocz(sizeof(Fbr)));
                    r->base = ptr_word(buf);
                    r->stride = W;
                    r->alpha = 255;
                    r->clip = ptr_word(ref(clip_words, u32(clip.size())));
                    GrlImage* im = static_cast<GrlImage*>(emallocz(sizeof(GrlImage)));
                    im->width = W;
                    im->height = H;
                    im->scanline = W;
                    im->format = wide ? 11 : 6;
                    u32* model = static_cast<u32*>(emallocz(12));
                    model[0] = model[2] = 0xFFFFFFFFu;
                    im->colour_model = ptr_word(ref(model, 3));
                    im->pixels = ptr_word(ref(buf, u32(W * H)));
                    printf("case %s %u %d %d %d %d %d %d", kinds[kind], flags, px, py, sx0, sy0,
                           sx1, sy1);
                    for (const GrlBox& b : boxes)
                        printf(" %d %d %d %d", b.x0, b.y0, b.x1, b.y1);
                    auto dump = [&](const char* what) {
                        printf("\n%s", what);
                        for (s32 i = 0; i < W * H; i++)
                            printf(" %u",
                                   wide ? static_cast<u32*>(buf)[i] : static_cast<u16*>(buf)[i]);
                    };
                    dump("before");
                    u32 pos = grl_pack(px, py), region = ptr_word(ref(src_words, 11));
                    if (kind == 0)
                        fbr_32RGB_32RGB_blit(r, im, region, pos, flags);
                    else if (kind == 1)
                        fbr_32_blitS32Key(r, im, region, pos, flags);
                    else
                        fbr_16_16_blit(r, im, region, pos, flags);
                    dump("after");
                    printf("\n");
                }
    return 0;
}

// The 32-bit kinds' pixel rules through random clips: patterned fills and lines of the opaque
// colour, keyed blits under every rotation, and one blend each. Each case: its parameters, then
// the canvas after it.
int prims32() {
    const s32 W = 40, H = 30;
    u32 seed = 4711;
    auto next = [&](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto pick = [&](s32 lo, s32 hi) { return lo + s32(next(u32(hi - lo + 1))); };
    const u32 patterns[] = {0, 1, 3, 0x10000, 0x30000};
    u32* buf = static_cast<u32*>(emallocz(W * H * 4));
    u32* img = static_cast<u32*>(emallocz(8 * 6 * 4));
    for (u32 kind = 0; kind < 2; kind++)
        for (u32 n = 0; n < 120; n++) {
            for (s32 i = 0; i < W * H; i++)
                buf[i] = kind ? 0x00336699u : 0xFF336699u;
            std::vector<GrlBox> boxes;
            u32 nb = 1 + next(3);
            for (u32 b = 0; b < nb; b++) {
                s32 x0 = pick(0, W - 2), y0 = pick(0, H - 2);
                boxes.push_back({x0, y0, pick(x0 + 1, W), pick(y0 + 1, H)});
            }
            std::vector<s16> clip = region_from_boxes(boxes);
            s16* clip_words = static_cast<s16*>(emallocz(u32(clip.size() * 2)));
            memcpy(clip_words, clip.data(), clip.size() * 2);
            Fbr* r = static_cast<Fbr*>(emallocz(sizeof(Fbr)));
            r->base = ptr_word(buf);
            r->stride = W;
            r->alpha = 255;
            r->colour = 0xFFFFFFFFu;
            r->clip = ptr_word(ref(clip_words, u32(clip.size())));
            u32 op = n % 3;
            printf("case %s %u", kind ? "rgb" : "argb", op);
            for (const GrlBox& b : boxes)
                printf(" %d %d %d %d", b.x0, b.y0, b.x1, b.y1);
            if (op == 0) {
                s32 x = pick(-5, W), y = pick(-5, H), w = pick(0, 30), h = pick(0, 20);
                u32 pat = patterns[next(5)];
                printf(" | fill %d %d %d %d %u", x, y, w, h, pat);
                (kind ? fbr_32RGB_fillrect_pattern : fbr_32_fillrect_pattern)(r, x, y, w, h, pat);
            } else if (op == 1) {
                s32 x0 = pick(-5, W + 4), y0 = pick(-5, H + 4), x1 = pick(-5, W + 4),
                    y1 = pick(-5, H + 4);
                u32 pat = patterns[next(5)];
                printf(" | line %d %d %d %d %u", x0, y0, x1, y1, pat);
                (kind ? fbr_32RGB_line : fbr_32_line)(r, x0, y0, x1, y1, pat);
            } else {
                // An 8 x 6 picture of the key, the key with a top byte, and others.
                const u32 key = 0x00FF00FFu;
                for (s32 i = 0; i < 48; i++) {
                    u32 c = next(4);
                    img[i] = c == 0   ? key
                             : c == 1 ? 0xFFFF00FFu
                             : c == 2 ? 0x7F00FF00u
                                      : 0xFF123456u;
                }
                GrlImage* im = static_cast<GrlImage*>(emallocz(sizeof(GrlImage)));
                im->width = 8;
                im->height = 6;
                im->scanline = 8;
                im->format = 11;
                u32* model = static_cast<u32*>(emallocz(12));
                model[0] = key;
                model[2] = 0xFFFFFFFFu;
                im->colour_model = ptr_word(ref(model, 3));
                im->pixels = ptr_word(ref(img, 48));
                std::vector<s16> src = {11, 0, 0, 0, 8, 6, 0, 6, 1, 0, 8};
                s16* src_words = static_cast<s16*>(emallocz(22));
                memcpy(src_words, src.data(), 22);
                u32 flags = next(8);
                s32 px = pick(0, W - 1), py = pick(0, H - 1);
                printf(" | key %u %d %d", flags, px, py);
                for (s32 i = 0; i < 48; i++)
                    printf(" %u", img[i]);
                (kind ? fbr_32RGB_32RGB_blitTransRectangular : fbr_32_blitS32Key)(
                    r, im, ptr_word(ref(src_words, 11)), grl_pack(px, py), flags);
            }
            printf("\nafter");
            for (s32 i = 0; i < W * H; i++)
                printf(" %u", buf[i]);
            printf("\n");
        }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "overlap") == 0) return overlap();
    if (argc > 1 && strcmp(argv[1], "prims32") == 0) return prims32();
    if (argc > 1 && strcmp(argv[1], "--help") == 0) {
        printf(
            "usage: grl_probe [overlap|prims32]\n  Prints converter, blend and YUV results for the "
            "model test;\n"
            "  overlap: self-overlapping blits, each case's buffer before and after;\n"
            "  prims32: fills, lines and keyed blits of the 32-bit kinds, each case's canvas.\n");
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
