// Format masks typed into, in both implementations: the input's first part (up to a NUL) is a
// WML format mask, the next byte the options (the text field's format flags, the engine field's
// creation flags and type) and a limit, the rest typed bytes. The text field takes them through
// its inputers' operations (insertions, the caret stepped, the back key) while it is always
// editing; the engine's text-entry field as character and key events. After each step both
// texts are valid UTF-8 within their maximum, the caret inside the text.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "browser/engine/uitext/uitext.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];
uint32_t g_now;

uint32_t clock_now() {
    return g_now;
}
uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}
uint32_t loader(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

// The build's English database beside the fuzz target (build/bin/.. /images/t9).
void load_ldb() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 64);
    if (n <= 0) return;
    path[n] = 0;
    char* slash = strrchr(path, '/');
    if (!slash) return;
    strcpy(slash, "/../images/t9/english.ldb");
    if (FILE* f = fopen(path, "rb")) {
        g_ldb_size = uint32_t(fread(g_ldb, 1, sizeof g_ldb, f));
        fclose(f);
    }
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqTimer_SetClock(clock_now);
    load_ldb();
    DevT9Hooks = {open_udb, nullptr, loader, nullptr};
}

// An independent reading of UTF-8 (RFC 3629): shortest forms, no surrogates, at most U+10FFFF.
bool valid_utf8(const uint8_t* s, int32_t n) {
    for (int32_t i = 0; i < n;) {
        uint8_t c = s[i];
        int32_t k = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!k || i + k > n) return false;
        uint32_t cp = k == 1 ? c : c & (0x7F >> k);
        for (int32_t j = 1; j < k; j++) {
            if ((s[i + j] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (s[i + j] & 0x3F);
        }
        static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[k] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += k;
    }
    return true;
}

void check_view(NqTextEditView* v) {
    NqString text;
    v->getText(0, -1, &text);
    if (!valid_utf8(reinterpret_cast<const uint8_t*>(text.text()), text.length())) __builtin_trap();
    if (v->getMaxCharacters() >= 0 && v->getLength() > v->getMaxCharacters()) __builtin_trap();
    int32_t max;
    if (v->getFormatMaxLength(&max) && max >= 0 && v->getLength() > max) __builtin_trap();
    int32_t start;
    int32_t count = v->getSelection(&start);
    if (start < 0 || count < 0 || start + count > v->getLength()) __builtin_trap();
}

void check_field(GlueMID f) {
    char text[4200], shown[4200];
    int32_t n = UITextGetText(f, text, sizeof text);
    if (n >= int32_t(sizeof text) || !valid_utf8(reinterpret_cast<const uint8_t*>(text), n))
        __builtin_trap();
    if (UITextGetCount(f) > UITextGetMaxChars(f) || UITextGetMaxChars(f) > kUITextMaxChars)
        __builtin_trap();
    if (UITextGetCursor(f) > n) __builtin_trap();
    int32_t cursor = -1;
    int32_t m = UITextGetDisplayText(f, shown, sizeof shown, &cursor);
    if (m < 0 || m >= int32_t(sizeof shown) || cursor < 0 || cursor > m) __builtin_trap();
}

void run_events() {
    for (int32_t i = 0; i < 64 && NqEvent_DispatchOne(); i++) {
    }
}

GlueServices g_glue = {[](int32_t, int32_t) {}, [](int32_t, int32_t, int32_t) {}, nullptr, nullptr,
                       nullptr};

} // namespace

// The engine's own posting: never reached, the target's services take it.
int32_t BrowserPostEventEx(uint16_t, uint32_t, int32_t) {
    __builtin_trap();
}
void EngineStandinLog(const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    GlueSetServices(&g_glue);
    size_t mask = 0;
    while (mask < size && data[mask])
        mask++;
    if (mask > 200) return 0;
    char format[201];
    memcpy(format, data, mask);
    format[mask] = 0;
    uint8_t options = mask + 1 < size ? data[mask + 1] : 0;
    uint8_t limit = mask + 2 < size ? data[mask + 2] : 0;
    size_t typed = mask + 3;
    // The text field's formatter.
    {
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        v->setSizePixels(120, 40);
        v->setInputModes(0x1F);
        if (limit & 0x80) v->setMaxCharacters(limit & 0x7F);
        v->setAlwaysEditing(true);
        v->setFormat(3, format, options & 0xF);
        check_view(v);
        for (size_t i = typed; i < size; i++) {
            uint8_t b = data[i];
            int32_t start;
            v->getSelection(&start);
            if (b == 1) {
                v->backspace();
            } else if (b == 2 || b == 3) {
                int32_t to = start + (b == 2 ? -1 : 1);
                v->inputerSetSelection(to, 0, to);
            } else if (b == 4) {
                v->inputerDelete(start);
            } else {
                char c[4];
                int32_t n = 1;
                c[0] = char(b);
                if (b >= 0x80) n = NqUnicharToUTF8(NqUnichar(0xA0 + b), c);
                if (v->inputerInsert(start, c, n)) v->inputerSetSelection(start + 1, 0, start + 1);
            }
            check_view(v);
        }
        run_events();
        v->Release();
    }
    run_events();
    // The engine's text-entry field.
    {
        uint32_t flags = uint32_t(options) << 6 & 0x3FC0;
        flags |= options & 0x3;
        GlueMID f = UITextCreate(flags, (options >> 7) & 1, format, nullptr, 0, 0,
                                 (limit & 0x80) ? limit & 0x7F : 1024);
        if (f) {
            check_field(f);
            for (size_t i = typed; i < size; i++) {
                uint8_t b = data[i];
                static const int32_t kKeys[] = {32, 192, 213, 224, 231, 232, 233, 236, '1', '#'};
                UITextEvent e = {kUITextCharEvent, b >= 0x80 ? 0xA0 + b : b};
                if (b < 10) e = {kUITextKeyEvent, kKeys[b]};
                if (b == 10) e = {kUITextFilterEvent, 0};
                UITextHandleEvent(f, &e);
                check_field(f);
            }
            UITextDestroy(f);
        }
    }
    GlueSetServices(nullptr);
    NqTextEditView::ResetHandsetSettings();
    NqUISkin::Shutdown();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
