// The soft keys of a card: the window's soft-key map (the element bound to each slot), the
// draw list's soft-key table (label, image, condition, flags per slot) and the list handed to
// the application.
#include "browser/engine/wm/softkeys.h"
#include "browser/engine/fugu/drawlist_view.h"

#include <cstring>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/css/css.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/engine/glue/tv_icons.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/mem/uimemory.h"
#include "browser/engine/wm/uievent.h"
#include "browser/engine/wm/wm.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

void release_word(uint32_t* handle) {
    if (*handle) GlueMemRelease(mid(*handle));
    *handle = 0;
}

UISoftKeyEntry* entry_of(const uint32_t* table, int32_t slot) {
    if (!table || slot < 0 || slot >= kSoftKeyEntries || !table[slot]) return nullptr;
    return static_cast<UISoftKeyEntry*>(NqMidGetPtr(mid(table[slot])));
}

// The slot's entry, made empty when it has none (null when no memory is left).
UISoftKeyEntry* entry_make(uint32_t* table, int32_t slot) {
    if (UISoftKeyEntry* e = entry_of(table, slot)) return e;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(UISoftKeyEntry)), 0);
    if (!m) return nullptr;
    auto* e = static_cast<UISoftKeyEntry*>(NqMidGetPtr(m));
    memset(e, 0, sizeof *e);
    table[slot] = ptr_word(m);
    return e;
}

void entry_empty(UISoftKeyEntry* e) {
    release_word(&e->label);
    release_word(&e->image);
    release_word(&e->condition);
    e->flags = 0;
}

WBXMLDesc* map_of(uint32_t map) {
    if (!map || GlueGetMIDSize(mid(map)) < int32_t(kSoftKeyEntries * sizeof(WBXMLDesc)))
        return nullptr;
    return static_cast<WBXMLDesc*>(NqMidGetPtr(mid(map)));
}

// A new handle with the element's attribute text, or 0 when it has none (or it is empty).
uint32_t attribute_text(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    char text[128];
    if (WBXMLGetAttributeByName(doc, element, name, text, sizeof text) <= 0 || !text[0]) return 0;
    NqMID* m = UIMemNewString(text);
    return m ? ptr_word(m) : 0;
}

bool has_noop(WBXMLDoc* doc, WBXMLDesc element) {
    return deck_each_child(doc, element,
                           [&](WBXMLDesc c) { return deck_tag_is(doc, c, "noop"); }) != 0;
}

// Fills the entry of a bound element: visible, its label and its condition.
void entry_fill(UISoftKeyEntry* e, WBXMLDoc* doc, WBXMLDesc element) {
    entry_empty(e);
    if (WBXMLDescHasContent(element) && has_noop(doc, element)) {
        e->flags = kSoftKeyFree;
        return;
    }
    int32_t defaulted = 0;
    e->flags = kSoftKeyVisible;
    e->label = UISoftKeyLabel(doc, element, 1, &defaulted);
    if (defaulted) e->flags |= kSoftKeyDefaultLabel;
    if ((e->condition = attribute_text(doc, element, "validfor")) == 0 &&
        (e->condition = attribute_text(doc, element, "validformmc")) != 0)
        e->flags |= kSoftKeyConfigCondition;
}

bool text_is(uint32_t handle, const char* word, int32_t length) {
    const char* t = handle ? static_cast<const char*>(NqMidGetPtr(mid(handle))) : nullptr;
    if (!t) return false;
    int32_t n = int32_t(strlen(t));
    return n == length && !nq_strncasecmp(t, word, size_t(length));
}

bool setting_set(uint32_t name) {
    const char* key = static_cast<const char*>(NqMidGetPtr(mid(name)));
    NqMID* value = key && key[0] ? BrowserConfigGet(key) : nullptr;
    if (!value) return false;
    const char* v = static_cast<const char*>(NqMidGetPtr(value));
    int32_t n = GlueGetMIDSize(value);
    bool set = v && n > 0 && v[0] && !(v[0] == '0' && (n == 1 || v[1] == 0));
    GlueMemRelease(value);
    return set;
}

// The focused drawable's "activate" names (into buffer) and whether a focusable drawable has
// the focus.
bool focused_activate(DrawList* list, WBXMLDoc* doc, char* buffer, int32_t room) {
    buffer[0] = 0;
    if (!list || list->focus < 0) return false;
    Drawable* d = DrawListLockItem(list, list->focus);
    if (!d) return false;
    bool focusable = (d->flags & kDrawFocusable) != 0;
    if (doc && d->element &&
        WBXMLGetAttributeByName(doc, WBXMLDesc(d->element), "activate", buffer, room) <= 0)
        buffer[0] = 0;
    DrawListUnlockItem(list, list->focus);
    return focusable;
}

} // namespace

uint32_t UISoftKeyLabel(WBXMLDoc* doc, WBXMLDesc element, int32_t withDefault,
                        int32_t* defaultedOut) {
    uint32_t label =
        attribute_text(doc, element, deck_tag_is(doc, element, "do") ? "label" : "title");
    if (label) return label;
    char type[32];
    int32_t resource = 0;
    if (WBXMLGetAttributeByName(doc, element, "type", type, sizeof type) > 0) {
        if (!nq_strcasecmp(type, "help"))
            resource = 20765;
        else if (!nq_strcasecmp(type, "vnd.vd.send"))
            resource = 21000;
        else if (!nq_strcasecmp(type, "delete"))
            resource = 20970;
    }
    if (!resource) {
        resource = 6400;
        if (withDefault && defaultedOut) *defaultedOut = 1;
    }
    NqMID* m = UIMemNewString(TVGetResource(resource));
    return m ? ptr_word(m) : 0;
}

void UISoftKeysClear(uint32_t* table) {
    if (!table) return;
    for (int32_t i = 0; i < kSoftKeyEntries; i++) {
        if (UISoftKeyEntry* e = entry_of(table, i)) entry_empty(e);
        release_word(&table[i]);
    }
}

void SoftKeysFromDocument(WBXMLDoc* doc, uint32_t elements, int32_t count, uint32_t* table,
                          int32_t) {
    if (!table) return;
    UISoftKeysClear(table);
    const WBXMLDesc* map = map_of(elements);
    if (count > kSoftKeyEntries) count = kSoftKeyEntries;
    for (int32_t slot = 0; slot < count; slot++) {
        UISoftKeyEntry* e = entry_make(table, slot);
        if (!e) return;
        WBXMLDesc element = map ? map[slot] : 0;
        if (!doc || !deck_is_element(element))
            e->flags = kSoftKeyFree;
        else
            entry_fill(e, doc, element);
    }
}

int32_t UISoftKeyBindCss(WBXMLDesc element, LayoutState* state, uint32_t* table,
                         uint32_t elements) {
    WBXMLDesc* map = map_of(elements);
    WBXMLDoc* doc = state ? LayoutDoc(state) : nullptr;
    char value[64];
    if (!map || !table || !doc || !LayoutProperty(state, element, kCssNavKey, value, sizeof value))
        return 0;
    auto takes = [&](int32_t slot, uint16_t extra) {
        const UISoftKeyEntry* e = entry_of(table, slot);
        return map[slot] == element || !e || (e->flags & (kSoftKeyFree | extra)) != 0;
    };
    int32_t slot = 0;
    if (!nq_strcasecmp(value, "primary") && takes(1, kSoftKeyStyledPrimary | kSoftKeyDefaultLabel))
        slot = 1;
    for (int32_t s = 2; !slot && s < kSoftKeyEntries; s++)
        if (takes(s, 0)) slot = s;
    UISoftKeyEntry* e = slot ? entry_make(table, slot) : nullptr;
    if (!e) return 0;
    entry_empty(e);
    int32_t defaulted = 0;
    if (LayoutProperty(state, element, kCssNavKeyLabel, value, sizeof value) && value[0]) {
        NqMID* m = UIMemNewString(value);
        e->label = m ? ptr_word(m) : 0;
    } else {
        e->label = UISoftKeyLabel(doc, element, 1, &defaulted);
    }
    e->flags = defaulted ? kSoftKeyVisible | kSoftKeyDefaultLabel : kSoftKeyVisible;
    map[slot] = element;
    return 1;
}

void SoftKeysBindElement(LayoutNode* node, LayoutState* state, uint32_t* table, uint32_t elements) {
    if (!node || !state) return;
    WBXMLDoc* doc = LayoutDoc(state);
    WBXMLDesc* map = map_of(elements);
    if (node->kind != kKindDo || !map || !doc || !table) {
        if (node->kind != kKindDo) UISoftKeyBindCss(node->desc, state, table, elements);
        return;
    }
    // A card's do element takes the primary slot when it is unbound, else the first free one.
    int32_t slot = 0;
    for (int32_t s = 1; s < kSoftKeyEntries; s++)
        if (map[s] == node->desc) return; // filled from the map
    for (int32_t s = 1; !slot && s < kSoftKeyEntries; s++)
        if (!map[s]) slot = s;
    UISoftKeyEntry* e = slot ? entry_make(table, slot) : nullptr;
    if (!e) return;
    map[slot] = node->desc;
    entry_fill(e, doc, node->desc);
}

int32_t UISoftKeysFilter(uint32_t* table, DrawList* list, WBXMLDoc* doc) {
    char names[128];
    bool focused = focused_activate(list, doc, names, sizeof names);
    int32_t count = 1;
    const char* p = names;
    bool first = true;
    while (first || *p) {
        while (*p == ' ')
            p++;
        const char* word = p;
        while (*p && *p != ' ')
            p++;
        int32_t length = int32_t(p - word);
        if (!first && length == 0) break;
        for (int32_t slot = 2; slot < kSoftKeyEntries; slot++) {
            UISoftKeyEntry* e = entry_of(table, slot);
            if (!e || (!first && (e->flags & kSoftKeyVisible))) continue;
            bool visible;
            if (e->flags & kSoftKeyFree)
                visible = false;
            else if (e->flags & kSoftKeyConfigCondition)
                visible = e->condition && setting_set(e->condition);
            else
                visible = !e->condition || (!focused && text_is(e->condition, "none", 4)) ||
                          (length > 0 && text_is(e->condition, word, length));
            if (visible) {
                e->flags |= kSoftKeyVisible;
                count++;
            } else {
                e->flags &= uint16_t(~kSoftKeyVisible);
            }
        }
        first = false;
    }
    return count;
}

namespace {
constexpr uint8_t kWidgetIntent = 18; // the browser element's "wml-widget-intent"
} // namespace

int32_t UISoftKeyFocusEntry(DrawList* list, WBXMLDoc* doc, int32_t key, uint32_t* labelOut,
                            uint32_t* imageOut, int32_t withIcon) {
    *labelOut = *imageOut = 0;
    if (!list || key < 1) return 0;
    if (NqMID* label = DrawListFocusLabel(list, key - 1, doc)) *labelOut = ptr_word(label);
    if (withIcon)
        if (int32_t code = DrawListSoftKeyLabel(list, key - 1, doc, 1))
            if (NqMID* icon = TVIconLoad(code)) *imageOut = ptr_word(icon);
    return *labelOut || *imageOut ? 1 : 0;
}

void UISoftKeysAssign(uint32_t, DrawList* list, WBXMLDoc* doc, const BrowserEvent*, int32_t) {
    TVSoftKey keys[kTVSoftKeyMax];
    memset(keys, 0, sizeof keys);
    int32_t n = 0;
    // The focus's own keys first: the select key's label ("Select", "Edit", "Pick"..., with its
    // icon), sent back as key 212, which activates the focused drawable; then the second key's
    // (a popup's or a selection's "Cancel"), sent back as key 213.
    uint32_t label = 0, icon = 0;
    if (UISoftKeyFocusEntry(list, doc, 1, &label, &icon, 1))
        keys[n++] = TVSoftKey{label, icon, 212, 1, kWidgetIntent, 0};
    if (UISoftKeyFocusEntry(list, doc, 2, &label, &icon, 1))
        keys[n++] = TVSoftKey{label, icon, 213, 1, 0, 0};
    uint32_t* table = list ? list->softKeys : nullptr;
    if (table) UISoftKeysFilter(table, list, doc);
    for (int32_t slot = 1; slot < kSoftKeyEntries && n < kTVSoftKeyMax; slot++) {
        const UISoftKeyEntry* e = entry_of(table, slot);
        if (!e || !(e->flags & kSoftKeyVisible) || (e->flags & kSoftKeyFree)) {
            if (slot == 1 && n == 0) n = 1; // the document's keys start at the second position
            continue;
        }
        NqMID* copy = e->label ? UIMemCopy(mid(e->label)) : nullptr;
        if (e->image) GlueMemRetain(mid(e->image));
        keys[n++] = TVSoftKey{copy ? ptr_word(copy) : 0, e->image, slot, 4, 0, 0};
    }
    TVSetSoftKeys(keys, n);
    for (TVSoftKey& k : keys) {
        release_word(&k.label);
        release_word(&k.image);
    }
}

namespace {

UISoftKeyPickerListener g_pickerListener = nullptr;

// The index of the top card's text input named `name` (exactly, an empty name included), -1.
int32_t input_named(DrawList* list, const char* name) {
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        bool match = false;
        if (d && d->type == kKindInput) {
            const char* n = d->name ? static_cast<const char*>(NqMidGetPtr(mid(d->name))) : "";
            match = n && !strcmp(n, name);
        }
        DrawListUnlockItem(list, i);
        if (match) return i;
    }
    return -1;
}

// A "device:address" or "device:picker" target: the index of the input it names goes to the
// picker hook (the phone glue's hooks take nothing in this build; a listener sees it). An input
// that does not exist hands the picker nothing.
void run_picker(DrawList* list, const char* href, int32_t prefix, int32_t kind) {
    const char* name = href + prefix;
    if (*name == '?') name++;
    int32_t index = input_named(list, name);
    if (index < 0) return;
    char text[12];
    int32_t n = 0;
    char digits[12];
    for (int32_t v = index; n == 0 || v > 0; v /= 10)
        digits[n++] = char('0' + v % 10);
    for (int32_t i = 0; i < n; i++)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    BrowserClearKeyQueue();
    if (g_pickerListener) g_pickerListener(kind, text);
}

} // namespace

void UISetPickerListener(UISoftKeyPickerListener listener) {
    g_pickerListener = listener;
}

int32_t UISoftKeyExecute(int32_t slot, WBXMLDesc link, int32_t activate) {
    UIContext* ui = UIGetContext();
    if (!ui || ui->numWindows <= 0 || slot < 1 || slot >= kSoftKeyEntries) return 0;
    UIWindow* w = &ui->windows[ui->numWindows - 1];
    DrawList* list = w->drawList ? word_ptr<DrawList>(w->drawList) : nullptr;
    const WBXMLDesc* map = map_of(w->softKeyMap);
    WBXMLDoc* doc = &w->doc;
    WBXMLDesc element = map ? map[slot] : 0;
    // A slot without an entry is declined, never read past the table.
    if ((!link && !deck_is_element(element)) || !w->context) return 0;
    auto first_go = [&](WBXMLDesc of) {
        return deck_each_child(doc, of, [&](WBXMLDesc c) { return deck_tag_is(doc, c, "go"); });
    };
    // A link with an href is its own target; an anchor's is its go.
    WBXMLDesc task = element;
    char probe[8];
    if (link)
        task = WBXMLGetAttributeByName(doc, link, "href", probe, sizeof probe) > 0 ? link
                                                                                   : first_go(link);
    else
        task = first_go(element);
    if (!deck_is_element(task)) {
        // No go: a spawn-like task still waits for the inputs; the rest is the user agent's.
        int32_t bad = UIFindInvalidInput();
        if (bad >= 0) {
            UIFocusInput(bad);
            return 1;
        }
        return 0;
    }
    char href[512];
    if (WBXMLGetAttributeByName(doc, task, "href", href, sizeof href) <= 0 || !href[0]) {
        if (WBXMLGetAttributeByName(doc, task, "onpick", href, sizeof href) <= 0 || !href[0])
            return 0;
    }
    if (!nq_strncmp(href, "device:address", 14)) {
        run_picker(list, href, 14, 1);
        return 1;
    }
    if (!nq_strncmp(href, "device:picker", 13)) {
        run_picker(list, href, 13, 2);
        return 1;
    }
    // Text inputs of the focused form that fail their check are filled in first.
    int32_t bad = UIFindInvalidInput();
    if (bad >= 0 && (activate || !link)) {
        UIFocusInput(bad);
        return 1;
    }
    NqMID* ctx = word_ptr<NqMID>(w->context);
    NqMID* relative = UIMemNewString(href);
    NqMID* base = NavContextGetUrl(ctx);
    NqMID* url = base && relative ? UrlResolveMID(base, relative) : nullptr;
    if (!url && relative) {
        GlueMemRetain(relative);
        url = relative;
    }
    if (relative) GlueMemRelease(relative);
    if (!url) return 0;
    NavTaskStart(ctx, 6, url, nullptr);
    GlueMemRelease(url);
    return 1;
}
