// The content slave and NavApplyResult on arbitrary compiled decks and task records: the first
// bytes choose the record (history and context deltas, fragment, binding, task action, event
// tag, result and go flags), the rest is the deck. Every go a binding starts loads the same
// deck again (the engine's loop page for "internal:loop"), so chains end on the loop guard.
// The deck's cards are shown as a stack of windows by card display and painted in between;
// a key sequence chosen by the head runs against the shown card.
// After each input the engine is stopped: every handle it made must be gone.
#include <cstdint>
#include <cstring>
#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/show/show.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/fuzz/fuzz_content_types.h"
#include "tests/fuzz/nq_fuzz_core.h"

// The device layer's answers the engine's request headers and resources read.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}
const char* DevGetOSName() {
    return "fuzz";
}
const char* const* DevGetAcceptLanguages() {
    static const char* const kNone[] = {nullptr};
    return kNone;
}
int32_t DevGetExtraHeaders(char*, int32_t) {
    return 0;
}
int32_t DevGetClientId(uint8_t*, int32_t, int32_t* length) {
    *length = 0;
    return 0;
}

// The history that the glue queues shown pages with is not part of this target.
void TVHistoryAdd(const RequestParams*, NqMID*, NqMID*, NqMID*, NqMID*) {}
// The handset description is not read here.
const char* NqRODom::GetAttr(const Node*, const char*) {
    return nullptr;
}

namespace {

using nq_fuzz::check;

const uint8_t* gDeck;
size_t gDeckSize;
int gLoads;

// The loop page: a deck of one card without events (version 1.3, WML 1.3, UTF-8).
const uint8_t kLoopDeck[] = {0x03, 0x0A, 0x6A, 0x00, 0x7F, 0x67, 0x03, 'l', 'o', 'o', 'p', 0x00, 0x01, 0x01};

NqMID* text(const char* t) {
    return GlueMemNewFromBytes(t, int32_t(strlen(t)) + 1);
}

void apply(NqMID* ctx, const uint8_t* deck, size_t size, const char* url, const char* fragment,
           uint32_t binding) {
    NavTaskRecord r;
    memset(&r, 0, sizeof r);
    r.document.document.entityMID = ptr_word(GlueMemNewFromBytes(deck, int32_t(size)));
    r.document.document.responseUriMID = ptr_word(text(url));
    r.request[0] = ptr_word(text(url));
    if (fragment && fragment[0]) r.dataA = ptr_word(text(fragment));
    r.historyDelta = 1;
    r.binding = binding;
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
}

void run_task(NqMID* ctx, int32_t, NqMID* url) {
    check(++gLoads < 200); // the loop guard ends every chain
    std::string u(static_cast<const char*>(GlueMemLock(url)), strnlen(static_cast<const char*>(GlueMemLock(url)), size_t(GlueGetMIDSize(url))));
    GlueMemUnlock(url);
    GlueMemUnlock(url);
    if (u == "internal:loop") {
        apply(ctx, kLoopDeck, sizeof kLoopDeck, "internal:loop", "", kBindingEnterForward);
        return;
    }
    size_t hash = u.find('#');
    std::string fragment = hash == std::string::npos ? "" : u.substr(hash + 1);
    apply(ctx, gDeck, gDeckSize, "http://f.test/deck", fragment.c_str(), kBindingEnterForward);
}

void no_dialog(uint32_t, const char*) {}

// The deck's cards shown as a stack of windows (kinds from the head), twice, the top card laid
// out again in place, every element's action read, the top card painted with a fragment, then
// the stack emptied.
void show_cards(NqMID* ctx, const uint8_t* head) {
    if (gDeckSize > 0xFFFF) return;
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, gDeck, int32_t(gDeckSize))) return;
    uint32_t cards[3] = {};
    int32_t n = 0;
    WBXMLDesc root = WBXMLGetRoot(&doc);
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c) && n < 3;
         c = WBXMLNextSibling(&doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement) cards[n++] = uint32_t(c);
    if (n == 0) cards[n++] = uint32_t(root);
    NqMID* deck = GlueMemNewFromBytes(gDeck, int32_t(gDeckSize));
    NqMID* contexts[3] = {ctx, NavContextCreate(0, 0, 0, nullptr, nullptr, nullptr, nullptr),
                          NavContextCreate(0, 0, 0, nullptr, nullptr, nullptr, nullptr)};
    NqMID* list = GlueMemAlloc(int32_t(3 * sizeof(UIHistoryRecord)), 0);
    auto* r = static_cast<UIHistoryRecord*>(NqMidGetPtr(list));
    for (int32_t i = 0; i < n; i++) {
        r[i].context = ptr_word(contexts[i]);
        r[i].kind = uint32_t(head[3 + i] % 5);
        r[i].deck = ptr_word(deck);
        r[i].cardWord = cards[i];
        r[i].flags = kUIRecordUnchanged;
    }
    UIShow(list, n, head[6] % 3);
    UIShow(list, n, head[6] % 3);
    UICardRelayout(ptr_word(contexts[n - 1])); // the card state saved and handed back
    // Every element's action as activation would read it.
    int32_t steps = 0;
    for (WBXMLDesc e = WBXMLNextNode(&doc, root); WBXMLDescIsNode(e) && steps < 4096;
         e = WBXMLNextNode(&doc, e), steps++)
        if (WBXMLDescKind(e) == kWBXMLElement) ShowElementAction(&doc, e);
    // Keys, chosen soft-key slots and characters from the head against the shown card.
    static const uint32_t kKeys[] = {212, 213, 214, 222, 210, 211, 224, 229, 226, 235, 244, '5', '#', 150, 0};
    for (int32_t i = 0; i < 12; i++) {
        uint8_t b = head[(i + 5) % 12];
        BrowserEvent e{uint16_t(b & 0x80 ? 4 : b & 0x40 ? 2 : 1), 0, kKeys[b % 15]};
        if (e.type == 4) e.code = uint32_t(int32_t(int8_t(b << 2)) % 24);
        else if (b & 0x20) e.code |= 0x80000000u; // given back by the user agent
        UIEventDispatch(&e);
        if (!UICardGetDrawList()) break;
    }
    if (DrawList* top = UICardGetDrawList()) {
        DrawListSetFragment(top, "a0");
        DrawListPaint(top, -1, -1, nullptr, head[7] & 1);
    }
    UIShow(nullptr, 0, 0);
    GlueMemRelease(list);
    GlueMemRelease(deck);
    NavContextRelease(contexts[1]);
    NavContextRelease(contexts[2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 12) return 0;
    const uint8_t* head = data;
    gDeck = data + 12;
    gDeckSize = size - 12;
    gLoads = 0;
    engine_core_standin_set_task_runner(run_task);
    glue_standin_set_dialog_hook(no_dialog);
    int32_t before = glue_standin_live_handles();
    BrowserInit(0, 0, "");
    for (int i = 0; i < 1000 && !BrowserIdle(); i++) {
    }
    NqMID* ctx = NavContextCurrent();
    char fragment[4] = {char('a' + head[0] % 4), char('0' + head[1] % 4), 0, 0};
    apply(ctx, gDeck, gDeckSize, "http://f.test/deck", head[0] & 0x80 ? fragment : "",
          head[2] & 1 ? kBindingEnterForward : 0);
    show_cards(ctx, head);
    // A second outcome of every kind on the deck now current.
    NavContext* c = NavContextLock(ctx);
    uint32_t length = c->slave.reader.length;
    NavContextUnlock(ctx);
    NavTaskRecord r;
    memset(&r, 0, sizeof r);
    r.resultFlags = head[3];
    r.goFlags = uint8_t(head[4] & ~(kGoLeave | kGoLeaveIfSecond));
    r.contextDelta = int8_t(int8_t(head[5]) % 3);
    r.historyMode = head[6] & 1;
    r.historyDelta = int8_t(int8_t(head[7]) % 3);
    r.entryFlags = head[8];
    r.truncate = head[9] & 1;
    r.taskAction = head[10] % 3 == 0 ? 0 : head[10] % 3 == 1 ? kActionExit : kActionOnThrow;
    r.eventTag = WBXMLDesc(uint32_t(head[11]) << 16 | uint32_t(head[1]) << 8 | head[2]);
    r.eventDeckLength = length;
    r.binding = uint32_t(head[2] % 40);
    static const char kValues[] = "one\0two\0three";
    r.eventValues = ptr_word(GlueMemNewFromBytes(kValues, sizeof kValues));
    r.taskEventExceptionNameMID = ptr_word(text("boom"));
    if (head[6] & 2) r.request[0] = ptr_word(text("http://f.test/deck"));
    NavApplyResult(ctx, &r);
    NavTaskRecordRelease(&r);
    DialogCloseActive();
    BrowserShutdown();
    engine_core_standin_set_task_runner(nullptr);
    check(glue_standin_live_handles() == before);
    return 0;
}
