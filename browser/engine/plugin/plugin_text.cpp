// Plain "text/" objects shown inline: the text state collects the chunks (at most 4096
// characters, always NUL-terminated), checks the finished text is UTF-8 (else the built-in
// message 5128 takes its place), and lays it out in lines that fit the available width.
#include <cstring>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_draw.h"
#include "browser/engine/plugin/plugin.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

// The text state: 16 bytes in a tracked handle.
struct TextState {
    uint32_t text;     // NUL-terminated, at most kPluginTextMax characters
    uint32_t drawable; // the laid-out width (low 16 bits) and height (high 16 bits)
    uint32_t laidOut;  // the available width the layout was made for + 1, 0 none
    uint32_t complete; // kComplete once the data ended; kFull once a chunk was cut
};

constexpr uint32_t kComplete = 1;
constexpr uint32_t kFull = 2;
static_assert(sizeof(TextState) == 16);

int32_t g_states = 0;

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

TextState* state_of(uint32_t instance) {
    return instance ? static_cast<TextState*>(NqMidGetPtr(mid(instance))) : nullptr;
}

char* text_of(TextState* s) {
    return s && s->text ? static_cast<char*>(NqMidGetPtr(mid(s->text))) : nullptr;
}

// A non-empty run of whole UTF-8 characters: each lead byte gives its length, and every
// continuation byte is checked.
bool valid_utf8(const char* text, size_t n) {
    if (n == 0) return false;
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = at + n;
    while (at < end) {
        int32_t len = *at < 0x80             ? 1
                      : (*at & 0xE0) == 0xC0 ? 2
                      : (*at & 0xF0) == 0xE0 ? 3
                      : (*at & 0xF8) == 0xF0 ? 4
                                             : 0;
        if (!len || end - at < len) return false;
        for (int32_t k = 1; k < len; k++)
            if ((at[k] & 0xC0) != 0x80) return false;
        at += len;
    }
    return true;
}

TextAttr default_attr() {
    TextAttr a{};
    return a;
}

// A line of the text as the layout's lines are: ascent, descent and 2 pixels of leading.
int16_t line_height(const TextAttr* attr) {
    int16_t a = 0, d = 0;
    TVDrawMeasureText("W", 1, attr, nullptr, &a, &d);
    return int16_t(a + d + 2);
}

// Walks the text's lines for the width: each line's start and length (broken at newlines, and
// at the last space that fits, else at the last character that fits).
template <typename F> void each_line(const char* text, int32_t width, F&& line) {
    TextAttr attr = default_attr();
    const char* at = text;
    while (*at) {
        const char* nl = strchr(at, '\n');
        int32_t rest = nl ? int32_t(nl - at) : int32_t(strlen(at));
        int32_t take = rest;
        if (width > 0) {
            int16_t w = 0, a = 0, d = 0;
            TVDrawMeasureText(at, take, &attr, &w, &a, &d);
            while (take > 1 && w > width) {
                int32_t cut = take - 1;
                while (cut > 0 && at[cut] != ' ')
                    cut--;
                take = cut > 0 ? cut : take - 1;
                while (take > 1 && (static_cast<uint8_t>(at[take]) & 0xC0) == 0x80)
                    take--;
                TVDrawMeasureText(at, take, &attr, &w, &a, &d);
            }
        }
        line(at, take);
        at += take;
        if (*at == '\n' || *at == ' ') at++;
    }
}

void lay_out(TextState* s, int16_t available) {
    if (s->laidOut == uint32_t(available) + 1) return;
    TextAttr attr = default_attr();
    const int16_t lineHeight = line_height(&attr);
    int32_t widest = 0, lines = 0;
    each_line(text_of(s), available, [&](const char* line, int32_t n) {
        int16_t w = 0, a = 0, d = 0;
        TVDrawMeasureText(line, n, &attr, &w, &a, &d);
        if (w > widest) widest = w;
        lines++;
    });
    int32_t height = lines * lineHeight;
    s->drawable =
        uint32_t(uint16_t(widest)) | (uint32_t(uint16_t(height > 0x7FFF ? 0x7FFF : height)) << 16);
    s->laidOut = uint32_t(available) + 1;
}

uint32_t text_open(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    if (!p) return 0;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(TextState)), 0);
    if (!m) return 0;
    memset(NqMidGetPtr(m), 0, sizeof(TextState));
    g_states++;
    p = PluginInfoGet(record);
    p->handle = ptr_word(m);
    p->open = 1;
    return p->handle;
}

int32_t text_write(uint32_t record, uint32_t data) {
    PluginInfo* p = PluginInfoGet(record);
    TextState* s = state_of(p ? p->handle : 0);
    if (!s || (s->complete & kComplete)) return 0;
    if (!s->text) {
        NqMID* m = GlueMemAlloc(1, 0);
        if (!m) return 0;
        s->text = ptr_word(m);
    }
    if (!data || (s->complete & kFull)) return 1; // a full text drops what comes after
    int32_t have = int32_t(strlen(text_of(s)));
    int32_t size = GlueGetMIDSize(mid(data));
    const char* bytes = static_cast<const char*>(NqMidGetPtr(mid(data)));
    int32_t n = int32_t(strnlen(bytes, size_t(size)));
    if (n > kPluginTextMax - have) {
        // The rest of the chunk is dropped, and every later one. The cut never splits a
        // character: a text cut inside one would be taken as broken UTF-8 and replaced whole.
        n = kPluginTextMax - have;
        while (n > 0 && (static_cast<uint8_t>(bytes[n]) & 0xC0) == 0x80)
            n--;
        s->complete |= kFull;
    }
    if (n <= 0) return 1;
    uint32_t textMID = s->text;
    if (GlueMemResize(mid(textMID), have + n + 1, 0) != 0) return 0;
    // Growing may move blocks: every address is taken again.
    s = state_of(PluginInfoGet(record)->handle);
    char* t = text_of(s);
    bytes = static_cast<const char*>(NqMidGetPtr(mid(data)));
    memmove(t + have, bytes, size_t(n));
    t[have + n] = 0;
    s->laidOut = 0;
    return 1;
}

int32_t text_end(uint32_t record) {
    PluginInfo* p = PluginInfoGet(record);
    TextState* s = state_of(p ? p->handle : 0);
    if (!s) return 0;
    if (!s->text && !text_write(record, 0)) return 0;
    s = state_of(PluginInfoGet(record)->handle);
    char* t = text_of(s);
    if (!valid_utf8(t, strlen(t))) {
        const char* message = TVGetResource(5128);
        NqMID* m = GlueMemNewFromBytes(message, int32_t(strlen(message)) + 1);
        if (!m) return 0;
        s = state_of(PluginInfoGet(record)->handle);
        GlueMemRelease(mid(s->text));
        s->text = ptr_word(m);
    }
    s->complete |= kComplete;
    s->laidOut = 0;
    return 1;
}

void text_size(uint32_t instance, uint32_t, int16_t* width, int16_t* height, int16_t available) {
    TextState* s = state_of(instance);
    *width = *height = 0;
    if (!s || !(s->complete & kComplete)) return;
    lay_out(s, available);
    *width = int16_t(s->drawable & 0xFFFF);
    *height = int16_t(s->drawable >> 16);
}

void text_draw(uint32_t instance, uint32_t, int32_t x, int32_t y, int32_t width, int32_t, int32_t,
               int32_t) {
    TextState* s = state_of(instance);
    if (!s || !(s->complete & kComplete)) return;
    lay_out(s, int16_t(width));
    TextAttr attr = default_attr();
    const int16_t lineHeight = line_height(&attr);
    int32_t at = y;
    each_line(text_of(s), width, [&](const char* line, int32_t n) {
        TVDrawText(line, n, &attr, x, at, 0); // the line's top: the glue places the baseline
        at += lineHeight;
    });
}

void text_nothing(uint32_t, uint32_t, uint32_t) {}

void text_close(uint32_t instance, uint32_t) {
    TextState* s = state_of(instance);
    if (!s) return;
    if (s->text) GlueMemRelease(mid(s->text));
    s->text = 0;
    GlueMemRelease(mid(instance));
    g_states--;
}

void text_focus(uint32_t, int32_t, uint32_t) {}

} // namespace

const PluginOps kPluginTextOps = {0,          text_open,    text_write,   text_end,
                                  text_size,  text_draw,    text_nothing, text_nothing,
                                  text_close, text_nothing, text_focus};

const char* PluginTextOf(uint32_t instance) {
    return text_of(state_of(instance));
}

int32_t PluginTextComplete(uint32_t instance) {
    TextState* s = state_of(instance);
    return s && (s->complete & kComplete) ? 1 : 0;
}

int32_t plugin_text_states_alive() {
    return g_states;
}
