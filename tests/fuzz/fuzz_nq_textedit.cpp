// A text field from any mark-up and any events: the input's first part (up to a NUL) is a
// document whose root is inflated as the field ("textedit" attributes) and whose "texteditview"
// child, when present, is read as the handset's element; the rest is a stream of three-byte
// steps (key press, long press, character, command, wait) sent to the field while it is always
// editing. After each step the text must be valid UTF-8 and within the field's maximum.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/event/nq_text_inputer.h"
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

void check(NqTextEditView* v) {
    NqString text;
    v->getText(0, -1, &text);
    if (!valid_utf8(reinterpret_cast<const uint8_t*>(text.text()), text.length())) __builtin_trap();
    if (v->getMaxCharacters() >= 0 && v->getLength() > v->getMaxCharacters()) __builtin_trap();
    if (int32_t(strlen(text.text())) != text.length()) __builtin_trap(); // no NUL inside
}

void run_events() {
    for (int32_t i = 0; i < 64 && NqEvent_DispatchOne(); i++) {
    }
}

void step(NqTextEditView* v, uint8_t kind, uint8_t a, uint8_t b) {
    static const uint16_t kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#',
                                     32,  210, 211, 226, 227, 224, 231, 232, 233, 212, 213};
    static const uint32_t kCommands[] = {NqTextEditView::kCut_Cmd,     NqTextEditView::kCopy_Cmd,
                                         NqTextEditView::kPaste_Cmd,   NqTextEditView::kSetMode_Cmd,
                                         NqTextEditView::kSetModeOnly_Cmd,
                                         NqTextEditView::kCycleMode_Cmd,
                                         NqTextEditView::kLanguage_Cmd,
                                         NqTextEditView::kGridPicker_Cmd,
                                         NqTextEditView::kInsertText_Cmd, 2, 7, 8, 15};
    uint16_t key = kKeys[a % (sizeof kKeys / sizeof kKeys[0])];
    switch (kind % 5) {
    case 0: {
        NqKeyEvent down(key, v->getSinkID());
        NqEventSink::Dispatch(v, &down);
        NqKeyUpEvent up(key, v->getSinkID());
        NqEventSink::Dispatch(v, &up);
        break;
    }
    case 1: {
        NqKeyEvent down(key, v->getSinkID());
        NqEventSink::Dispatch(v, &down);
        NqKeyEvent held(key, v->getSinkID(), NqKeyEvent::kLongPress, 0, 6);
        NqEventSink::Dispatch(v, &held);
        NqKeyUpEvent up(key, v->getSinkID());
        NqEventSink::Dispatch(v, &up);
        break;
    }
    case 2: {
        NqUnicodeEvent e(uint32_t(a) << 8 | b, v->getSinkID());
        NqEventSink::Dispatch(v, &e);
        break;
    }
    case 3: {
        NqCmdEvent e(kCommands[a % (sizeof kCommands / sizeof kCommands[0])], b, v->getSinkID());
        if (b & 1) e.addString("NqAlphaNumTI-insert-text-reply-id", "x\xC3\xA9");
        if (b & 2) e.addInt("nq-te-change-language", b);
        NqEventSink::Dispatch(v, &e);
        if (NqTextInputer* inputer = v->getInputer()) NqEventSink::Dispatch(inputer, &e);
        break;
    }
    default:
        g_now += uint32_t(a) * 16;
        NqTimer_FireDue();
        break;
    }
    run_events();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    size_t markup = 0;
    while (markup < size && data[markup])
        markup++;
    NqTextEditView::ResetHandsetSettings();
    {
        NqRODom dom(reinterpret_cast<const char*>(data), int32_t(markup), nullptr, true);
        const NqRODomNode* root = dom.valid() ? dom.getRootNode() : nullptr;
        if (root)
            if (const NqRODomNode* h = NqRODom::findChildElement(root, "texteditview"))
                NqTextEditView::ParseHandsetSettings(&dom, h);
        auto* v = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        v->setSizePixels(120, 40);
        NQ_TRY(frame) {
            if (root) v->inflate(&dom, root);
            v->setAlwaysEditing(true);
            check(v);
            for (size_t i = markup + 1; i + 3 <= size; i += 3) {
                step(v, data[i], data[i + 1], data[i + 2]);
                check(v);
            }
        }
        NQ_CATCH(frame) {
            // A refused engine start: the field is checked as it stands.
            check(v);
        }
        NQ_END_TRY
        v->Release();
    }
    run_events();
    NqTextEditView::ResetHandsetSettings();
    NqUISkin::Shutdown();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
