// Popups over the card: the soft-key menu, the symbol table and option lists as small decks laid
// out as nested lists in a window of their own, the keys that choose in them, and the page
// view's scroll extents and resize requests.
#include "browser/engine/wm/uipopup.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/uitext/uitext.h"
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "browser/engine/fugu/drawlist_view.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr const char kSource[] = "src/tovaro/src/wm/uipopup";
constexpr int32_t kOnPickRoom = 51;     // at most 50 characters
constexpr uint16_t kOptionListMode = 7; // the layout's mode of a select shown as a list
const UIPopupListener* gListener;

bool entered(UIContext* ui) {
    if (ui && ui->nestingLevel > 0) return true;
    NqAssertFailed("(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_WMNestingLevel",
                   kSource, __LINE__);
    return false;
}

UIWindow* top_window(UIContext* ui) {
    return ui && ui->numWindows > 0 ? &ui->windows[ui->numWindows - 1] : nullptr;
}

// The card a popup lies over: the highest card window, or null when there is none.
UIWindow* card_below(UIContext* ui) {
    for (int32_t i = ui->numWindows - 1; i >= 0; i--)
        if (ui->windows[i].type == kUIWindowCard) return &ui->windows[i];
    return nullptr;
}

bool has_card_below(UIContext* ui) {
    return NQ_CHECK_MSG(ui->numWindows > 1 && card_below(ui),
                        "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>1");
}

bool is_option(WBXMLDoc* doc, WBXMLDesc element) {
    if (WBXMLDescKind(element) != kWBXMLElement) return false;
    const char* name = WBXMLTagName(doc, element);
    return name && !strcmp(name, "option");
}

// The element of drawable `index` of the list, with its kind and nested list.
WBXMLDesc element_at(DrawList* list, int32_t index, uint32_t* kind, uint32_t* nested) {
    Drawable* d = list && index >= 0 ? DrawListLockItem(list, index) : nullptr;
    if (!d) return 0;
    WBXMLDesc e = WBXMLDesc(d->element);
    if (kind) *kind = d->type;
    if (nested) *nested = d->nested;
    DrawListUnlockItem(list, index);
    return e;
}

// The option that has the focus in a popup's list: the focused drawable, or, for a select, the
// current option of its own list. 0 when none.
WBXMLDesc focused_option(DrawList* list, WBXMLDoc* doc) {
    if (!list) return 0;
    uint32_t kind = 0, nested = 0;
    WBXMLDesc e = element_at(list, list->focus >= 0 ? list->focus : list->current, &kind, &nested);
    if (kind == kKindSelect && nested) {
        DrawList* options = word_ptr<DrawList>(nested);
        e = element_at(options, options->focus >= 0 ? options->focus : options->current, nullptr,
                       nullptr);
    }
    return is_option(doc, e) ? e : 0;
}

// A popup opens with its first option focused.
void focus_first_option(DrawList* list, WBXMLDoc* doc) {
    if (!list || list->focus >= 0) return;
    for (int32_t i = 0; i < list->count; i++) {
        if (!is_option(doc, element_at(list, i, nullptr, nullptr))) continue;
        list->focus = list->current = int16_t(i);
        return;
    }
}

// The option's text (its first content) into buffer: its length, 0 without one.
int32_t option_text(WBXMLDoc* doc, WBXMLDesc option, char* buffer, int32_t room) {
    buffer[0] = 0;
    WBXMLDesc child = WBXMLFirstChild(doc, option);
    if (!WBXMLDescIsNode(child) || WBXMLDescKind(child) != kWBXMLContent) return 0;
    WbxmlCopyValueText(doc, child, buffer, room);
    return int32_t(strlen(buffer));
}

int32_t option_attribute(WBXMLDoc* doc, WBXMLDesc option, const char* name, char* buffer,
                         int32_t room) {
    buffer[0] = 0;
    int32_t n = WBXMLGetAttributeByName(doc, option, name, buffer, room);
    return n > 0 && buffer[0] ? n : 0;
}

// Whether the card's navigation context asks to be resumed when the soft-key menu over it
// runs a key (bit 1 of its flags); otherwise the card stays suspended for the key's task.
bool card_resumes(const UIWindow* card) {
    NqMID* ctx = card ? word_ptr<NqMID>(card->context) : nullptr;
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return false;
    bool resume = (c->flags & kCtxSecondFlag) != 0;
    NavContextUnlock(ctx);
    return resume;
}

// The card on top again after a popup went: painted, its soft keys given again.
void refresh_top(UIContext* ui) {
    UICardRefreshTop();
    if (UIWindow* w = top_window(ui)) {
        UICardPaint(nullptr, -1, -1, nullptr, 1);
        UISoftKeysAssign(w->softKeyMap, word_ptr<DrawList>(w->drawList), &w->doc, nullptr,
                         UIWindowTopIsNotSymbolTable());
    }
}

void close_popup(UIContext* ui, int32_t resume) {
    UIOverlayCloseTop(resume);
    refresh_top(ui);
}

// Opens a popup window of `type` over the top card, its list suspended: the window's index, or
// -1 when there is no card below or no free slot.
int32_t open_popup(UIContext* ui, uint32_t type) {
    if (!NQ_CHECK_MSG(ui->numWindows > 0,
                      "(*((*browser_globals_ptr).wm.uicontxt.GUIContextPtr)).uictx_numWindows>0") ||
        !card_below(ui))
        return -1; // a popup is never laid over a missing card
    DrawListSuspend(UIWindowTopDrawList());
    if (!UIWindowOpen()) {
        DrawListResume(UIWindowTopDrawList());
        return -1;
    }
    UIWindow* w = top_window(ui);
    w->type = type;
    if (gListener && gListener->opened) gListener->opened(type);
    return ui->numWindows - 1;
}

// The first card of the window's deck and the select of its first paragraph.
WBXMLDesc first_card(WBXMLDoc* doc) {
    WBXMLDesc root = WBXMLGetRoot(doc);
    for (WBXMLDesc c = WBXMLFirstChild(doc, root); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        const char* name = WBXMLDescKind(c) == kWBXMLElement ? WBXMLTagName(doc, c) : nullptr;
        if (name && !strcmp(name, "p:card")) return c;
    }
    return 0;
}

WBXMLDesc first_select(WBXMLDoc* doc, WBXMLDesc card) {
    for (WBXMLDesc p = WBXMLFirstChild(doc, card); WBXMLDescIsNode(p);
         p = WBXMLNextSibling(doc, p)) {
        if (WBXMLDescKind(p) != kWBXMLElement) continue;
        for (WBXMLDesc s = WBXMLFirstChild(doc, p); WBXMLDescIsNode(s);
             s = WBXMLNextSibling(doc, s)) {
            const char* name = WBXMLDescKind(s) == kWBXMLElement ? WBXMLTagName(doc, s) : nullptr;
            if (name && !strcmp(name, "select")) return s;
        }
        break;
    }
    return 0;
}

} // namespace

void UISetPopupListener(const UIPopupListener* listener) {
    gListener = listener;
}

void UIPopupReportClosed(uint32_t type) {
    if (type >= kUIWindowSelect && type <= kUIWindowSymbols2 && gListener && gListener->closed)
        gListener->closed();
}

void UIPopupLayout(NqMID* deck, int32_t nestedKind, int32_t position, int32_t layoutWord,
                   int16_t width, int16_t height, int32_t* cacheFlag, void* cacheBuffer) {
    UIContext* ui = UIGetContext();
    UIWindow* w = entered(ui) ? top_window(ui) : nullptr;
    if (!w) {
        if (deck) GlueMemFree(deck);
        return;
    }
    w->deckMID = ptr_word(deck);
    memset(&w->doc, 0, sizeof w->doc);
    const auto* data = deck ? static_cast<const uint8_t*>(GlueMemLockStable(deck)) : nullptr;
    bool opened = data && WmlDocOpen(&w->doc, data, GlueGetMIDSize(deck));
    int16_t viewW = 0, viewH = 0;
    TVDrawGetViewSize(&viewW, &viewH);
    DrawList* list = word_ptr<DrawList>(w->drawList);
    if (!list) {
        list = DrawListNew(viewW, viewH);
        w->drawList = ptr_word(list);
    }
    if (opened && list) {
        if (cacheFlag && *cacheFlag && cacheBuffer) {
            memcpy(list, cacheBuffer, sizeof *list);
        } else {
            WBXMLDesc card = first_card(&w->doc);
            WBXMLDesc select = card ? first_select(&w->doc, card) : 0;
            if (width == 0) {
                LayoutNode node{int32_t(select), kKindSelect, 0, 0};
                width = select ? ElementWidth(&node, &w->doc, kKindSelect, 2) : viewW;
                width = int16_t(width + 2 * DrawListFrameThickness(uint16_t(nestedKind)) + 8);
            }
            if (width <= 0 || width > viewW) width = viewW;
            w->scrollState = 0;
            // The options of the card's select make the popup's list, as a select's own list
            // of options is laid out.
            LayoutNode node{int32_t(select), kKindOptionList, 0, 0};
            LayoutRequest request{};
            request.mode = kOptionListMode;
            request.continues = 1;
            request.width = width;
            request.height = height;
            request.variables = w->docVarsMID;
            request.listKind = uint32_t(nestedKind);
            request.passValue = uint32_t(layoutWord);
            list->width = width;
            UIMemClearLow(); // a low mark of before is asked again
            if (select) LayoutDocument(list, &node, &w->doc, &request);
            focus_first_option(list, &w->doc);
            list->frameStyle = uint16_t(nestedKind);
            if (list->pageHeight > 0 && list->pageHeight < viewH) list->height = list->pageHeight;
            if (cacheFlag && cacheBuffer) {
                *cacheFlag = 1;
                memcpy(cacheBuffer, list, sizeof *list);
            }
        }
    }
    // The deck counts in the budget from now on: a budget-less engine (a host tool) would find
    // every tracked byte too many and stop the popup's layout at its first option.
    if (deck) UIMemTrack(deck);
    DrawListInitView(list, int16_t(position));
    w->positionCode = int16_t(position);
    UICardPaint(list, -1, -1, nullptr, 1);
}

int32_t UISoftKeyMenuOpen() {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    DrawList* card = UIWindowTopDrawList();
    uint32_t keys[kSoftKeyEntries] = {};
    if (card) memcpy(keys, card->softKeys, sizeof keys);
    if (open_popup(ui, kUIWindowSoftKeyMenu) < 0) return 0;
    NqMID* deck = UIPopupBuildSoftKeyDeck(keys, kSoftKeyEntries);
    UIPopupLayout(deck, kUINestedMenu, kUIPosRightBottom, 2, 0, 0, nullptr, nullptr);
    return 1;
}

int32_t UISymbolTableOpen() {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    if (open_popup(ui, kUIWindowSymbols) < 0) return 0;
    ui->symbolTableOpen = 1;
    ui->symbolPage = 0;
    UIWindow* w = top_window(ui);
    NqMID* vars = StrNewEmptyMID();
    w->docVarsMID = vars ? ptr_word(vars) : 0;
    int16_t mode = ui->symbolMode;
    if (mode != kUISymbolGrid && mode != kUISymbolAddress) {
        // An input mode without a table of its own shows the symbol grid rather than none.
        NqAssertFailed("0 && \"SymbolTable being popped inappropriately!\"", kSource, __LINE__);
        mode = kUISymbolGrid;
    }
    bool grid = mode == kUISymbolGrid;
    int16_t width = grid ? int16_t(SoftKeyBoxWidth(4)) : 0;
    UIPopupLayout(UIPopupBuildSymbolDeck(mode), grid ? kUINestedGrid : kUINestedMenu, kUIPosCentred,
                  1, width, 0, nullptr, nullptr);
    return 1;
}

void UIPopupInsertText(const char* text) {
    UIContext* ui = UIGetContext();
    UIWindow* card = ui ? card_below(ui) : nullptr;
    if (!card || !text) return;
    bool inserted =
        card->textEntry && UITextInsertString(word_ptr<NqMID>(card->textEntry), text, false);
    if (!inserted) TVReportKeyHandled(48, 0);
    if (DrawList* list = word_ptr<DrawList>(card->drawList)) {
        if (list->focus >= 0) DrawListSetCurrent(list, list->focus, 1);
        UICardPaint(list, -1, -1, nullptr, 1);
    }
}

void UIPopupNothing() {}

int32_t UITextEntryCommand(NqMID* entry, const char* command) {
    UIContext* ui = UIGetContext();
    if (!ui || !entry || !command || !command[0]) return 0;
    // The entry's own labels of its symbol-table and web-address commands, cut to 31 characters.
    constexpr int32_t kModes = 10;
    int32_t count = 0;
    uint16_t flags[kModes] = {};
    const char* names[kModes] = {};
    UITextListModes(entry, &count, kModes, flags, nullptr, names);
    char symbol[32] = "", address[32] = "";
    for (int32_t i = 0; i < count && i < kModes; i++) {
        char* into = flags[i] & 0x20 ? symbol : flags[i] & 0x8000 ? address : nullptr;
        if (!into || !names[i] || into[0]) continue;
        strncpy(into, names[i], 31);
        into[31] = 0;
    }
    const bool toSymbols = symbol[0] && !strcmp(command, symbol);
    const bool toAddress = !toSymbols && address[0] && !strcmp(command, address);
    if (!toSymbols && !toAddress) return UITextSelectMode(entry, command) ? 1 : 0;
    UITextSelectMode(entry, toSymbols ? symbol : address);
    ui->symbolMode = toSymbols ? kUISymbolGrid : kUISymbolAddress;
    return UISymbolTableOpen();
}

int32_t UITextEntryCommandPublic(const char* command) {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    UIWindow* top = top_window(ui);
    if (!top || !top->textEntry) return 0;
    if (!UITextEntryCommand(word_ptr<NqMID>(top->textEntry), command)) return 0;
    top = top_window(ui); // the symbol table may lie over the card now
    UISoftKeysAssign(top->softKeyMap, UIWindowTopDrawList(), &top->doc, nullptr,
                     UIWindowTopIsNotSymbolTable());
    return 1;
}

int32_t UIPopupKey(int32_t key) {
    UIContext* ui = UIGetContext();
    if (!entered(ui)) return 0;
    UIWindow* w = top_window(ui);
    if (!w || w->type < kUIWindowSelect || w->type > kUIWindowSymbols2) return 0;
    if (!has_card_below(ui)) {
        close_popup(ui, 0); // a popup without its card is taken down, never acted on
        return 1;
    }
    DrawList* list = word_ptr<DrawList>(w->drawList);
    WBXMLDoc* doc = &w->doc;
    char value[kOnPickRoom];
    switch (w->type) {
    case kUIWindowSelect: {
        WBXMLDesc option = focused_option(list, doc);
        char link[1024];
        bool found = option && (option_attribute(doc, option, "onpick", link, sizeof link) ||
                                option_attribute(doc, option, "href", link, sizeof link));
        if (found) {
            if (NqMID* m = GlueMemNewFromBytes(link, int32_t(strlen(link)) + 1))
                BrowserPostEventEx(96, ptr_word(m), 0);
        }
        close_popup(ui, 1);
        return 1;
    }
    case kUIWindowSoftKeyMenu: {
        WBXMLDesc option = focused_option(list, doc);
        if (!option || !option_attribute(doc, option, "onpick", value, sizeof value)) {
            close_popup(ui, 1);
            return 1;
        }
        int32_t n = 0;
        for (const char* p = value; *p >= '0' && *p <= '9' && n < 100000; p++)
            n = n * 10 + (*p - '0');
        // The card below resumes only when its context asks for it (bit 1 of its flags).
        UIOverlayCloseTop(card_resumes(card_below(ui)) ? 1 : 0);
        refresh_top(ui);
        UIActivateSoftKey(1, n, 0, 0);
        return 1;
    }
    case kUIWindowInputModes: {
        WBXMLDesc option = focused_option(list, doc);
        if (!option)
            value[0] = 0;
        else
            option_attribute(doc, option, "onpick", value, sizeof value);
        const uint32_t entry = card_below(ui)->textEntry;
        UIOverlayCloseTop(1);
        UITextEntryCommand(word_ptr<NqMID>(entry), value);
        refresh_top(ui);
        return 1;
    }
    case kUIWindowSymbols:
    case kUIWindowSymbols2: {
        WBXMLDesc option = focused_option(list, doc);
        char label[64];
        int32_t n = option ? option_text(doc, option, label, sizeof label) : 0;
        uint32_t type = w->type;
        if (n > 0 && strcmp(label, "Dismiss") != 0) {
            if (type == kUIWindowSymbols && !strcmp(label, "CR"))
                UIPopupInsertText("\n");
            else
                UIPopupInsertText(label);
        }
        close_popup(ui, 1);
        return 1;
    }
    case kUIWindowInfo:
        if (key != 213) close_popup(ui, 1);
        return 1;
    default:
        return 0;
    }
}

int32_t UIPopupKeyMenu() {
    UIContext* ui = UIGetContext();
    if (UIPopupKey(213)) return 1;
    if (ui && ui->symbolTableOpen) {
        NqAssertFailed("!\"should not be here - ITS 1088116\"", kSource, __LINE__);
        BrowserPostEventEx(3, 0, 0);
        return 1;
    }
    return 0;
}

void UIGetScrollExtents(int32_t* contentOut, int32_t* offsetOut, int32_t* restOut) {
    UIContext* ui = UIGetContext();
    int32_t content = 0, offset = 0, rest = 0;
    UIWindow* w = top_window(ui);
    DrawList* list = w ? word_ptr<DrawList>(w->drawList) : nullptr;
    if (list) {
        content = list->pageHeight;
        offset = list->scrollY; // how far the view has moved down the page
        rest = content - list->height - list->scrollY;
        if (rest < 0) rest = 0;
    }
    if (contentOut) *contentOut = content;
    if (offsetOut) *offsetOut = offset;
    if (restOut) *restOut = rest;
}

void UIRelayoutRequest(int32_t resized) {
    BrowserPostEventEx(uint16_t(resized ? 46 : 7), 0, 0);
}
