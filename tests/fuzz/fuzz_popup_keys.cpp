// Popups over a card of an arbitrary compiled deck, driven by arbitrary key sequences: the
// first byte chooses the popup (the soft-key menu, the symbol table in a chosen input mode, an
// option list of the deck itself, or none: the keys go to the shown card), the next 15 the
// keys (moves in the popup's list, its own keys, the manager's event routing, repaints, keys
// posted to the engine and run through its steps to the manager), the rest is the deck. The
// top list's focus and scroll stay inside the list and the page. After each input the
// engine is stopped: every handle it made must be gone.
#include <cstdint>
#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/uipopup.h"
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
void TVHistoryAdd(const RequestParams*, NqMID*, NqMID*, NqMID*, NqMID*) {}
const char* NqRODom::GetAttr(const Node*, const char*) {
    return nullptr;
}

namespace {

using nq_fuzz::check;

void no_dialog(uint32_t, const char*) {}
void no_task(NqMID*, int32_t, NqMID*) {}

WBXMLDesc first_card(WBXMLDoc* doc) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLElement) return c;
    return root;
}

// Opens the popup the byte chooses over the shown card; the option list's own draw list (its
// select's in the engine) is made here and given back in *optionList.
void open_popup(uint8_t choice, const uint8_t* deck, size_t size, DrawList** optionList) {
    UIContext* ui = UIGetContext();
    UIContextEnter();
    switch (choice % 4) {
    case 3: // no popup: the keys go to the card
        break;
    case 0:
        UISoftKeyMenuOpen();
        break;
    case 1: {
        static const int16_t kModes[] = {0x20, int16_t(0x8000), 0, 0x40};
        ui->symbolMode = kModes[(choice >> 2) % 4];
        UISymbolTableOpen();
        break;
    }
    default: {
        NqMID* copy = GlueMemNewFromBytes(deck, int32_t(size));
        if (copy && UIWindowOpen()) {
            ui->windows[ui->numWindows - 1].type = kUIWindowSelect;
            *optionList = DrawListNew(100, 100);
            ui->windows[ui->numWindows - 1].drawList = ptr_word(*optionList);
            UIPopupLayout(copy, 2, 6, 1, 0, 0, nullptr, nullptr);
        } else if (copy) {
            GlueMemRelease(copy);
        }
        break;
    }
    }
    UIContextLeave();
}

void run_keys(const uint8_t* keys, size_t count) {
    static const uint32_t kKeys[] = {212, 213, 210, 211, 224, 229, 244, 181, '5', 226};
    for (size_t i = 0; i < count; i++) {
        uint8_t b = keys[i];
        uint32_t key = kKeys[b % 10];
        UIContext* ui = UIGetContext();
        if (!ui) return;
        switch ((b >> 4) % 5) {
        case 4: // through the engine's queue and steps, as the application posts it
            BrowserPostEvent(1, key);
            for (int step = 0; step < 50 && !BrowserIdle(); step++) {
            }
            break;
        case 0: { // a move or key in the popup's own list
            UIContextEnter();
            DrawList* top = UIWindowTopDrawList();
            BrowserEvent e{1, 0, key};
            if (top) DrawListHandleEvent(top, &e, 0);
            UIContextLeave();
            break;
        }
        case 1:
            UIContextEnter();
            UIPopupKey(int32_t(key));
            UIContextLeave();
            break;
        case 2: {
            BrowserEvent e{uint16_t(b & 0x40 ? 3 : 1), 0, key | (b & 0x80 ? 0x80000000u : 0)};
            UIEventDispatch(&e);
            break;
        }
        default:
            UIContextEnter();
            UIPopupKeyMenu();
            UIContextLeave();
            break;
        }
        int32_t content = 0, offset = 0, rest = 0;
        UIGetScrollExtents(&content, &offset, &rest);
        check(content >= 0 && offset >= 0 && rest >= 0);
        if (DrawList* top = UICardGetDrawList()) {
            check(top->focus >= -1 && top->focus <= top->count);
            check(top->scrollY >= 0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nq_fuzz::start_core();
    if (size < 16 || size - 16 > 0xFFFF) return 0;
    const uint8_t* deck = data + 16;
    size_t deckSize = size - 16;
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, deck, int32_t(deckSize))) return 0;
    uint32_t card = uint32_t(first_card(&doc));
    engine_core_standin_set_task_runner(no_task);
    glue_standin_set_dialog_hook(no_dialog);
    int32_t before = glue_standin_live_handles();
    BrowserInit(0, 0, "");
    for (int i = 0; i < 1000 && !BrowserIdle(); i++) {
    }
    NqMID* ctx = NavContextCurrent();
    NqMID* deckMID = GlueMemNewFromBytes(deck, int32_t(deckSize));
    NqMID* list = GlueMemAlloc(int32_t(sizeof(UIHistoryRecord)), 0);
    auto* r = static_cast<UIHistoryRecord*>(NqMidGetPtr(list));
    r->context = ptr_word(ctx);
    r->kind = 3;
    r->deck = ptr_word(deckMID);
    r->cardWord = card;
    UIShow(list, 1, 0);
    DrawList* optionList = nullptr;
    open_popup(data[0], deck, deckSize, &optionList);
    run_keys(data + 1, 15);
    UIShow(nullptr, 0, 0); // every popup closed with the card
    if (optionList) DrawListFree(optionList);
    GlueMemRelease(list);
    GlueMemRelease(deckMID);
    for (int i = 0; i < 1000 && !BrowserIdle(); i++) {
    }
    BrowserShutdown();
    engine_core_standin_set_task_runner(nullptr);
    check(glue_standin_live_handles() == before);
    return 0;
}
