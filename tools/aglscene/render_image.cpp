// The render commands of images: named bitmaps with their rows, patterns, palettes and
// transparent indexes, sprites drawn at whole pixels, images drawn under the scene's matrix,
// bitmap filtering and bitmap shaders.
#include <cstdlib>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmapShader.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGSpriteBlitter.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tools/aglscene/guarded.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"

const char kAglImageCommands[] =
    "Image commands (bitmaps are named; pixel words are hexadecimal, 0x optional, in the\n"
    "bitmap's own format: 565 values, 32-bit words A << 24 | B << 16 | G << 8 | R, bytes):\n"
    "  bitmap NAME W H 565|rgb32|argb32|a8|index8   a bitmap of zero pixels (at most 16)\n"
    "  row NAME WORD...              the next row, exactly W words\n"
    "  pattern NAME checker SIZE W0 W1   every row: squares of SIZE pixels, W0 first\n"
    "  palette NAME C...             index8: the entries (premultiplied words, at most 256)\n"
    "  transparent NAME INDEX        index8: the index that is never drawn\n"
    "  sprite NAME X Y [ALPHA]       the bitmap at whole pixels, paint alpha 0..255 (255),\n"
    "                                through the transfer mode and the clip\n"
    "  image NAME X Y                the bitmap under the matrix through the raster device\n"
    "  filter on|off                 bilinear filtering of images and bitmap shaders\n"
    "  shader bitmap NAME clamp|repeat|mirror|decal   the bitmap as the attribute's shader\n"
    "A bitmap is used only once all its rows are given.\n";

namespace {

const char* const kImageCommands[] = {"bitmap",      "row",    "pattern", "palette",
                                      "transparent", "sprite", "image",   "filter"};
constexpr size_t kMaxBitmaps = 16;

bool integer(const std::string& s, long lo, long hi, long* out) {
    char* end;
    long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool word(const std::string& w, uint32_t max, uint32_t* out) {
    size_t i = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X') ? 2 : 0;
    if (i == w.size() || w.size() - i > 8) return false;
    uint32_t v = 0;
    for (; i < w.size(); i++) {
        char c = w[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    if (v > max) return false;
    *out = v;
    return true;
}

AglBitmap* find(AglRender* r, const std::string& name) {
    for (AglBitmap* b : r->bitmaps)
        if (b->name == name) return b;
    return nullptr;
}

uint32_t word_max(const hsGBitmap& b) {
    return b.BitsPerPixel() == 32 ? 0xFFFFFFFFu : b.BitsPerPixel() == 16 ? 0xFFFFu : 0xFFu;
}

void put(hsGBitmap& b, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = b.RowAddr(y);
    if (b.BitsPerPixel() == 32)
        reinterpret_cast<uint32_t*>(row)[x] = v;
    else if (b.BitsPerPixel() == 16)
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
    else
        row[x] = uint8_t(v);
}

// One drawing under a try frame; it must own no memory of the C++ library.
struct ImageCall {
    AglRender* r;
    int32_t op;
    AglBitmap* bitmap;
    int32_t x, y;
    hsGFixed fx, fy;
    int32_t alpha;
    int32_t tile;
    const hsGMatrix* matrix;
};

void run(ImageCall& c) {
    AglRender* r = c.r;
    const hsGBitmap& b = c.bitmap->bitmap;
    switch (c.op) {
    case 0: { // sprite
        hsGColor colour = {uint16_t(c.alpha * 257), 0xFFFF, 0xFFFF, 0xFFFF};
        hsGRegion& clip = r->work;
        clip.SetRect(hsGIRect{0, 0, r->bitmap.Width(), r->bitmap.Height()});
        if (r->clipped) clip.Intersect(r->clip, clip);
        hsGXferMode* xfer = r->attr->GetXferMode();
        if (r->sprite && (r->spriteAlpha != c.alpha || r->spriteXfer != xfer)) {
            r->sprite->Release();
            r->sprite = nullptr;
        }
        if (!r->sprite) {
            r->sprite = hsGSpriteBlitter::Choose(r->bitmap, b, c.x, c.y, colour, xfer);
            r->spriteAlpha = c.alpha;
            r->spriteXfer = xfer;
        }
        // A held blitter made for a source of another depth is refused and a new one drawn with.
        hsGSpriteBlitter::DrawSprite(r->bitmap, b, c.x, c.y, &colour, xfer, &clip, r->sprite);
        return;
    }
    case 1: // image
        agl_render_sync_matrix(r->device, *c.matrix);
        r->device->SetDeviceClip(r->clipped ? &r->clip : nullptr);
        r->device->DrawBitmap(b, c.fx, c.fy, r->attr);
        return;
    case 2: { // shader bitmap
        hsGBitmapShader* s = new hsGBitmapShader(b, uint8_t(c.tile));
        r->attr->SetShader(s);
        s->Release();
        return;
    }
    }
}

std::string complete(AglBitmap* b, const std::string& name) {
    if (!b) return "no bitmap \"" + name + "\"";
    if (b->rows < b->bitmap.Height())
        return "bitmap " + name + " has " + std::to_string(b->rows) + " of " +
               std::to_string(b->bitmap.Height()) + " rows";
    return "";
}

} // namespace

AglBitmap::~AglBitmap() = default;

bool agl_render_is_image_command(const std::vector<std::string>& w) {
    for (const char* c : kImageCommands)
        if (w[0] == c) return true;
    return w[0] == "shader" && w.size() > 1 && w[1] == "bitmap";
}

void agl_render_free_bitmaps(AglRender* r) {
    if (r->sprite) r->sprite->Release();
    r->sprite = nullptr;
    for (AglBitmap* b : r->bitmaps)
        delete b;
    r->bitmaps.clear();
}

std::string agl_render_image_command(AglRender* r, const std::vector<std::string>& w,
                                     const hsGMatrix& matrix) {
    const std::string& cmd = w[0];
    ImageCall c = {};
    c.r = r;
    c.matrix = &matrix;
    if (cmd == "bitmap") {
        static const struct {
            const char* name;
            uint8_t config;
        } kConfigs[] = {{"565", hsGBitmap::kConfig565},
                        {"rgb32", hsGBitmap::kConfigRGB32},
                        {"argb32", hsGBitmap::kConfigARGB32},
                        {"a8", hsGBitmap::kConfigA8},
                        {"index8", hsGBitmap::kConfigIndex8}};
        long width, height;
        if (w.size() != 5 || !integer(w[2], 1, r->maxSide, &width) ||
            !integer(w[3], 1, r->maxSide, &height))
            return "bitmap NAME W H 565|rgb32|argb32|a8|index8 (sides 1.." +
                   std::to_string(r->maxSide) + ")";
        int config = -1;
        for (const auto& k : kConfigs)
            if (w[4] == k.name) config = k.config;
        if (config < 0) return "unknown bitmap format \"" + w[4] + "\"";
        if (find(r, w[1])) return "bitmap " + w[1] + " given twice";
        if (r->bitmaps.size() >= kMaxBitmaps) return "too many bitmaps";
        AglBitmap* b = new AglBitmap();
        b->name = w[1];
        b->bitmap.SetConfigAndSize(uint8_t(config), int32_t(width), int32_t(height));
        b->pixels.assign(size_t(b->bitmap.ByteSize()), 0);
        b->bitmap.SetPixels(b->pixels.data());
        if (config == hsGBitmap::kConfigIndex8) {
            hsGColorTable* t = new hsGColorTable();
            t->SetDefaultColors();
            b->bitmap.SetColorTable(t);
            t->Release();
        }
        r->bitmaps.push_back(b);
        return "";
    }
    if (cmd == "filter") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "filter on|off";
        uint32_t f = r->attr->GetFlags();
        r->attr->SetFlags(w[1] == "on" ? f | hsGAttribute::kFilterBitmap_Flag
                                       : f & ~hsGAttribute::kFilterBitmap_Flag);
        return "";
    }
    if (w.size() < 2) return "wrong arguments for " + cmd;
    AglBitmap* b = find(r, cmd == "shader" ? (w.size() > 2 ? w[2] : "") : w[1]);
    if (cmd == "row") {
        if (!b) return "no bitmap \"" + w[1] + "\"";
        hsGBitmap& bm = b->bitmap;
        if (b->rows >= bm.Height()) return "bitmap " + w[1] + " has all its rows";
        if (w.size() - 2 != size_t(bm.Width()))
            return "row of " + std::to_string(w.size() - 2) + " words for a bitmap " +
                   std::to_string(bm.Width()) + " wide";
        for (int32_t x = 0; x < bm.Width(); x++) {
            uint32_t v;
            if (!word(w[2 + x], word_max(bm), &v)) return "bad pixel word \"" + w[2 + x] + "\"";
            put(bm, x, b->rows, v);
        }
        b->rows++;
        return "";
    }
    if (cmd == "pattern") {
        long size;
        uint32_t v[2];
        if (!b) return "no bitmap \"" + w[1] + "\"";
        if (w.size() != 6 || w[2] != "checker" || !integer(w[3], 1, 4096, &size) ||
            !word(w[4], word_max(b->bitmap), &v[0]) || !word(w[5], word_max(b->bitmap), &v[1]))
            return "pattern NAME checker SIZE W0 W1";
        hsGBitmap& bm = b->bitmap;
        for (int32_t y = 0; y < bm.Height(); y++)
            for (int32_t x = 0; x < bm.Width(); x++)
                put(bm, x, y, v[((x / size) + (y / size)) & 1]);
        b->rows = bm.Height();
        return "";
    }
    if (cmd == "palette" || cmd == "transparent") {
        if (!b) return "no bitmap \"" + w[1] + "\"";
        if (b->bitmap.GetConfig() != hsGBitmap::kConfigIndex8)
            return cmd + " needs an index8 bitmap";
        if (cmd == "transparent") {
            long index;
            if (w.size() != 3 || !integer(w[2], 0, 255, &index))
                return "transparent NAME INDEX (0..255)";
            b->bitmap.SetTransparentIndex(uint8_t(index));
            b->bitmap.SetFlags(b->bitmap.Flags() | hsGBitmap::kHasTransparentIndex);
            return "";
        }
        if (w.size() < 3 || w.size() - 2 > 256) return "palette NAME C... (1 to 256 entries)";
        uint32_t entries[256];
        for (size_t i = 2; i < w.size(); i++)
            if (!word(w[i], 0xFFFFFFFFu, &entries[i - 2]))
                return "bad palette entry \"" + w[i] + "\"";
        hsGColorTable* t = new hsGColorTable();
        t->SetCount(int32_t(w.size() - 2));
        t->SetColors(0, int32_t(w.size() - 2), entries);
        b->bitmap.SetColorTable(t);
        t->Release();
        return "";
    }
    if (cmd == "sprite") {
        long x, y, alpha = 255;
        if ((w.size() != 4 && w.size() != 5) || !integer(w[2], -30000, 30000, &x) ||
            !integer(w[3], -30000, 30000, &y) || (w.size() == 5 && !integer(w[4], 0, 255, &alpha)))
            return "sprite NAME X Y [ALPHA] (whole pixels, alpha 0..255)";
        std::string e = complete(b, w[1]);
        if (!e.empty()) return e;
        c.op = 0;
        c.x = int32_t(x);
        c.y = int32_t(y);
        c.alpha = int32_t(alpha);
    } else if (cmd == "image") {
        if (w.size() != 4 || !agl_scene_number(w[2], &c.fx) || !agl_scene_number(w[3], &c.fy))
            return "image NAME X Y";
        std::string e = complete(b, w[1]);
        if (!e.empty()) return e;
        c.op = 1;
    } else { // shader bitmap NAME TILE
        static const char* const kTiles[] = {"clamp", "repeat", "mirror", "decal"};
        c.tile = -1;
        for (int i = 0; i < 4; i++)
            if (w.size() == 4 && w[3] == kTiles[i]) c.tile = i;
        if (c.tile < 0) return "shader bitmap NAME clamp|repeat|mirror|decal";
        std::string e = complete(b, w[2]);
        if (!e.empty()) return e;
        c.op = 2;
    }
    c.bitmap = b;
    int32_t thrown = aglscene_guarded([&] { run(c); });
    if (thrown) return "the engine failed (S32, " + std::to_string(thrown) + ")";
    return "";
}
