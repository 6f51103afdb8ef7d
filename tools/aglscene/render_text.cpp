// The text commands of a render: font, size, alignment, spacing, underline and text drawn
// through the raster device.
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"

const char kAglTextCommands[] =
    "Text commands (the text is UTF-8 in double quotes; escapes \\\", \\\\ and \\u{HEX}):\n"
    "  font sans|serif|mono [bold] [italic]   textsize S   textalign left|centre|right\n"
    "  spacing LETTER WORD   underline on|off\n"
    "  text X Y \"...\"                 the left of the baseline at X, Y (with textalign left)\n";

namespace {

const char* const kTextCommands[] = {"font",    "textsize",  "textalign",
                                     "spacing", "underline", "text"};

hsGTextLayout layout_of(const hsGAttribute* a) {
    const hsGTextLayout* l = a->GetTextLayout();
    return l ? *l : hsGTextLayout();
}

void set_layout(hsGAttribute* a, const hsGTextLayout& l) {
    a->SetTextLayout(l.IsZero() ? nullptr : &l);
}

struct TextCall {
    AglRender* r;
    const std::string* bytes;
    hsGFixed x, y;
    const hsGMatrix* matrix;
};

int32_t draw_text(TextCall& c) {
    volatile int32_t thrown = 0;
    NQ_TRY(frame) {
        agl_render_sync_matrix(c.r->device, *c.matrix);
        c.r->device->SetDeviceClip(c.r->clipped ? &c.r->clip : nullptr);
        c.r->device->DrawText(int32_t(c.bytes->size()), c.bytes->data(), c.x, c.y, c.r->attr);
    }
    NQ_CATCH(frame) {
        thrown = frame.fValue ? frame.fValue : -1;
    }
    NQ_END_TRY
    return thrown;
}

} // namespace

bool agl_render_is_text_command(const std::string& word) {
    for (const char* c : kTextCommands)
        if (word == c) return true;
    return false;
}

std::string agl_render_text_command(AglRender* r, const std::vector<std::string>& w,
                                    const hsGMatrix& matrix) {
    const std::string& cmd = w[0];
    hsGAttribute* a = r->attr;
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
        a->SetFont(reinterpret_cast<void*>(uintptr_t(agl_font_id(w[1].c_str(), bold, italic))));
        return "";
    }
    if (cmd == "textsize") {
        hsGFixed s;
        if (w.size() != 2 || !agl_scene_number(w[1], &s) || s <= 0 || s > (1000 << 16))
            return "bad text size";
        a->SetTextSize(s);
        return "";
    }
    if (cmd == "textalign") {
        hsGTextLayout l = layout_of(a);
        if (w.size() != 2) return "wrong arguments for textalign";
        if (w[1] == "left")
            l.alignment = 0;
        else if (w[1] == "centre")
            l.alignment = 0x8000;
        else if (w[1] == "right")
            l.alignment = 0x10000;
        else
            return "textalign is left, centre or right";
        set_layout(a, l);
        return "";
    }
    if (cmd == "spacing") {
        hsGTextLayout l = layout_of(a);
        if (w.size() != 3 || !agl_scene_number(w[1], &l.letterSpacing) ||
            !agl_scene_number(w[2], &l.wordSpacing))
            return "wrong arguments for spacing";
        set_layout(a, l);
        return "";
    }
    if (cmd == "underline") {
        if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "underline is on or off";
        hsGTextStyle style;
        if (a->GetTextStyle()) style = *a->GetTextStyle();
        style.underlineThickness = style.underlinePosition = w[1] == "on" ? 4096 : 0;
        a->SetTextStyle(style.IsIdentity() ? nullptr : &style);
        return "";
    }
    // text X Y "..."
    hsGFixed x, y;
    if (w.size() != 4 || !agl_scene_number(w[1], &x) || !agl_scene_number(w[2], &y))
        return "wrong arguments for text";
    const std::string& q = w[3];
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') return "the text is in double quotes";
    std::string bytes, error;
    if (!agl_text_unescape(q.substr(1, q.size() - 2), &bytes, &error)) return error;
    if (bytes.size() > 4096) return "text too long";
    TextCall c = {r, &bytes, x, y, &matrix};
    int32_t thrown = draw_text(c);
    if (thrown) return "text failed (" + std::to_string(thrown) + ")";
    return "";
}
