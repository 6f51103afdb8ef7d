// The render commands that draw through the engine's raster device: the attribute's stroke,
// anti-aliasing, dash and glow settings, drawing of the scene's path, lines, rectangles and
// ovals, the device's state stack, layers, origin and scrolling.
#include <cstdlib>
#include <cstring>

#include "browser/framework/agl/effects/hsGDashPathEffect.h"
#include "browser/framework/agl/effects/hsGGradientShader.h"
#include "browser/framework/agl/effects/hsGGlowMaskFilter.h"
#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tools/aglscene/guarded.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"

const char kAglDeviceCommands[] =
    "Device commands (drawn through the raster device with the scene's matrix and the clip):\n"
    "  aa on|off   stroke W   fillmode   cap butt|round|square   join miter|round|bevel\n"
    "  miter L   minwidth W   dash I1 I2 ... [phase P] [fit]   dash none\n"
    "  glow INNER OUTER [REFSIZE] [keep]   glow none\n"
    "  draw (the current path)   line X0 Y0 X1 Y1 (four numbers; two extend the path)\n    drawrect L T R B   drawoval L T R B\n"
    "  save   restore   restoreto N   savelayer L T R B   origin X Y\n"
    "  scroll L T R B DX DY          prints \"repaint L T R B\" for each rectangle to repaint\n"
    "  gradient X0 Y0 X1 Y1 clamp|repeat|mirror|decal C0 C1 [C2 ...] [at P0 P1 ...]\n"
    "                                a linear gradient shader (at most 16 stops)   shader none\n"
    "                                (\"shader bitmap\" under Image commands)\n";

namespace {

const char* const kDeviceCommands[] = {"aa", "stroke", "fillmode", "cap", "join", "miter", "minwidth", "dash",
                                       "glow", "draw", "line", "drawrect", "drawoval", "save", "restore",
                                       "restoreto", "savelayer", "origin", "scroll",
                                       "gradient", "shader"};

constexpr size_t kMaxIntervals = 64;
constexpr int32_t kMaxStops = 16;

bool nums(const std::vector<std::string>& w, size_t from, size_t count, hsGFixed* out) {
    if (w.size() != from + count) return false;
    for (size_t i = 0; i < count; i++)
        if (!agl_scene_number(w[from + i], &out[i])) return false;
    return true;
}

bool integer(const std::string& s, long lo, long hi, long* out) {
    char* end;
    long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// One device command under a try frame; it must own no memory of the C++ library.
struct DeviceCall {
    AglRender* r;
    int32_t op;
    hsGFixed v[kMaxIntervals + 2];
    int32_t count;
    bool flag;
    const hsPath* path;
    const hsGMatrix* matrix;
    int32_t thrown;
    int32_t tile;
    bool positions;
};

} // namespace

void agl_render_sync_matrix(hsGRasterDevice* d, const hsGMatrix& scene) {
    hsGMatrix cur = d->TopState()->matrix;
    if (cur == scene) return;
    hsGMatrix inv, delta;
    if (!cur.Invert(&inv)) return;
    delta.SetConcat(inv, scene);
    d->Concat(delta);
}

namespace {

void run(DeviceCall& c) {
    AglRender* r = c.r;
    hsGRasterDevice* d = r->device;
    hsGAttribute* a = r->attr;
    d->SetDeviceClip(r->clipped ? &r->clip : nullptr);
    switch (c.op) {
    case 0: { // dash
        if (c.count == 0) {
            a->SetPathEffect(nullptr);
            return;
        }
        hsGDashPathEffect* e = hsGDashPathEffect::Make(c.count, c.v, c.v[kMaxIntervals], c.flag, 0);
        a->SetPathEffect(e);
        e->Release();
        return;
    }
    case 1: { // glow
        if (c.count == 0) {
            a->SetMaskFilter(nullptr);
            return;
        }
        hsGGlowMaskFilter* g = new hsGGlowMaskFilter(c.v[0], c.v[1], c.flag, c.v[2]);
        a->SetMaskFilter(g);
        g->Release();
        return;
    }
    case 2: { // draw
        agl_render_sync_matrix(d, *c.matrix);
        hsPathTemp p(*c.path);
        p.path.SetFlags(r->evenOdd ? 1 : 0);
        d->DrawPath(p.path, a);
        return;
    }
    case 3:
        agl_render_sync_matrix(d, *c.matrix);
        d->DrawLine(hsGPoint{c.v[0], c.v[1]}, hsGPoint{c.v[2], c.v[3]}, a);
        return;
    case 4:
        agl_render_sync_matrix(d, *c.matrix);
        d->DrawRect(hsGRect{c.v[0], c.v[1], c.v[2], c.v[3]}, a);
        return;
    case 5:
        agl_render_sync_matrix(d, *c.matrix);
        d->DrawOval(hsGRect{c.v[0], c.v[1], c.v[2], c.v[3]}, a);
        return;
    case 6:
        d->Save();
        return;
    case 7:
        d->Restore();
        return;
    case 8:
        d->RestoreToCount(c.count);
        return;
    case 9: {
        agl_render_sync_matrix(d, *c.matrix);
        hsGRect b = {c.v[0], c.v[1], c.v[2], c.v[3]};
        d->SaveLayer(&b, a);
        return;
    }
    case 10:
        d->SetOrigin(c.count, int32_t(c.v[0]));
        return;
    case 11: // scroll; the repaint region stays in r->work for printing
        d->Scroll(hsGIRect{c.v[0], c.v[1], c.v[2], c.v[3]}, c.v[4], c.v[5], &r->work);
        return;
    case 12: { // gradient: points, colours from v[4], positions after them
        if (c.count == 0) {
            a->SetShader(nullptr);
            return;
        }
        hsGColor colours[kMaxStops];
        for (int32_t i = 0; i < c.count; i++)
            colours[i] = hsGColor::FromARGB(uint32_t(c.v[4 + i]));
        hsGLinearGradient* g = new hsGLinearGradient(hsGPoint{c.v[0], c.v[1]}, hsGPoint{c.v[2], c.v[3]});
        hsGAutoUnref<hsGLinearGradient> guard(g);
        g->SetStops(c.count, colours, c.positions ? &c.v[4 + kMaxStops] : nullptr, uint8_t(c.tile));
        a->SetShader(g);
        return;
    }
    }
}

} // namespace

bool agl_render_is_device_command(const std::string& word) {
    for (const char* c : kDeviceCommands)
        if (word == c) return true;
    return false;
}

void agl_render_make_device(AglRender* r) {
    r->device = new hsGRasterDevice();
    r->device->SetBitmap(&r->bitmap, false);
}

void agl_render_free_device(AglRender* r) {
    if (r->device) r->device->Release();
    r->device = nullptr;
}

std::string agl_render_device_command(AglRender* r, const std::vector<std::string>& w, const hsPath& path,
                                      const hsGMatrix& matrix) {
    const std::string& cmd = w[0];
    hsGAttribute* a = r->attr;
    DeviceCall c = {};
    c.r = r;
    c.path = &path;
    c.matrix = &matrix;
    hsGFixed v[6];
    if (cmd == "aa") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "aa on|off";
        uint32_t f = a->GetFlags();
        a->SetFlags(w[1] == "on" ? f | hsGAttribute::kSmooth_Flag : f & ~hsGAttribute::kSmooth_Flag);
        return "";
    }
    if (cmd == "stroke") {
        if (!nums(w, 1, 1, v)) return "stroke W";
        a->SetStrokeWidth(v[0]);
        a->SetFlags(a->GetFlags() | hsGAttribute::kStroke_Flag);
        return "";
    }
    if (cmd == "fillmode") {
        if (w.size() != 1) return "fillmode takes no arguments";
        a->SetFlags(a->GetFlags() & ~hsGAttribute::kStroke_Flag);
        return "";
    }
    if (cmd == "cap" || cmd == "join") {
        static const char* const kCaps[] = {"butt", "round", "square"};
        static const char* const kJoins[] = {"miter", "round", "bevel"};
        const char* const* names = cmd == "cap" ? kCaps : kJoins;
        for (int i = 0; i < 3; i++)
            if (w.size() == 2 && w[1] == names[i]) {
                if (cmd == "cap")
                    a->SetStrokeCap(uint8_t(i));
                else
                    a->SetStrokeJoin(uint8_t(i));
                return "";
            }
        return cmd == "cap" ? "cap butt|round|square" : "join miter|round|bevel";
    }
    if (cmd == "miter" || cmd == "minwidth") {
        if (!nums(w, 1, 1, v)) return cmd + " takes one number";
        if (cmd == "minwidth" && v[0] < 0) return "minwidth must not be negative";
        // A negative miter limit is the stroker's to refuse.
        if (cmd == "miter")
            a->SetMiterLimit(v[0]);
        else
            a->SetMinStrokeWidth(v[0]);
        return "";
    }
    if (cmd == "dash") {
        if (w.size() == 2 && w[1] == "none") {
            c.op = 0;
            c.count = 0;
        } else {
            size_t i = 1;
            c.op = 0;
            while (i < w.size() && w[i] != "phase" && w[i] != "fit") {
                if (c.count >= int32_t(kMaxIntervals) || !agl_scene_number(w[i], &c.v[c.count]))
                    return "dash I1 I2 ... [phase P] [fit] (at most 64 intervals)";
                c.count++;
                i++;
            }
            if (i + 1 < w.size() && w[i] == "phase") {
                if (!agl_scene_number(w[i + 1], &c.v[kMaxIntervals])) return "bad dash phase";
                i += 2;
            }
            if (i < w.size() && w[i] == "fit") {
                c.flag = true;
                i++;
            }
            if (i != w.size() || c.count == 0) return "dash I1 I2 ... [phase P] [fit]";
        }
    } else if (cmd == "glow") {
        c.op = 1;
        if (w.size() == 2 && w[1] == "none") {
            c.count = 0;
        } else {
            size_t n = w.size();
            if (n > 1 && w[n - 1] == "keep") {
                c.flag = true;
                n--;
            }
            if (n != 3 && n != 4) return "glow INNER OUTER [REFSIZE] [keep]";
            for (size_t i = 1; i < n; i++)
                if (!agl_scene_number(w[i], &c.v[i - 1])) return "bad glow size";
            c.count = 1;
        }
    } else if (cmd == "draw") {
        if (w.size() != 1) return "draw takes no arguments";
        c.op = 2;
    } else if (cmd == "line" || cmd == "drawrect" || cmd == "drawoval" || cmd == "savelayer") {
        if (!nums(w, 1, 4, c.v)) return "wrong arguments for " + cmd;
        c.op = cmd == "line" ? 3 : cmd == "drawrect" ? 4 : cmd == "drawoval" ? 5 : 9;
    } else if (cmd == "save" || cmd == "restore") {
        if (w.size() != 1) return cmd + " takes no arguments";
        c.op = cmd == "save" ? 6 : 7;
    } else if (cmd == "restoreto") {
        long n;
        if (w.size() != 2 || !integer(w[1], 0, 1000000, &n)) return "restoreto N";
        c.op = 8;
        c.count = int32_t(n);
    } else if (cmd == "shader") {
        if (w.size() != 2 || w[1] != "none") return "shader none";
        c.op = 12;
    } else if (cmd == "gradient") {
        static const char* const kTiles[] = {"clamp", "repeat", "mirror", "decal"};
        const char* usage = "gradient X0 Y0 X1 Y1 clamp|repeat|mirror|decal C0 C1 [C2 ...] [at P0 P1 ...]";
        if (w.size() < 7) return usage;
        for (int i = 0; i < 4; i++)
            if (!agl_scene_number(w[1 + i], &c.v[i])) return usage;
        c.tile = -1;
        for (int i = 0; i < 4; i++)
            if (w[5] == kTiles[i]) c.tile = i;
        if (c.tile < 0) return usage;
        size_t i = 6;
        for (; i < w.size() && w[i] != "at"; i++) {
            uint32_t colour;
            if (c.count >= kMaxStops || !agl_render_colour(w[i], &colour)) return "bad gradient colour (at most 16)";
            c.v[4 + c.count++] = hsGFixed(colour);
        }
        if (i < w.size()) {
            c.positions = true;
            if (w.size() - i - 1 != size_t(c.count)) return "one position a colour after at";
            for (int32_t k = 0; k < c.count; k++)
                if (!agl_scene_number(w[i + 1 + k], &c.v[4 + kMaxStops + k])) return "bad gradient position";
        }
        if (c.count == 0) return usage;
        c.op = 12;
    } else if (cmd == "origin") {
        long x, y;
        if (w.size() != 3 || !integer(w[1], -30000, 30000, &x) || !integer(w[2], -30000, 30000, &y))
            return "origin X Y (whole pixels)";
        c.op = 10;
        c.count = int32_t(x);
        c.v[0] = int32_t(y);
    } else if (cmd == "scroll") {
        long n[6];
        if (w.size() != 7) return "scroll L T R B DX DY";
        for (int i = 0; i < 6; i++)
            if (!integer(w[1 + i], -30000, 30000, &n[i])) return "scroll takes whole pixels";
        c.op = 11;
        for (int i = 0; i < 6; i++)
            c.v[i] = int32_t(n[i]);
    }
    if (c.op == 6 && r->device->GetSaveCount() >= 10000) return "too many saves";
    int32_t thrown = aglscene_guarded([&] { run(c); });
    if (thrown) return "the engine failed (S32, " + std::to_string(thrown) + ")";
    if (c.op == 11) {
        hsGRegion::RectIter it(r->work);
        hsGIRect one;
        if (!r->work.IsEmpty())
            while (it.Next(&one))
                r->output += "repaint " + std::to_string(one.left) + " " + std::to_string(one.top) + " " +
                             std::to_string(one.right) + " " + std::to_string(one.bottom) + "\n";
    }
    return "";
}
