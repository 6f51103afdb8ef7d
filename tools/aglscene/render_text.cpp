// The text commands of a render: the text paint's font, size, alignment, anchor, spacing,
// underline, shadow and plain layers and opacity, and text drawn through the toolkit's canvas
// over the scene's canvas with the scene's matrix and clip.
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/graphics/NqPaint.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"

const char kAglTextCommands[] =
    "Text commands (the text is UTF-8 in double quotes; escapes \\\", \\\\ and \\u{HEX}); text is\n"
    "drawn in the colour of the colour command through the toolkit's canvas and paint:\n"
    "  font sans|serif|mono [bold] [italic]   textsize S   textalign left|centre|right\n"
    "  anchor left|right|centre baseline|top|bottom|centre   spacing LETTER WORD\n"
    "  underline on|off   opacity N (0-255)\n"
    "  shadow DX DY 0xAARRGGBB        adds a soft-shadow layer of the paint in that colour\n"
    "  layer DX DY                    adds a layer of the paint in the current colour\n"
    "  layer none                     removes the layers (the paint itself is drawn again)\n"
    "  text X Y \"...\"                 the left of the baseline at X, Y (unless anchor says\n"
    "                                 otherwise)\n"
    "  textellipsis X Y W \"...\"       the text cut to width W with \"...\"\n";

namespace {

const char* const kTextCommands[] = {"font",    "textsize",  "textalign",   "anchor",
                                     "spacing", "underline", "opacity",     "shadow",
                                     "layer",   "text",      "textellipsis"};

uint32_t argb_of(const hsGColor& c) {
    return uint32_t(c.a >> 8) << 24 | uint32_t(c.r >> 8) << 16 | uint32_t(c.g >> 8) << 8 |
           uint32_t(c.b >> 8);
}

NqPaint* paint_of(AglRender* r) {
    if (!r->textPaint) r->textPaint = new NqPaint();
    r->textPaint->setColor(argb_of(r->attr->GetColor()));
    return r->textPaint;
}

struct TextCall {
    AglRender* r;
    const std::string* bytes;
    hsGFixed x, y, width;
    bool ellipsis;
    const hsGMatrix* matrix;
};

// A canvas over the scene's canvas, deleted when the scope ends or an exception passes.
class SceneCanvas : public NqStackCleanup {
  public:
    SceneCanvas(AglRender* r, const hsGMatrix& m) : fCanvas(new NqCanvas()) {
        fCanvas->setBitmap(&r->bitmap);
        fCanvas->concat(m);
        if (r->clipped) fCanvas->setClipRgn(&r->clip);
    }
    ~SceneCanvas() override { delete fCanvas; }
    NqCanvas* operator->() const { return fCanvas; }

  private:
    NqCanvas* fCanvas;
};

int32_t draw_text(TextCall& c) {
    volatile int32_t thrown = 0;
    NQ_TRY(frame) {
        SceneCanvas canvas(c.r, *c.matrix);
        const NqPaint& p = *paint_of(c.r);
        int32_t n = int32_t(c.bytes->size());
        if (c.ellipsis)
            canvas->drawTextEllipsis(c.bytes->data(), n, c.x, c.y, c.width, p, c.r->textAnchor);
        else
            canvas->drawText(c.bytes->data(), n, c.x, c.y, p, c.r->textAnchor);
    }
    NQ_CATCH(frame) {
        thrown = frame.fValue ? frame.fValue : -1;
    }
    NQ_END_TRY
    return thrown;
}

bool quoted(const std::string& q, std::string* bytes, std::string* error) {
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') {
        *error = "the text is in double quotes";
        return false;
    }
    if (!agl_text_unescape(q.substr(1, q.size() - 2), bytes, error)) return false;
    if (bytes->size() > 4096) {
        *error = "text too long";
        return false;
    }
    return true;
}

} // namespace

void agl_render_free_text(AglRender* r) {
    delete r->textPaint;
    r->textPaint = nullptr;
}

bool agl_render_is_text_command(const std::string& word) {
    for (const char* c : kTextCommands)
        if (word == c) return true;
    return false;
}

std::string agl_render_text_command(AglRender* r, const std::vector<std::string>& w,
                                    const hsGMatrix& matrix) {
    const std::string& cmd = w[0];
    NqPaint* p = paint_of(r);
    if (cmd == "font") {
        if (w.size() < 2 || w.size() > 4) return "wrong arguments for font";
        if (w[1] != "sans" && w[1] != "serif" && w[1] != "mono")
            return "font is sans, serif or mono";
        bool bold = false, italic = false;
        for (size_t i = 2; i < w.size(); i++) {
            if (w[i] == "bold" && !bold)
                bold = true;
            else if (w[i] == "italic" && !italic)
                italic = true;
            else
                return "font takes bold and italic after the family";
        }
        p->setFont(NqFontID(agl_font_id(w[1].c_str(), bold, italic)));
        return "";
    }
    if (cmd == "textsize") {
        hsGFixed s;
        if (w.size() != 2 || !agl_scene_number(w[1], &s) || s <= 0 || s > (1000 << 16))
            return "bad text size";
        p->setTextSize(s);
        return "";
    }
    if (cmd == "textalign") {
        static const char* const kAligns[] = {"left", "centre", "right"};
        for (uint32_t i = 0; i < 3; i++)
            if (w.size() == 2 && w[1] == kAligns[i]) {
                p->setTextAlign(i);
                return "";
            }
        return "textalign is left, centre or right";
    }
    if (cmd == "anchor") {
        static const char* const kH[] = {"left", "right", "centre"};
        static const char* const kV[] = {"baseline", "top", "bottom", "centre"};
        if (w.size() != 3) return "wrong arguments for anchor";
        int32_t h = -1, v = -1;
        for (int32_t i = 0; i < 3; i++)
            if (w[1] == kH[i]) h = i;
        for (int32_t i = 0; i < 4; i++)
            if (w[2] == kV[i]) v = i;
        if (h < 0 || v < 0) return "anchor is left|right|centre baseline|top|bottom|centre";
        r->textAnchor = uint32_t(h) | uint32_t(v) << 2;
        return "";
    }
    if (cmd == "spacing") {
        hsGFixed letter, word;
        if (w.size() != 3 || !agl_scene_number(w[1], &letter) || !agl_scene_number(w[2], &word))
            return "wrong arguments for spacing";
        p->setLetterSpacing(letter);
        p->setWordSpacing(word);
        return "";
    }
    if (cmd == "underline") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "underline is on or off";
        uint32_t style = p->getFontStyle() & ~uint32_t(NqPaint::kUnderline_FontStyle);
        p->setFontStyle(w[1] == "on" ? style | NqPaint::kUnderline_FontStyle : style);
        return "";
    }
    if (cmd == "opacity") {
        hsGFixed v;
        if (w.size() != 2 || !agl_scene_number(w[1], &v) || v < 0 || v > (255 << 16) ||
            (v & 0xFFFF))
            return "opacity is 0 to 255";
        p->setOpacity(uint8_t(v >> 16));
        return "";
    }
    if (cmd == "shadow" || cmd == "layer") {
        if (cmd == "layer" && w.size() == 2 && w[1] == "none") {
            p->clearLayers();
            return "";
        }
        hsGFixed dx, dy;
        uint32_t colour = p->getColor();
        bool shadow = cmd == "shadow";
        if (w.size() != (shadow ? 4u : 3u) || !agl_scene_number(w[1], &dx) ||
            !agl_scene_number(w[2], &dy) || (shadow && !agl_render_colour(w[3], &colour)))
            return shadow ? "wrong arguments for shadow" : "wrong arguments for layer";
        if (p->getLayerCount() >= 16) return "at most 16 layers";
        NqPaint layer(*p);
        layer.setColor(colour);
        if (shadow) layer.setShadow(true);
        p->addLayer(layer, dx, dy);
        return "";
    }
    // text X Y "..." and textellipsis X Y W "..."
    bool ellipsis = cmd == "textellipsis";
    hsGFixed x, y, width = 0;
    size_t n = ellipsis ? 5 : 4;
    if (w.size() != n || !agl_scene_number(w[1], &x) || !agl_scene_number(w[2], &y) ||
        (ellipsis && (!agl_scene_number(w[3], &width) || width < 0)))
        return "wrong arguments for " + cmd;
    std::string bytes, error;
    if (!quoted(w[n - 1], &bytes, &error)) return error;
    TextCall c = {r, &bytes, x, y, width, ellipsis, &matrix};
    int32_t thrown = draw_text(c);
    if (thrown) return cmd + " failed (" + std::to_string(thrown) + ")";
    return "";
}
