// grlscene: renders a scene description, one operation per line, through the graphics library's
// renderers into a PNG (or the raw pixel words), to look at what the library draws and to test it.
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ruda/grl/fbr/fbr.h"
#include "ruda/grl/pixfmt.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "tools/grlscene/region_build.h"

// The library's debug and standard output go to the tool's standard error.
int kprintf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char buf[512];
    int n = kvsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    fputs(buf, stderr);
    return n;
}
int stdio_printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    char buf[512];
    int n = kvsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    fputs(buf, stderr);
    return n;
}

namespace {

void usage(FILE* to) {
    fprintf(to,
            "usage: grlscene SCENE OUTPUT.png [--raw FILE]\n"
            "  Renders the scene file SCENE (one operation per line, '#' starts a comment)\n"
            "  through the graphics library's renderers and writes OUTPUT.png; --raw also\n"
            "  writes the canvas's pixel words (little-endian, row by row) to FILE.\n"
            "  --help  this text\n"
            "\n"
            "Operations (numbers decimal or 0x hexadecimal):\n"
            "  canvas W H 565|argb|rgb [BACKGROUND]   first line: the target and its fill\n"
            "  clip X0 Y0 X1 Y1 ...        clip to the union of the rectangles\n"
            "  colour AARRGGBB             colour (converted to the target) and alpha\n"
            "  bgcolour AARRGGBB           background colour and alpha\n"
            "  mode normal|clear|raw       renderer mode (raw: raw palette)\n"
            "  kind colour|texture|xor [RGB]  16-bit renderer kind (xor: the XOR colour)\n"
            "  fill X Y W H [PATTERN]      line X0 Y0 X1 Y1 [PATTERN]\n"
            "  polygon X,Y X,Y ...         triangle X0 Y0 X1 Y1 X2 Y2\n"
            "  arc X Y W H START EXTENT    ellipse X Y W H START EXTENT [PATTERN]\n"
            "  text X Y FLAGS aa|mono plain|underline STRING\n"
            "  image NAME argb|565|mask8|mask1|indexed8 W H   a generated test picture\n"
            "  key NAME VALUE              transparent value (or index) of an image\n"
            "  blit NAME X Y FLAGS [SX0 SY0 SX1 SY1]   scale NAME DX0 DY0 DX1 DY1\n"
            "  yuv X Y W H FLAGS [half]    colour bars from a generated YUV 4:2:0 picture\n"
            "  surface FLAGS               a surface over an RGB565 canvas, these rotation flags\n"
            "  s.fill|s.clear|s.rect X Y W H   s.line X0 Y0 X1 Y1   s.string X Y TEXT\n");
}

void* alloc(size_t n) {
    void* p = emallocz(u32(n));
    if (is_error_ptr(p)) {
        fprintf(stderr, "grlscene: out of memory\n");
        exit(1);
    }
    return p;
}

GrlRef* ref(const void* data, u32 length) {
    GrlRef* r = static_cast<GrlRef*>(alloc(sizeof(GrlRef)));
    r->data = ptr_word(data);
    r->meta = length << 5;
    return r;
}

u32 region_word(const std::vector<s16>& v) {
    s16* a = static_cast<s16*>(alloc(v.size() * 2));
    memcpy(a, v.data(), v.size() * 2);
    return ptr_word(ref(a, u32(v.size())));
}

u32 rect_region(s32 x0, s32 y0, s32 x1, s32 y1) {
    std::vector<s16> v = {11,      0,       s16(x0), s16(y0), s16(x1), s16(y1),
                          s16(y0), s16(y1), 1,       s16(x0), s16(x1)};
    return region_word(v);
}

struct Scene {
    s32 w = 0, h = 0;
    std::string format;
    void* pixels = nullptr;
    Fbr* r = nullptr;
    std::string kind = "colour";
    std::map<std::string, GrlImage*> images;
    GrlDisplay display{};
    GrlMode mode{};
    GrlSurface* surface = nullptr;
    u32* texture = nullptr;
    int line = 0;
};

[[noreturn]] void fail(const Scene& s, const std::string& what) {
    fprintf(stderr, "grlscene: line %d: %s\n", s.line, what.c_str());
    exit(1);
}

s32 num(const Scene& s, const std::string& t) {
    char* end = nullptr;
    long long v = strtoll(t.c_str(), &end, 0);
    if (t.empty() || *end) fail(s, "not a number: '" + t + "'");
    return s32(v);
}

bool wide(const Scene& s) {
    return s.format != "565";
}

u32 target_colour(const Scene& s, u32 argb) {
    return wide(s) ? argb : grl_convert_via_table(PIXFMT_ARGB8888, PIXFMT_RGB565, argb);
}

GrlImage* make_image(Scene& s, const std::string& kind, s32 w, s32 h) {
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail(s, "bad image size");
    GrlImage* im = static_cast<GrlImage*>(alloc(sizeof(GrlImage)));
    im->width = w;
    im->height = h;
    im->scanline = w;
    im->bounds = rect_region(0, 0, w, h);
    u32* model = static_cast<u32*>(alloc(12));
    model[0] = model[2] = 0xFFFFFFFFu;
    im->colour_model = ptr_word(ref(model, 3));
    if (kind == "argb") {
        u32* p = static_cast<u32*>(alloc(size_t(w) * h * 4));
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                p[y * w + x] = u32(255 * x / (w > 1 ? w - 1 : 1)) << 24 |
                               u32(255 * y / (h > 1 ? h - 1 : 1)) << 16 | 0x40 << 8 |
                               u32(255 - 255 * x / (w > 1 ? w - 1 : 1));
        im->pixels = ptr_word(ref(p, u32(w * h)));
        im->format = PIXFMT_ARGB8888;
    } else if (kind == "565") {
        u16* p = static_cast<u16*>(alloc(size_t(w) * h * 2));
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                p[y * w + x] = u16((x * 31 / (w > 1 ? w - 1 : 1)) << 11 |
                                   (y * 63 / (h > 1 ? h - 1 : 1)) << 5 | ((x + y) & 1 ? 31 : 0));
        im->pixels = ptr_word(ref(p, u32(w * h)));
        im->format = PIXFMT_RGB565;
    } else if (kind == "mask8") {
        u8* p = static_cast<u8*>(alloc(size_t(w) * h));
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                p[y * w + x] = u8(255 * x / (w > 1 ? w - 1 : 1));
        im->pixels = ptr_word(ref(p, u32(w * h)));
        im->format = PIXFMT_GRAY8;
    } else if (kind == "mask1") {
        s32 row = (w + 7) / 8;
        u8* p = static_cast<u8*>(alloc(size_t(row) * h));
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                if (((x / 2) + (y / 2)) & 1) p[y * row + x / 8] |= u8(0x80 >> (x % 8));
        im->pixels = ptr_word(ref(p, u32(row * h)));
        im->format = PIXFMT_INDEXED1;
    } else if (kind == "indexed8") {
        u8* p = static_cast<u8*>(alloc(size_t(w) * h));
        for (s32 y = 0; y < h; y++)
            for (s32 x = 0; x < w; x++)
                p[y * w + x] = u8((x * 16 / w + y * 16 / h) & 15);
        u32* pal = static_cast<u32*>(alloc(16 * 4));
        for (u32 i = 0; i < 16; i++)
            pal[i] = (i < 8 ? 0xFF000000u : 0x80000000u) | (i * 16) << 16 | (255 - i * 16) << 8 |
                     (i & 1 ? 0xFF : 0);
        model[0] = ptr_word(ref(pal, 16));
        model[2] = 0xFFFFFFFFu;
        im->pixels = ptr_word(ref(p, u32(w * h)));
        im->format = PIXFMT_INDEXED8;
    } else {
        fail(s, "unknown image kind '" + kind + "'");
    }
    return im;
}

void start_canvas(Scene& s, s32 w, s32 h, const std::string& format, u32 bg) {
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail(s, "bad canvas size");
    if (format != "565" && format != "argb" && format != "rgb") fail(s, "bad canvas format");
    s.w = w;
    s.h = h;
    s.format = format;
    size_t bytes = size_t(w) * h * (wide(s) ? 4 : 2);
    s.pixels = alloc(bytes);
    for (s32 i = 0; i < w * h; i++) {
        if (wide(s))
            static_cast<u32*>(s.pixels)[i] = bg;
        else
            static_cast<u16*>(s.pixels)[i] = u16(target_colour(s, bg));
    }
    s.r = static_cast<Fbr*>(alloc(sizeof(Fbr)));
    s.r->base = ptr_word(s.pixels);
    s.r->stride = w;
    s.r->clip = rect_region(0, 0, w, h);
    s.r->alpha = s.r->bg_alpha = 255;
    s.r->colour = target_colour(s, 0xFFFFFFFF);
    // An 8 x 8 texture of two colours, opaque and half transparent.
    s.texture = static_cast<u32*>(alloc(64 * 4));
    for (int i = 0; i < 64; i++)
        s.texture[i] = ((i / 8 + i % 8) & 2) ? 0xFFFF8000u : 0x800080FFu;
    s.r->texels = ptr_word(s.texture);
    s.r->tex_w = s.r->tex_h = 8;
}

// The renderer operations of the canvas's kind.
struct Ops {
    void (*fill)(Fbr*, s32, s32, s32, s32, u32);
    void (*line)(Fbr*, s32, s32, s32, s32, u32);
    void (*polygon)(Fbr*, const s32*, const s32*, s32, s32, s32);
    void (*triangle)(Fbr*, s32, s32, s32, s32, s32, s32);
    void (*arc)(Fbr*, s32, s32, s32, s32, s32, s32);
    void (*ellipse)(Fbr*, s32, s32, s32, s32, s32, s32, u32);
    void (*text)(Fbr*, u32, const u16*, s32, u32, bool, u32, bool);
};

#define OPS(k)                                                                                     \
    Ops {                                                                                          \
        k##fillrect_pattern, k##line, k##polygon, k##triangle, k##arc, k##ellipse_arc, k##text     \
    }

Ops ops_of(const Scene& s) {
    if (s.format == "argb") return OPS(fbr_32_);
    if (s.format == "rgb") return OPS(fbr_32RGB_);
    if (s.kind == "texture") return OPS(fbr_16t_);
    if (s.kind == "xor") return OPS(fbr_16x_);
    return OPS(fbr_16_);
}

void blit(Scene& s, GrlImage* im, s32 x, s32 y, u32 flags, u32 region) {
    u32 pos = grl_pack(x, y);
    Fbr* r = s.r;
    u32 f = im->format;
    if (s.format == "565") {
        bool x_ = s.kind == "xor", t_ = s.kind == "texture";
        if (f == PIXFMT_ARGB8888)
            (x_ ? fbr_16x_blitS32Alpha : fbr_16_blitS32Alpha)(r, im, region, pos, flags);
        else if (f == PIXFMT_RGB565)
            (x_ ? fbr_16x_blitS16Key : fbr_16_16_blitTransRectangular)(r, im, region, pos, flags);
        else if (f == PIXFMT_GRAY8)
            (t_   ? fbr_16t_blitMask8
             : x_ ? fbr_16x_blitMask8
                  : fbr_16_blitMask8)(r, im, region, pos, flags);
        else if (f == PIXFMT_INDEXED1)
            (t_   ? fbr_16t_blitBitmap1
             : x_ ? fbr_16x_blitBitmap1
                  : fbr_16_blitBitmap1)(r, im, region, pos, flags);
        else
            (x_ ? fbr_16x_blitIndexed8 : fbr_16_blitIndexed8)(r, im, region, pos, flags);
    } else {
        bool a = s.format == "argb";
        if (f == PIXFMT_ARGB8888)
            (a ? fbr_32_blitS32Alpha : fbr_32RGB_blitS32Alpha)(r, im, region, pos, flags);
        else if (f == PIXFMT_RGB565)
            (a ? fbr_32_blitS16Key : fbr_32RGB_blitS16Key)(r, im, region, pos, flags);
        else if (f == PIXFMT_GRAY8)
            (a ? fbr_32_blitMask8 : fbr_32RGB_blitMask8)(r, im, region, pos, flags);
        else if (f == PIXFMT_INDEXED1)
            (a ? fbr_32_blitBitmap1 : fbr_32RGB_blitBitmap1)(r, im, region, pos, flags);
        else
            (a ? fbr_32_blitIndexed8 : fbr_32RGB_blitIndexed8)(r, im, region, pos, flags);
    }
}

void scale(Scene& s, GrlImage* im, u32 dst) {
    Fbr* r = s.r;
    u32 f = im->format, src = im->bounds;
    if (s.format == "565") {
        if (f == PIXFMT_ARGB8888)
            fbr_16_scaledS32Alpha(r, dst, im, src);
        else if (f == PIXFMT_RGB565)
            fbr_16_scaledS16Key(r, dst, im, src);
        else if (f == PIXFMT_GRAY8)
            fbr_16_scaledMask8(r, dst, im, src);
        else if (f == PIXFMT_INDEXED1)
            fbr_16_scaledBitmap1(r, dst, im, src);
        else
            fbr_16_scaledIndexed8(r, dst, im, src);
    } else {
        bool a = s.format == "argb";
        if (f == PIXFMT_ARGB8888)
            (a ? fbr_32_scaledS32Alpha : fbr_32RGB_scaledS32Alpha)(r, dst, im, src);
        else if (f == PIXFMT_RGB565)
            (a ? fbr_32_scaledS16Key : fbr_32RGB_scaledS16Key)(r, dst, im, src);
        else if (f == PIXFMT_GRAY8)
            (a ? fbr_32_scaledMask8 : fbr_32RGB_scaledMask8)(r, dst, im, src);
        else if (f == PIXFMT_INDEXED1)
            (a ? fbr_32_scaledBitmap1 : fbr_32RGB_scaledBitmap1)(r, dst, im, src);
        else
            (a ? fbr_32_scaledIndexed8 : fbr_32RGB_scaledIndexed8)(r, dst, im, src);
    }
}

// Colour bars: Y rises left to right, U and V change by quarter of the height.
void yuv(Scene& s, s32 x, s32 y, s32 w, s32 h, u32 flags, bool half) {
    if (s.format != "565") fail(s, "yuv needs a 565 canvas");
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail(s, "bad yuv size");
    s32 sw = half ? w * 2 : w, sh = half ? h * 2 : h;
    s32 scan = (sw + 3) & ~3;
    u8* Y = static_cast<u8*>(alloc(size_t(scan) * sh));
    size_t csize = half ? size_t(scan) * sh : size_t(scan / 2) * (sh / 2 + 1);
    u8* U = static_cast<u8*>(alloc(csize));
    u8* V = static_cast<u8*>(alloc(csize));
    for (s32 j = 0; j < sh; j++)
        for (s32 i = 0; i < sw; i++)
            Y[j * scan + i] = u8(16 + 219 * i / (sw > 1 ? sw - 1 : 1));
    static const u8 us[4] = {128, 90, 54, 240}, vs[4] = {128, 240, 34, 110};
    for (s32 j = 0; j < (half ? sh : sh / 2 + 1); j++)
        for (s32 i = 0; i < (half ? scan : scan / 2); i++) {
            s32 band = (half ? j : j * 2) * 4 / sh;
            if (band > 3) band = 3;
            U[j * (half ? scan : scan / 2) + i] = us[band];
            V[j * (half ? scan : scan / 2) + i] = vs[band];
        }
    u32 region = rect_region(0, 0, half ? w : sw, half ? h : sh);
    if (half)
        fbr_16_yuv_half_blit(s.r, Y, U, V, scan, region, grl_pack(x, y), flags);
    else
        fbr_16_yuv420_blit(s.r, Y, U, V, scan, region, grl_pack(x, y), flags);
}

void make_surface(Scene& s, u32 flags) {
    if (s.format != "565") fail(s, "a surface needs a 565 canvas");
    s.mode.flags = u8(flags);
    s.mode.format = PIXFMT_RGB565;
    // The mode's size is the surface's; with swapped axes the canvas is turned.
    s.mode.width = u16((flags & 4) ? s.h : s.w);
    s.mode.height = u16((flags & 4) ? s.w : s.h);
    s.display.mode = s.mode;
    s.display.pixels = s.pixels;
    if (s.surface) grl_surface_free(s.surface);
    s.surface = grl_surface_create(&s.display);
    if (!s.surface) fail(s, "no surface");
    s.surface->renderer->alpha = s.r->alpha;
    s.surface->renderer->colour = s.r->colour;
    s.surface->renderer->bg_colour = s.r->bg_colour;
    s.surface->renderer->bg_alpha = s.r->bg_alpha;
    grl_setfont(s.surface, "console");
}

std::string rest_of(std::istringstream& in) {
    std::string t;
    std::getline(in, t);
    size_t a = t.find_first_not_of(' ');
    return a == std::string::npos ? "" : t.substr(a);
}

void run_line(Scene& s, const std::string& text) {
    std::istringstream in(text);
    std::string op;
    if (!(in >> op) || op[0] == '#') return;
    std::vector<std::string> a;
    auto args = [&](size_t n) {
        std::string t;
        while (a.size() < n && in >> t)
            a.push_back(t);
        if (a.size() < n) fail(s, op + " needs " + std::to_string(n) + " arguments");
    };
    auto opt = [&](u32 dflt) -> u32 {
        std::string t;
        return (in >> t) ? u32(num(s, t)) : dflt;
    };
    if (op == "canvas") {
        args(3);
        start_canvas(s, num(s, a[0]), num(s, a[1]), a[2], opt(0xFF000000u));
        return;
    }
    if (!s.r) fail(s, "the first operation must be canvas");
    Fbr* r = s.r;
    if (op == "clip") {
        std::vector<GrlBox> boxes;
        std::string t;
        std::vector<s32> v;
        while (in >> t)
            v.push_back(num(s, t));
        if (v.size() % 4) fail(s, "clip takes rectangles of four numbers");
        for (size_t i = 0; i < v.size(); i += 4)
            boxes.push_back({v[i], v[i + 1], v[i + 2], v[i + 3]});
        r->clip = region_word(region_from_boxes(boxes));
    } else if (op == "colour" || op == "bgcolour") {
        args(1);
        u32 c = u32(num(s, a[0]));
        (op == "colour" ? r->colour : r->bg_colour) = target_colour(s, c);
        (op == "colour" ? r->alpha : r->bg_alpha) = c >> 24;
        if (s.surface) {
            s.surface->renderer->colour = r->colour;
            s.surface->renderer->alpha = r->alpha;
            s.surface->renderer->bg_colour = r->bg_colour;
            s.surface->renderer->bg_alpha = r->bg_alpha;
        }
    } else if (op == "mode") {
        args(1);
        r->mode = a[0] == "clear" ? u32(FBR_MODE_CLEAR)
                  : a[0] == "raw" ? u32(FBR_MODE_RAW_PALETTE)
                                  : 0;
    } else if (op == "kind") {
        args(1);
        s.kind = a[0];
        if (s.kind == "xor")
            r->xor_colour = target_colour(s, opt(0));
        else if (s.kind != "colour" && s.kind != "texture")
            fail(s, "unknown kind");
    } else if (op == "fill") {
        args(4);
        ops_of(s).fill(r, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), opt(0));
    } else if (op == "line") {
        args(4);
        ops_of(s).line(r, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), opt(0));
    } else if (op == "polygon") {
        std::vector<s32> xs, ys;
        std::string t;
        while (in >> t) {
            size_t c = t.find(',');
            if (c == std::string::npos) fail(s, "polygon points are X,Y");
            xs.push_back(num(s, t.substr(0, c)));
            ys.push_back(num(s, t.substr(c + 1)));
        }
        ops_of(s).polygon(r, xs.data(), ys.data(), s32(xs.size()), 0, 0);
    } else if (op == "triangle") {
        args(6);
        ops_of(s).triangle(r, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), num(s, a[4]),
                           num(s, a[5]));
    } else if (op == "arc") {
        args(6);
        ops_of(s).arc(r, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), num(s, a[4]),
                      num(s, a[5]));
    } else if (op == "ellipse") {
        args(6);
        ops_of(s).ellipse(r, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), num(s, a[4]),
                          num(s, a[5]), opt(0));
    } else if (op == "text") {
        args(5);
        std::string str = rest_of(in);
        std::vector<u16> chars(str.begin(), str.end());
        ops_of(s).text(r, 0, chars.data(), s32(chars.size()), grl_pack(num(s, a[0]), num(s, a[1])),
                       a[3] == "aa", u32(num(s, a[2])), a[4] == "underline");
    } else if (op == "image") {
        args(4);
        s.images[a[0]] = make_image(s, a[1], num(s, a[2]), num(s, a[3]));
    } else if (op == "key") {
        args(2);
        if (!s.images.count(a[0])) fail(s, "no image " + a[0]);
        GrlImage* im = s.images[a[0]];
        u32* model = grl_deref<u32>(im->colour_model);
        model[im->format == PIXFMT_INDEXED8 ? 2 : 0] = u32(num(s, a[1]));
    } else if (op == "blit" || op == "scale") {
        args(op == "blit" ? 4 : 5);
        if (!s.images.count(a[0])) fail(s, "no image " + a[0]);
        GrlImage* im = s.images[a[0]];
        if (op == "scale") {
            scale(s, im, rect_region(num(s, a[1]), num(s, a[2]), num(s, a[3]), num(s, a[4])));
        } else {
            std::string t;
            std::vector<s32> v;
            while (in >> t)
                v.push_back(num(s, t));
            u32 region = v.size() == 4 ? rect_region(v[0], v[1], v[2], v[3]) : im->bounds;
            blit(s, im, num(s, a[1]), num(s, a[2]), u32(num(s, a[3])), region);
        }
    } else if (op == "yuv") {
        args(5);
        std::string t;
        bool half = (in >> t) && t == "half";
        yuv(s, num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3]), u32(num(s, a[4])), half);
    } else if (op == "surface") {
        args(1);
        make_surface(s, u32(num(s, a[0])));
    } else if (op.rfind("s.", 0) == 0) {
        if (!s.surface) fail(s, "no surface");
        GrlSurface* sf = s.surface;
        if (op == "s.string") {
            args(2);
            std::string str = rest_of(in);
            grl_drawstring(sf, num(s, a[0]), num(s, a[1]), reinterpret_cast<const u8*>(str.data()),
                           s32(str.size()));
            return;
        }
        args(4);
        s32 v[4] = {num(s, a[0]), num(s, a[1]), num(s, a[2]), num(s, a[3])};
        if (op == "s.fill")
            grl_fillrect(sf, v[0], v[1], v[2], v[3]);
        else if (op == "s.clear")
            grl_clearrect(sf, v[0], v[1], v[2], v[3]);
        else if (op == "s.rect")
            grl_rect(sf, v[0], v[1], v[2], v[3]);
        else if (op == "s.line")
            grl_line(sf, v[0], v[1], v[2], v[3], 0);
        else
            fail(s, "unknown operation " + op);
    } else {
        fail(s, "unknown operation " + op);
    }
}

bool write_png(const Scene& s, const char* path) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    bool alpha = s.format == "argb";
    png_set_IHDR(png, info, u32(s.w), u32(s.h), 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Unfiltered rows: the pictures are small and plain to read back for comparison.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    std::vector<u8> row(size_t(s.w) * 4);
    for (s32 y = 0; y < s.h; y++) {
        u8* o = row.data();
        for (s32 x = 0; x < s.w; x++) {
            u32 c = wide(s) ? static_cast<u32*>(s.pixels)[y * s.w + x]
                            : grl_convert_via_table(PIXFMT_RGB565, PIXFMT_ARGB8888,
                                                    static_cast<u16*>(s.pixels)[y * s.w + x]);
            *o++ = u8(c >> 16);
            *o++ = u8(c >> 8);
            *o++ = u8(c);
            if (alpha) *o++ = u8(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    const char* raw = nullptr;
    if (argc == 5 && strcmp(argv[3], "--raw") == 0)
        raw = argv[4];
    else if (argc != 3) {
        usage(stderr);
        return 2;
    }
    FILE* f = fopen(argv[1], "r");
    if (!f) {
        fprintf(stderr, "grlscene: cannot read '%s'\n", argv[1]);
        return 1;
    }
    Scene s;
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) {
        s.line++;
        std::string t(buf);
        while (!t.empty() && (t.back() == '\n' || t.back() == '\r'))
            t.pop_back();
        run_line(s, t);
    }
    fclose(f);
    if (!s.r) {
        fprintf(stderr, "grlscene: the scene has no canvas\n");
        return 1;
    }
    if (!write_png(s, argv[2])) {
        fprintf(stderr, "grlscene: cannot write '%s'\n", argv[2]);
        return 1;
    }
    if (raw) {
        FILE* o = fopen(raw, "wb");
        if (!o || fwrite(s.pixels, wide(s) ? 4 : 2, size_t(s.w) * s.h, o) != size_t(s.w) * s.h) {
            fprintf(stderr, "grlscene: cannot write '%s'\n", raw);
            return 1;
        }
        fclose(o);
    }
    return 0;
}
