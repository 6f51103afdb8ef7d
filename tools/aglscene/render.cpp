// The render commands of scenes.
#include "tools/aglscene/render.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "browser/framework/agl/impulse/HSScan.h"
#include "browser/framework/agl/impulse/hsGBlitter.h"
#include "browser/framework/agl/impulse/hsGColorTable.h"
#include "browser/framework/agl/impulse/hsGXferMode.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tools/aglscene/guarded.h"
#include "tools/aglscene/scene.h"

const char kAglRenderCommands[] =
    "Render commands (aglscene render; numbers as above, colours 0xAARRGGBB):\n"
    "  canvas W H 565|rgb32|argb32|a8|index8 [COLOUR]  first: the bitmap (at most 4096 x 4096),\n"
    "                                erased with COLOUR (default 0xFF000000); index8 uses the\n"
    "                                default palette\n"
    "  colour COLOUR                 the attribute's colour\n"
    "  fillrule nonzero|evenodd      the fill rule of fill and clip path\n"
    "  fill                          the current path (matrix applied), scan converted\n"
    "  fillrect L T R B   framerect L T R B WX WY   hairrect L T R B   antirect L T R B\n"
    "  clip rect L T R B             the clip (pixels, rounded); clip union|intersect|\n"
    "                                difference|xor L T R B combine it with a rectangle;\n"
    "                                clip path intersects it with the current path; clip none\n"
    "  xfer none|clear|src|dstover|srcin|dstin|srcout|dstout|srcover|saturation N|\n"
    "       xor 0xRRGGBB|invert      the attribute's transfer mode\n"
    "  erase COLOUR                  every pixel within the clip\n";

namespace {

const char* const kCommands[] = {"canvas", "colour", "fillrule", "fill", "fillrect", "framerect",
                                 "hairrect", "antirect", "clip", "xfer", "erase"};

bool parse_colour(const std::string& w, uint32_t* out, bool rgbOnly = false) {
    if (w.size() < 3 || w.size() > 10 || w[0] != '0' || (w[1] != 'x' && w[1] != 'X')) return false;
    uint32_t v = 0;
    for (size_t i = 2; i < w.size(); i++) {
        char c = w[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | uint32_t(d);
    }
    if (rgbOnly && v > 0xFFFFFF) return false;
    *out = v;
    return true;
}

bool numbers(const std::vector<std::string>& w, size_t from, size_t count, hsGFixed* out) {
    if (w.size() != from + count) return false;
    for (size_t i = 0; i < count; i++)
        if (!agl_scene_number(w[from + i], &out[i])) return false;
    return true;
}

int32_t px(hsGFixed v) {
    return int32_t((int64_t(v) + 0x8000) >> 16);
}

// The clip in force: the canvas bounds, cut by the user clip.
void device_clip(const AglRender& r, hsGRegion* out) {
    hsGIRect all = {0, 0, r.bitmap.Width(), r.bitmap.Height()};
    out->SetRect(all);
    if (r.clipped) out->Intersect(r.clip, all);
}

// A render command under a try frame. It must own no memory of the C++ library.
struct Call {
    AglRender* r;
    const std::vector<std::string>* words;
    const hsPath* path;
    const hsGMatrix* matrix;
    hsGFixed v[6];
    uint32_t colour;
    int32_t kind;
};

void draw(Call& c) {
    AglRender* r = c.r;
    const std::string& cmd = (*c.words)[0];
    hsGRegion& clip = r->work;
    device_clip(*r, &clip);
    hsGRect rect = {c.v[0], c.v[1], c.v[2], c.v[3]};
    if (cmd == "erase") {
        hsGRegion* cl = r->clipped ? &clip : nullptr;
        r->bitmap.EraseColor(hsGColor::FromARGB(c.colour), cl);
        return;
    }
    if (cmd == "fill") {
        hsPathTemp p(*c.path);
        p.path.Transform(c.matrix);
        p.path.SetFlags(r->evenOdd ? 1 : 0);
        hsGAutoBlitter b(r->attr->GetBlitter(r->bitmap, 0, c.matrix, nullptr));
        HSScan::FillPath(p.path, &clip, b.get(), true);
        return;
    }
    if (cmd == "clip") {
        if (c.kind == 5) { // path
            hsPathTemp p(*c.path);
            p.path.Transform(c.matrix);
            p.path.SetFlags(r->evenOdd ? 1 : 0);
            hsGRegion& pr = r->work2;
            pr.SetPath(p.path, false);
            if (r->clipped)
                r->clip.Intersect(r->clip, pr);
            else
                r->clip = pr;
            r->clipped = true;
            return;
        }
        hsGIRect ir = {px(c.v[0]), px(c.v[1]), px(c.v[2]), px(c.v[3])};
        hsGRegion rr(ir);
        if (c.kind == 0 || !r->clipped) {
            hsGRegion all(hsGIRect{0, 0, r->bitmap.Width(), r->bitmap.Height()});
            if (c.kind == 0) {
                r->clip = rr;
            } else {
                // Without a clip the canvas is the first operand.
                r->clip = all;
            }
            r->clipped = true;
            if (c.kind == 0) return;
        }
        switch (c.kind) {
        case 1:
            r->clip.Union(r->clip, rr);
            break;
        case 2:
            r->clip.Intersect(r->clip, rr);
            break;
        case 3:
            r->clip.Difference(r->clip, rr);
            break;
        case 4:
            r->clip.Xor(r->clip, rr);
            break;
        }
        return;
    }
    if (cmd == "antirect") {
        hsGAutoBlitter cov(r->attr->GetBlitter(r->bitmap, 1, nullptr, nullptr));
        hsGAutoBlitter opaque(r->attr->GetBlitter(r->bitmap, 0, nullptr, nullptr));
        HSScan::AntiFillRect(rect, &clip, cov.get(), opaque.get());
        return;
    }
    hsGAutoBlitter b(r->attr->GetBlitter(r->bitmap, 0, nullptr, nullptr));
    if (cmd == "fillrect")
        HSScan::FillRect(rect, (r->attr->GetFlags() & hsGAttribute::kOnePixelRect_Flag) != 0, &clip, b.get());
    else if (cmd == "framerect")
        HSScan::FrameRect(rect, c.v[4], c.v[5], &clip, b.get());
    else if (cmd == "hairrect")
        HSScan::FrameHairRect(rect, &clip, b.get());
}

hsGXferMode* make_xfer(const std::vector<std::string>& w, std::string* error) {
    static const char* const kPD[] = {"clear", "src", "srcover", "dstover", "srcin", "dstin", "srcout", "dstout"};
    const std::string& name = w[1];
    for (int i = 0; i < 8; i++)
        if (name == kPD[i]) {
            if (w.size() != 2) break;
            return hsGXferMode::Create(i);
        }
    if (name == "invert" && w.size() == 2) return new hsGInvertXferMode();
    if (name == "saturation" && w.size() == 3) {
        char* end;
        long n = strtol(w[2].c_str(), &end, 10);
        if (*end || n < 0 || n > 255) {
            *error = "saturation takes 0..255";
            return nullptr;
        }
        return new hsGSaturationXferMode(int32_t(n));
    }
    uint32_t rgb;
    if (name == "xor" && w.size() == 3 && parse_colour(w[2], &rgb, true))
        return new hsGXorXferMode(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    *error = "wrong arguments for xfer";
    return nullptr;
}

} // namespace

bool agl_render_colour(const std::string& word, uint32_t* out) {
    return parse_colour(word, out);
}

AglRender::~AglRender() {
    agl_render_free_device(this);
    agl_render_free_text(this);
    if (attr) attr->Release();
    agl_render_free_bitmaps(this);
    delete pixels;
}

bool agl_render_is_command(const std::string& word) {
    for (const char* c : kCommands)
        if (word == c) return true;
    return agl_render_is_device_command(word) || agl_render_is_image_command({word}) ||
           agl_render_is_text_command(word);
}

std::string agl_render_command(AglRender* r, const std::vector<std::string>& w, const hsPath& path,
                               const hsGMatrix& matrix) {
    const std::string& cmd = w[0];
    if (cmd == "canvas") {
        if (r->pixels) return "canvas given twice";
        if (w.size() != 4 && w.size() != 5) return "wrong arguments for canvas";
        char* end;
        long width = strtol(w[1].c_str(), &end, 10);
        if (*end || width < 1 || width > r->maxSide) return "canvas width out of range";
        long height = strtol(w[2].c_str(), &end, 10);
        if (*end || height < 1 || height > r->maxSide) return "canvas height out of range";
        static const struct {
            const char* name;
            uint8_t config;
        } kConfigs[] = {{"565", hsGBitmap::kConfig565},
                        {"rgb32", hsGBitmap::kConfigRGB32},
                        {"argb32", hsGBitmap::kConfigARGB32},
                        {"a8", hsGBitmap::kConfigA8},
                        {"index8", hsGBitmap::kConfigIndex8}};
        int config = -1;
        for (const auto& k : kConfigs)
            if (w[3] == k.name) config = k.config;
        if (config < 0) return "unknown canvas format \"" + w[3] + "\"";
        uint32_t colour = 0xFF000000;
        if (w.size() == 5 && !parse_colour(w[4], &colour)) return "bad colour \"" + w[4] + "\"";
        r->bitmap.SetConfigAndSize(uint8_t(config), int32_t(width), int32_t(height));
        r->pixels = new std::vector<uint8_t>(size_t(r->bitmap.ByteSize()));
        r->bitmap.SetPixels(r->pixels->data());
        if (config == hsGBitmap::kConfigIndex8) {
            hsGColorTable* t = new hsGColorTable();
            t->SetDefaultColors();
            r->bitmap.SetColorTable(t);
            t->Release();
        }
        r->attr = new hsGAttribute(0);
        r->bitmap.EraseColor(hsGColor::FromARGB(colour));
        agl_render_make_device(r);
        return "";
    }
    if (!r->pixels) return "the first render command must be canvas";
    if (agl_render_is_image_command(w)) return agl_render_image_command(r, w, matrix);
    if (agl_render_is_device_command(cmd)) return agl_render_device_command(r, w, path, matrix);
    if (agl_render_is_text_command(cmd)) return agl_render_text_command(r, w, matrix);
    Call c = {r, &w, &path, &matrix, {0, 0, 0, 0, 0, 0}, 0, 0};
    if (cmd == "colour" || cmd == "erase") {
        if (w.size() != 2 || !parse_colour(w[1], &c.colour)) return "wrong arguments for " + cmd;
        if (cmd == "colour") {
            r->attr->SetColor(hsGColor::FromARGB(c.colour));
            return "";
        }
    } else if (cmd == "fillrule") {
        if (w.size() != 2 || (w[1] != "nonzero" && w[1] != "evenodd")) return "fillrule nonzero|evenodd";
        r->evenOdd = w[1] == "evenodd";
        return "";
    } else if (cmd == "xfer") {
        if (w.size() < 2) return "wrong arguments for xfer";
        if (w[1] == "none" && w.size() == 2) {
            r->attr->SetXferMode(nullptr);
            return "";
        }
        std::string error;
        hsGXferMode* m = make_xfer(w, &error);
        if (!m) return error;
        r->attr->SetXferMode(m);
        m->Release();
        return "";
    } else if (cmd == "fill") {
        if (w.size() != 1) return "fill takes no arguments";
    } else if (cmd == "fillrect" || cmd == "hairrect" || cmd == "antirect") {
        if (!numbers(w, 1, 4, c.v)) return "wrong arguments for " + cmd;
    } else if (cmd == "framerect") {
        if (!numbers(w, 1, 6, c.v)) return "wrong arguments for framerect";
    } else if (cmd == "clip") {
        static const char* const kKinds[] = {"rect", "union", "intersect", "difference", "xor"};
        if (w.size() == 2 && w[1] == "none") {
            r->clip.SetEmpty();
            r->clipped = false;
            return "";
        }
        if (w.size() == 2 && w[1] == "path") {
            c.kind = 5;
        } else {
            c.kind = -1;
            for (int i = 0; i < 5; i++)
                if (w.size() > 1 && w[1] == kKinds[i]) c.kind = i;
            if (c.kind < 0 || !numbers(w, 2, 4, c.v)) return "wrong arguments for clip";
        }
    }
    int32_t thrown = aglscene_guarded([&] { draw(c); });
    if (thrown) return "the engine failed (S32, " + std::to_string(thrown) + ")";
    return "";
}

bool agl_render_write_png(const AglRender& r, const char* file, std::string* error) {
    if (!r.pixels) {
        *error = "no canvas";
        return false;
    }
    const hsGBitmap& b = r.bitmap;
    int32_t w = b.Width(), h = b.Height();
    int channels = 4, type = PNG_COLOR_TYPE_RGBA;
    if (b.GetConfig() == hsGBitmap::kConfig565) {
        channels = 3;
        type = PNG_COLOR_TYPE_RGB;
    } else if (b.GetConfig() == hsGBitmap::kConfigA8) {
        channels = 1;
        type = PNG_COLOR_TYPE_GRAY;
    }
    std::vector<uint8_t> out(size_t(w) * h * channels);
    for (int32_t y = 0; y < h; y++) {
        const uint8_t* row = b.RowAddr(y);
        uint8_t* o = &out[size_t(y) * w * channels];
        for (int32_t x = 0; x < w; x++) {
            uint32_t p;
            switch (b.GetConfig()) {
            case hsGBitmap::kConfig565:
                p = hsG565To32(reinterpret_cast<const uint16_t*>(row)[x]);
                break;
            case hsGBitmap::kConfigA8:
                o[x] = row[x];
                continue;
            case hsGBitmap::kConfigIndex8:
                p = b.ColorTable()->GetColor(row[x]);
                break;
            case hsGBitmap::kConfigRGB32:
                p = reinterpret_cast<const uint32_t*>(row)[x] | 0xFF000000u;
                break;
            default:
                p = reinterpret_cast<const uint32_t*>(row)[x];
                break;
            }
            uint8_t* q = o + x * channels;
            q[0] = uint8_t(hsGGetR32(p));
            q[1] = uint8_t(hsGGetG32(p));
            q[2] = uint8_t(hsGGetB32(p));
            if (channels == 4) q[3] = uint8_t(hsGGetA32(p));
        }
    }
    FILE* f = fopen(file, "wb");
    if (!f) {
        *error = std::string("cannot write ") + file;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        *error = "libpng failed";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < h; y++)
        png_write_row(png, &out[size_t(y) * w * channels]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

bool agl_render_write_raw(const AglRender& r, const char* file, std::string* error) {
    if (!r.pixels) {
        *error = "no canvas";
        return false;
    }
    FILE* f = fopen(file, "wb");
    if (!f || fwrite(r.pixels->data(), 1, r.pixels->size(), f) != r.pixels->size()) {
        if (f) fclose(f);
        *error = std::string("cannot write ") + file;
        return false;
    }
    fclose(f);
    return true;
}
