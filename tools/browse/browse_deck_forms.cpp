// browse deck's form steps: the current card laid out as a form (its controls with their
// initial values from the deck's variables), "down" moving to the next control, "text STRING"
// typing into the text field being edited (through the suite's edit view over the field, the
// page view's child, as the handset's keypad would) and "select" choosing, each change
// committed into the deck's variables as the card window commits a control the user leaves;
// "find TEXT" searches the card's text.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/clip.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/glue/tv_edit.h"
#include "browser/engine/glue/tv_page_view.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "ruda/arm/cpu.h"
#include "tools/browse/browse_verbs.h"
#include "tools/uidemo/ui_scenes.h"

namespace {

struct Form {
    DrawList* list = nullptr;
    NqMID* window = nullptr;
    const uint8_t* deck = nullptr; // the laid-out document and card
    int32_t card = 0;
    int32_t focus = -1; // the control stepped to
    WBXMLDoc doc{};
};
Form gForm;

bool is_control(const Drawable* d) {
    if (!d || (d->flags & kDrawDisabled)) return false;
    return d->type == kKindInput || d->type == kKindSelect || d->type == kKindCheckbox ||
           d->type == kKindRadio || (d->type == kKindItem && d->presentation == kSelectMultiple);
}

int32_t next_control(int32_t from) {
    for (int32_t i = from + 1; gForm.list && i < gForm.list->count; i++)
        if (is_control(DrawListLockItem(gForm.list, i))) return i;
    return -1;
}

// The current card laid out with the deck's variables (again when the card changed).
bool current_form(NqMID* ctx) {
    NavContext* c = NavContextLock(ctx);
    NavContentSlave s = c->slave;
    NavContextUnlock(ctx);
    if (!(s.contentBits & kContentReaderOpen)) return false;
    // A page without cards (XHTML) is laid out from its root.
    WBXMLDoc reader = s.reader;
    int32_t card = (s.contentBits & kContentNoCard) ? WBXMLGetRoot(&reader) : s.currentCard;
    if (gForm.list && gForm.deck == s.reader.deck && gForm.card == card) return true;
    browse_forms_reset();
    gForm.doc = s.reader;
    gForm.list = DrawListNew(176, 208);
    gForm.window = GlueMemAlloc(int32_t(sizeof(LayoutWindow)), 0);
    if (!gForm.list || !gForm.window) return false;
    memset(NqMidGetPtr(gForm.window), 0, sizeof(LayoutWindow));
    LayoutNode root{card, 0, 0, 0};
    LayoutRequest r{};
    r.mode = 1;
    r.width = 176;
    r.window = ptr_word(gForm.window);
    r.variables = s.currentVarsMID;
    LayoutDocument(gForm.list, &root, &gForm.doc, &r);
    gForm.deck = s.reader.deck;
    gForm.card = card;
    gForm.focus = next_control(-1);
    return true;
}

// The controls' values into the deck's variables.
void commit(NqMID* ctx) {
    NqMID* live = NqMidNew(1);
    static_cast<char*>(NqMidGetPtr(live))[0] = 0; // an empty list
    NqMID* form = nullptr;
    DrawVarsCommitList(gForm.list, &gForm.doc, &live, &form, 0, nullptr);
    for (const char* v = VarsFirst(live); v; v = VarsNext(live, v))
        NavSetVariable(ctx, v, VarsValueOf(v));
    if (live) NqMidUnref(live);
    if (form) NqMidUnref(form);
}

// The next character of UTF-8 text at *i (a broken byte as itself).
uint32_t next_char(const std::string& t, size_t* i) {
    uint8_t c = uint8_t(t[*i]);
    int32_t n = c < 0x80 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t u = n ? c & (0x3F >> n) : c;
    size_t k = 1;
    for (; k <= size_t(n) && *i + k < t.size() && (uint8_t(t[*i + k]) & 0xC0) == 0x80; k++)
        u = (u << 6) | (uint8_t(t[*i + k]) & 0x3F);
    if (k <= size_t(n)) u = c; // cut short
    *i += k <= size_t(n) ? 1 : k;
    return u;
}

// The text typed into the field: an edit view made from the field's description (its value,
// length, mask, password masking) in a page view of a layer of its own, shown over the field
// and put into editing; each character goes in as the suite's unicode event through the view's
// text inputer (the host's T9 databases), and the view's text is the field's new value.
bool type_into_field(Drawable* d, const std::string& typed, std::string* out) {
    uidemo::start_host_t9();
    auto* layer = new NqViewLayer(NqView::kVisible_Flag);
    layer->setBoundsPixels(0, 0, 176, 208);
    auto* page = new TVPageView;
    layer->adoptChild(page, -1);
    page->setBoundsPixels(0, 0, 176, 208);
    TVInputDesc desc{};
    desc.password = (d->flags & kDrawPassword) ? 1 : 0;
    desc.maxLength = d->maxLength ? int16_t(d->maxLength) : int16_t(-1);
    desc.width = d->width > 0 ? d->width : 100;
    desc.flags = d->inputModes;
    desc.format = d->format ? word_ptr<NqMID>(d->format) : nullptr;
    desc.value = d->value ? word_ptr<NqMID>(d->value) : nullptr;
    int16_t w = 0, h = 0;
    NqTextEditView* view = TVEditCreate(page, &desc, &w, &h);
    bool ok = view != nullptr;
    if (view) {
        TVEditShowAt(view, d->x, d->y, false);
        view->setFocusState(NqTextEditView::kEditing); // the keypad's select key
        for (size_t i = 0; i < typed.size();)
            TVEditTypeCharacter(view, next_char(typed, &i));
        NqMID* text = TVEditGetText(view);
        *out = text ? static_cast<const char*>(NqMidGetPtr(text)) : "";
        if (text) GlueMemRelease(text);
        TVEditHide(view);
        TVEditDestroy(view);
    }
    layer->removeChild(page);
    layer->Release();
    return ok;
}

} // namespace

void browse_forms_reset() {
    if (gForm.list) DrawListFree(gForm.list);
    if (gForm.window) PageResourcesClear(ptr_word(gForm.window));
    if (gForm.window) GlueMemRelease(gForm.window);
    gForm = Form();
}

bool browse_forms_step(NqMID* ctx, const std::string& op, const std::string& rest) {
    if (op != "down" && op != "text" && op != "select" && op != "find") return false;
    if (!current_form(ctx)) {
        printf("error: no card to fill in\n");
        return true;
    }
    if (op == "find") {
        // The card's text searched from the last match on: the drawable of the match, or -1.
        bool found = FindText(gForm.list, rest.c_str(), 1, 1);
        printf("T find %d\n", found ? int(gForm.list->clip.selStart[0]) : -1);
        return true;
    }
    if (op == "down") {
        int32_t next = next_control(gForm.focus);
        if (next >= 0) gForm.focus = next;
        printf("T focus %d\n", int(gForm.focus));
        return true;
    }
    Drawable* d = DrawListLockItem(gForm.list, gForm.focus);
    if (op == "text") {
        if (!d || d->type != kKindInput || (d->flags & kDrawReadOnly) ||
            (d->fieldFlags & kFieldFile)) {
            printf("error: no text field being edited\n");
            return true;
        }
        std::string text;
        if (!type_into_field(d, rest, &text)) {
            printf("error: no edit view for the field\n");
            return true;
        }
        NqMID* m = GlueMemNewFromBytes(text.c_str(), int32_t(text.size()) + 1);
        if (d->value) GlueMemRelease(word_ptr<NqMID>(d->value));
        d->value = m ? ptr_word(m) : 0;
    } else if (d && (d->type == kKindCheckbox || d->type == kKindItem)) {
        d->on = d->on ? 0 : 1;
    } else if (d && d->type == kKindRadio) {
        d->on = 1;
    } else if (d && d->type == kKindSelect && d->nested) {
        // A popup: its next option is chosen (after the last, the first).
        auto* options = word_ptr<DrawList>(d->nested);
        int32_t n = options->count, at = options->current;
        for (int32_t k = 1; k <= n; k++) {
            int32_t i = ((at < 0 ? -1 : at) + k) % n;
            Drawable* o = DrawListLockItem(options, i);
            if (o && o->type == kKindItem) {
                for (int32_t j = 0; j < n; j++) {
                    Drawable* x = DrawListLockItem(options, j);
                    if (x && x->type == kKindItem) x->on = j == i;
                }
                options->current = int16_t(i);
                break;
            }
        }
    } else {
        printf("error: nothing to select\n");
        return true;
    }
    commit(ctx);
    return true;
}

bool browse_forms_submit(NqMID* ctx, std::string* target, std::string* body, std::string* type) {
    if (!current_form(ctx)) return false;
    Drawable* d = DrawListLockItem(gForm.list, gForm.focus);
    if (!d || !d->form) return false; // not in a form: the deck's go
    // The form element whose key the control carries.
    WBXMLDoc* doc = &gForm.doc;
    WBXMLDesc root = WBXMLGetRoot(doc), form = 0;
    uint32_t last = 0;
    for (WBXMLDesc e = root; WBXMLDescOffset(e) < doc->length; e = WBXMLNextNode(doc, e)) {
        if (e != root && WBXMLDescOffset(e) <= last) break;
        last = WBXMLDescOffset(e);
        if (WBXMLDescKind(e) != kWBXMLElement) continue;
        const char* tag = WBXMLTagName(doc, e);
        if (tag && !strcmp(tag, "form") && (uint32_t(e) & ~0x3F000000u) == d->form) {
            form = e;
            break;
        }
    }
    if (!form) return false;
    uint32_t key = d->form;
    NqMID* action = WBXMLGetAttributeValueMID(doc, form, "action");
    *target = action ? static_cast<const char*>(NqMidGetPtr(action)) : "";
    if (action) GlueMemRelease(action);
    // Only this form's fields, URL-encoded by the commit.
    PostSlots post;
    PostSlotsInit(&post);
    NqMID* live = NqMidNew(1);
    static_cast<char*>(NqMidGetPtr(live))[0] = 0;
    NqMID* scoped = nullptr;
    int32_t rc = DrawVarsCommitList(gForm.list, doc, &live, &scoped, key, &post);
    std::string encoded = post.body ? static_cast<const char*>(NqMidGetPtr(post.body)) : "";
    PostSlotsFree(&post);
    NqMidUnref(live);
    if (scoped) NqMidUnref(scoped);
    if (rc) {
        printf("T error %d\n", int(rc));
        *target = "";
        return true;
    }
    *type = "application/x-www-form-urlencoded";
    *body = encoded;
    if (WBXMLAttributeEquals(doc, form, "enctype", "multipart/form-data")) {
        // The same pairs as the parts of a multipart body.
        NqMID* pairs = VarsSetFromQuery(nullptr, encoded.c_str());
        PostData data;
        rc = BrowserBuildPostData(doc, form, pairs, 1, kPostProxyHttp, &data);
        if (pairs) NqMidUnref(pairs);
        if (rc) {
            printf("T error %d\n", int(rc));
            *target = "";
            return true;
        }
        *body = data.body ? std::string(static_cast<const char*>(GlueMemLock(data.body)),
                                        size_t(GlueGetMIDSize(data.body)))
                          : std::string();
        if (data.body) {
            GlueMemUnlock(data.body);
            GlueMemRelease(data.body);
        }
        *type = std::string(data.type) + "; boundary=" + kPostBoundary;
    }
    return true;
}
