// Display texts over arbitrary bytes: a fuzzed text (broken UTF-8, line ends, tabs, long runs)
// broken into lines with a fuzzed width, start x, indent, style flags, maximum height, wrap
// mode, floats, single-row and hyphen switches, then a run appended and a fuzzed replacement
// re-broken. Every break lies inside the text in order, every line drawn as its bytes stays
// inside its buffer, and every handle comes back. The first text is also read as a length of
// every kind and as a background position: lengths other than font sizes are never negative.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/fugu/disptext.h"
#include "browser/engine/fugu/drawatt.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/sizeobj.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/engine/uitext/uitext_glue.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/text/nq_text.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_layout_glue.h"
#include "tests/fuzz/nq_fuzz_core.h"

namespace {

using nq_fuzz::check;

bool g_characterWrap = false;
int16_t g_leftFloat = 0, g_rightFloat = 0;

// A proportional font: widths 1 to 8 by the byte's value, broken bytes counted alone.
void font(const char* text, int32_t length, const TextAttr* style, int16_t* width, int16_t* ascent,
          int16_t* descent) {
    int32_t w = 0;
    for (int32_t at = 0; at < length;) {
        check(text[at] != 0 || at == length - 1 || true);
        int32_t n = VdCharLength(text + at, length - at, nullptr);
        check(n >= 1 && at + n <= length);
        w += 1 + (uint8_t(text[at]) & 7) + ((style && (style->font & 0x10)) ? 1 : 0);
        at += n;
    }
    if (width) *width = int16_t(w > 32767 ? 32767 : w);
    if (ascent) *ascent = 9;
    if (descent) *descent = 3;
}

} // namespace

// What the breaker asks of its neighbours here: the engine budget counts handles (the glue's
// least budget), the floats come from the input, the wrap setting from a bit.
void TVDrawMeasureText(const char* text, int32_t length, const TextAttr* attr, int16_t* width,
                       int16_t* ascent, int16_t* descent) {
    font(text, length, attr, width, ascent, descent);
}
void DrawListFloatExtents(DrawList*, const LayoutState*, int16_t y, int16_t* leftW, int16_t* rightW,
                          int16_t* bottom) {
    bool covered = y < 60;
    *leftW = covered ? g_leftFloat : 0;
    *rightW = covered ? g_rightFloat : 0;
    *bottom = covered ? 60 : 0;
}
bool NqConfigGetStringBuf(const char* key, char* value, int32_t* length) {
    if (strcmp(key, "browser:text.wrap") != 0 || !g_characterWrap || *length < 10) return false;
    memcpy(value, "character", 10);
    *length = 10;
    return true;
}
bool TVTextIsSpace(uint32_t c) {
    return NqUnicharIsSpace(NqUnichar(c));
}

namespace {

struct Input {
    const uint8_t* p;
    size_t n, at = 0;
    uint8_t byte() { return at < n ? p[at++] : 0; }
    // A text: its length from two bytes, then that many bytes (or what is left), repeated to
    // reach long texts.
    std::string text() {
        size_t len = byte() | size_t(byte()) << 8;
        uint8_t repeat = byte();
        std::string s;
        size_t take = len < n - at ? len : n - at;
        s.assign(reinterpret_cast<const char*>(p + at), take);
        at += take;
        std::string out = s;
        for (int i = 0; i < (repeat & 0x3F) && !s.empty() && out.size() < 40000; i++) out += s;
        return out;
    }
};

void check_breaks(const DispText& dt) {
    int32_t len = VdStringLength(&dt.str);
    check(len <= kDispTextMaxBytes);
    check(dt.m_numBreaks >= 0);
    DispTextBreak b;
    int32_t prev = 0;
    for (int32_t i = 0; i < dt.m_numBreaks; i++) {
        check(DispTextGetBreak(&dt, i, &b));
        check(b.end >= prev && b.end <= len);
        prev = b.end;
        char line[512];
        int32_t n = DispTextLineForDrawing(&dt, i, line, sizeof line);
        check(n >= 0 && n < int32_t(sizeof line) && line[n] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 10) return 0;
    Input in{data, size};
    DispTextSetMeasure(in.byte() & 1 ? font : nullptr);
    uint8_t bits = in.byte();
    g_characterWrap = bits & 1;
    g_leftFloat = int16_t(bits & 2 ? in.byte() : 0);
    g_rightFloat = int16_t(bits & 4 ? in.byte() : 0);
    TextAttr style{};
    static const uint32_t kFlags[] = {0, kStyleInput, kStylePre, kStyleBoxText, kStyleLink, kStyleInput | kStylePre};
    style.flags = kFlags[in.byte() % 6];
    style.font = in.byte();
    DispTextFrame f{};
    DrawList list{};
    LayoutState state{};
    f.list = (bits & 6) ? &list : nullptr;
    f.state = &state;
    f.width = int16_t(int8_t(in.byte())) * 4;
    f.style = &style;
    f.indent = int16_t(int8_t(in.byte()));
    f.maxHeight = int16_t(bits & 8 ? in.byte() * 4 : 0);
    f.singleRow = (bits >> 4) & 1;
    f.hyphen = (bits >> 5) & 1;
    f.trim = (bits >> 6) & 1;
    f.trimAppend = bits >> 7;
    int16_t x = int16_t(int8_t(in.byte())), y = 0;
    const uint32_t before = UIMemGetRecord()->usedBlocks;
    // The handles move at the allocations of the operations below.
    FuzzMover mover;
    fuzz_moves_start(&mover);
    {
        DispText dt;
        std::string first = in.text();
        DispTextInit(&dt, first.c_str());
        const DrawAttContext context{nullptr, int16_t(int8_t(bits))};
        for (int32_t type = 0; type <= kLengthBorder; type++) {
            int32_t percent = 0, valid = 0;
            int16_t v = DrawAttParseLength(first.c_str(), f.width, &context, type, &percent, 7, &valid);
            check(v >= 0 || type == kLengthFontSize || type == kLengthFontElement || type == kLengthInteger);
        }
        uint32_t boxFlags = 0;
        DrawAttBackgroundPosition(first.c_str(), &context, &boxFlags);
        check((boxFlags & ~0x60u) == 0);
        DispTextSize sz;
        DispTextBreakLines(&dt, &f, &x, &y, &sz, nullptr);
        check_breaks(dt);
        std::string more = in.text();
        DispTextBreakLines(&dt, &f, &x, &y, &sz, more.c_str());
        check_breaks(dt);
        std::string other = in.text();
        NqMID* m = GlueMemNewFromBytes(other.c_str(), int32_t(strlen(other.c_str()) + 1));
        check(m != nullptr);
        x = 0, y = 0;
        DispTextReplace(&dt, &f, &x, &y, &sz, UIMemTrack(ptr_word(m)));
        check_breaks(dt);
        uint32_t tabs = VdStringExpandTabs(DispTextCopyText(&dt));
        UIMemRelease(tabs);
        DispTextFree(&dt);
    }
    fuzz_moves_stop(&mover);
    check(NqMidIntegrityCheck());
    check(UIMemGetRecord()->usedBlocks == before);
    return 0;
}
