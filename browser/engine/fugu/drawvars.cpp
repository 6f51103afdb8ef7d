// Form controls and their variables: post fields, list variables by whole tokens, the initial
// values and states of controls, select selections, the commit walk and the card state record.
#include "browser/engine/fugu/drawvars.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/css/css.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "browser/engine/fugu/layout_services.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kPropIvalue = 89;
constexpr int32_t kPropIname = 111;
constexpr uint32_t kFormKeyMask = ~0x3F000000u; // the slot bits of a descriptor cleared

NqMID* mid(uint32_t w) {
    return word_ptr<NqMID>(w);
}

// Keeps a handle's block in place while its text is read across allocations (which may move
// unlocked blocks).
struct Pin {
    NqMID* m;
    explicit Pin(NqMID* h) : m(h) {
        if (m) NqMidLock(m);
    }
    ~Pin() {
        done();
    }
    void done() {
        if (m) NqMidUnlock(m);
        m = nullptr;
    }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
};

const char* text_of(NqMID* m) {
    return m && NqMidGetSize(m) > 0 ? static_cast<const char*>(NqMidGetPtr(m)) : nullptr;
}

NqMID* new_text(const char* text, int32_t n) {
    NqMID* m = NqMidAlloc(n + 1, 0);
    if (!m) return nullptr;
    char* p = static_cast<char*>(NqMidGetPtr(m));
    memcpy(p, text, size_t(n));
    p[n] = 0;
    return m;
}

NqMID* new_text(const char* text) {
    return text ? new_text(text, int32_t(strlen(text))) : nullptr;
}

void drop(NqMID** m) {
    if (*m) NqMidUnref(*m);
    *m = nullptr;
}

// An element property through the style lookup: a new handle or null.
NqMID* property(WBXMLDoc* doc, uint32_t style, int32_t element, int32_t prop) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement) return nullptr;
    MemList none;
    MemListInit(&none, 5);
    uint32_t h = CssGetElementProperty(doc, element, style, none, prop);
    return h ? mid(h) : nullptr;
}

bool property_equals(WBXMLDoc* doc, uint32_t style, int32_t element, int32_t prop, const char* v) {
    NqMID* m = property(doc, style, element, prop);
    bool same = m && text_of(m) && !strcmp(text_of(m), v);
    if (m) GlueMemRelease(m);
    return same;
}

bool has_property(WBXMLDoc* doc, uint32_t style, int32_t element, int32_t prop) {
    NqMID* m = property(doc, style, element, prop);
    if (m) GlueMemRelease(m);
    return m != nullptr;
}

void release_prop(NqMID** m) {
    if (*m) GlueMemRelease(*m);
    *m = nullptr;
}

uint16_t scope_of(uint32_t key) {
    return uint16_t(key & 0xFFFF);
}

// The variable's value (form-scoped for a key): a new handle, or null when unset or empty.
NqMID* get_var(NqMID** plain, NqMID** form, const char* name, uint32_t key) {
    if (!name) return nullptr;
    if (key) return form && *form ? VarsGetScopedValueMID(*form, name, scope_of(key)) : nullptr;
    return plain && *plain ? VarsGetValueMID(*plain, name) : nullptr;
}

void set_var(NqMID** plain, NqMID** form, const char* name, uint32_t key, const char* value) {
    if (!name || !*name) return;
    NqMID* v = new_text(value ? value : "");
    if (key) {
        if (form) *form = VarsSetScopedValueMID(*form, name, scope_of(key), v);
    } else if (plain) {
        *plain = VarsSetValueMID(*plain, name, v);
    }
    drop(&v);
}

bool var_list_for(NqMID** plain, NqMID** form, uint32_t key) {
    return key ? form != nullptr : plain != nullptr;
}

// Room for n more bytes behind the text of a string handle: the text's length, or -1 when it
// cannot grow. Growing may move other handles' blocks: pointers are taken after it.
int32_t make_room(NqMID* s, int32_t n) {
    int32_t size = NqMidGetSize(s);
    int32_t len = int32_t(strnlen(static_cast<const char*>(NqMidGetPtr(s)), size_t(size)));
    if (len + n + 1 > size && !NqMidResizeEx(s, len + n + 1 + 5, 0)) return -1;
    return len;
}

// Appends static bytes (never a handle's) to a string handle; false when it cannot grow.
bool append(NqMID* s, const char* bytes, int32_t n) {
    int32_t len = make_room(s, n);
    if (len < 0) return false;
    char* q = static_cast<char*>(NqMidGetPtr(s));
    memcpy(q + len, bytes, size_t(n));
    q[len + n] = 0;
    return true;
}

// Appends another handle's text.
bool append_mid(NqMID* s, NqMID* from) {
    int32_t n = int32_t(strlen(static_cast<const char*>(NqMidGetPtr(from))));
    int32_t len = make_room(s, n);
    if (len < 0) return false;
    char* q = static_cast<char*>(NqMidGetPtr(s));
    memcpy(q + len, NqMidGetPtr(from), size_t(n) + 1);
    return true;
}

// Appends a text escaped; the text may lie in a handle, so it is copied out first.
bool append_escaped(NqMID* s, const char* text) {
    NqMID* copy = new_text(text);
    if (!copy) return false;
    int32_t need = UrlEscape(nullptr, static_cast<const char*>(NqMidGetPtr(copy)), 0);
    int32_t len = need > 0 ? make_room(s, need) : -1;
    if (len >= 0) {
        char* q = static_cast<char*>(NqMidGetPtr(s));
        UrlEscape(q + len, static_cast<const char*>(NqMidGetPtr(copy)), need);
    }
    NqMidUnref(copy);
    return need == 0 || len >= 0;
}

// A text cut after at most `max` UTF-8 characters: the byte length kept.
int32_t cut_characters(const char* text, int32_t max) {
    int32_t chars = 0, i = 0;
    for (; text[i]; i++) {
        if ((uint8_t(text[i]) & 0xC0) == 0x80) continue; // a continuation byte
        if (chars == max) break;
        chars++;
    }
    return i;
}

int32_t count_characters(const char* text) {
    int32_t n = 0;
    for (; *text; text++)
        if ((uint8_t(*text) & 0xC0) != 0x80) n++;
    return n;
}

bool is_tag(WBXMLDoc* doc, int32_t desc, const char* name) {
    if (WBXMLDescKind(desc) != kWBXMLElement) return false;
    const char* tag = LayoutTagName(doc, desc);
    return tag && !strcasecmp(tag, name);
}

// The text of one content node (strings, entities, variable references): a new handle or null.
NqMID* node_text(WBXMLDoc* doc, int32_t desc) {
    if (WBXMLDescKind(desc) != kWBXMLContent) return nullptr;
    LayoutNode n{desc, kKindText, 0, 0};
    uint32_t h = LayoutNodeText(&n, doc, 1);
    if (!h) return nullptr;
    NqMID* m = mid(h);
    NqMID* out = nullptr;
    {
        Pin pin(m);
        const char* t = text_of(m);
        out = t && *t ? new_text(t) : nullptr;
    }
    GlueMemRelease(m);
    return out;
}

// The options of a select in document order, optgroups entered one level.
template <typename F>
void for_each_option(WBXMLDoc* doc, int32_t select, F f) {
    if (!doc || WBXMLDescKind(select) != kWBXMLElement || !WBXMLDescHasContent(select)) return;
    for (int32_t c = WBXMLFirstChild(doc, select); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        if (is_tag(doc, c, "option")) {
            if (!f(c, 0)) return;
        } else if (is_tag(doc, c, "optgroup") && WBXMLDescHasContent(c)) {
            for (int32_t o = WBXMLFirstChild(doc, c); WBXMLDescIsNode(o); o = WBXMLNextSibling(doc, o))
                if (is_tag(doc, o, "option") && !f(o, c)) return;
        }
    }
}

void release_cache(RadioGroupCache* cache) {
    if (cache->select == -1) return;
    drop(&cache->name);
    drop(&cache->iname);
    cache->select = -1;
}

void copy_prop(WBXMLDoc* doc, uint32_t style, int32_t element, int32_t prop, NqMID** out) {
    NqMID* m = property(doc, style, element, prop);
    {
        Pin pin(m);
        *out = m && text_of(m) ? new_text(text_of(m)) : nullptr;
    }
    release_prop(&m);
}

// Commits one option of a select (the kinds of presentation that follow their choice).
void commit_option(const Drawable* d, WBXMLDoc* doc, uint32_t style, NqMID** live, NqMID** fresh,
                   NqMID** form, PostSlots* post, int32_t focused, RadioGroupCache* cache) {
    uint8_t code = d->presentation;
    if (!SelectFollowsCursor(code) && code != kSelectMultiple && code != kSelectRadio) return;
    if (cache->select != int32_t(d->selectElement)) {
        release_cache(cache);
        cache->select = int32_t(d->selectElement);
        copy_prop(doc, style, cache->select, kPropName, &cache->name);
        copy_prop(doc, style, cache->select, kPropIname, &cache->iname);
    }
    Pin pinName(cache->name), pinIname(cache->iname);
    const char* name = text_of(cache->name);
    const char* iname = text_of(cache->iname);
    if (!name && !iname) return;
    NqMID* value = name ? OptionValueOrIndex(doc, style, int32_t(d->element), d->form,
                                             d->optionIndex, 1, 0)
                        : nullptr;
    Pin pinValue(value);
    char index[12];
    snprintf(index, sizeof index, "%d", int(d->optionIndex));
    if (code == kSelectMultiple) {
        if (d->on) {
            if (name) DrawVarsAddToListAndPost(text_of(value), name, fresh, form, post, d->form);
            if (iname) DrawVarsAddToListAndPost(index, iname, fresh, form, nullptr, d->form);
        } else {
            if (name) set_var(live, form, name, d->form, nullptr);
            if (iname) set_var(live, form, iname, d->form, nullptr);
        }
    } else if (code == kSelectRadio ? d->on != 0 : focused != 0) {
        if (name) DrawVarsSetAndPost(text_of(value), name, fresh, form, post, d->form, 0);
        if (iname) DrawVarsSetAndPost(index, iname, fresh, form, nullptr, d->form, 0);
    }
    pinValue.done();
    drop(&value);
}

bool is_control(uint32_t kind) {
    return (kind >= kKindInput && kind <= kKindSubmit) || kind == kKindButtonBox ||
           kind == kKindSelect;
}

} // namespace

// --- post data -----------------------------------------------------------------------------------

void PostSlotsInit(PostSlots* post) {
    post->body = new_text("");
    post->kinds = new_text("");
    post->failed = !post->body || !post->kinds;
}

void PostSlotsFree(PostSlots* post) {
    drop(&post->body);
    drop(&post->kinds);
}

void DrawVarsAppendPostField(const char* name, const char* value, PostSlots* post, int32_t file) {
    if (!post || post->failed) return;
    bool ok = true;
    if (post->body) {
        if (text_of(post->body)[0]) ok = append(post->body, "&", 1);
        if (ok && name) {
            ok = append_escaped(post->body, name) && append(post->body, "=", 1);
            if (ok && value) ok = append_escaped(post->body, value);
        }
    }
    if (ok && post->kinds) ok = append(post->kinds, file ? "f" : "n", 1);
    if (!ok || UIMemIsLow()) post->failed = 1;
}

void DrawVarsSetAndPost(const char* value, const char* name, NqMID** plain, NqMID** form,
                        PostSlots* post, uint32_t formKey, int32_t file) {
    if (name && var_list_for(plain, form, formKey)) set_var(plain, form, name, formKey, value);
    DrawVarsAppendPostField(name, value, post, file);
}

bool DrawVarsHasToken(const char* list, const char* value) {
    if (!list || !value) return false;
    size_t n = strlen(value);
    for (const char* p = list;;) {
        const char* end = strchr(p, ';');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (len == n && !memcmp(p, value, n)) return true;
        if (!end) return false;
        p = end + 1;
    }
}

void DrawVarsAddToListAndPost(const char* value, const char* name, NqMID** plain, NqMID** form,
                              PostSlots* post, uint32_t formKey) {
    if (name && value && var_list_for(plain, form, formKey)) {
        NqMID* old = get_var(plain, form, name, formKey);
        const char* o = text_of(old);
        if (!o) {
            set_var(plain, form, name, formKey, value);
        } else if (!DrawVarsHasToken(o, value)) {
            int32_t a = int32_t(strlen(o)), b = int32_t(strlen(value));
            Pin pinOld(old);
            NqMID* joined = NqMidAlloc(a + b + 2, 0);
            Pin pinJoined(joined);
            o = text_of(old);
            if (joined) {
                char* p = static_cast<char*>(NqMidGetPtr(joined));
                memcpy(p, o, size_t(a));
                p[a] = ';';
                memcpy(p + a + 1, value, size_t(b) + 1);
                set_var(plain, form, name, formKey, p);
                pinJoined.done();
                pinOld.done();
                NqMidUnref(joined);
            } else if (post) {
                post->failed = 1;
            }
        }
        drop(&old);
    }
    DrawVarsAppendPostField(name, value, post, 0);
}

void DrawVarsRemoveFromList(const char* value, const char* name, NqMID** list, uint32_t formKey) {
    if (!name || !list) return;
    NqMID** plain = formKey ? nullptr : list;
    NqMID** form = formKey ? list : nullptr;
    NqMID* old = get_var(plain, form, name, formKey);
    const char* o = text_of(old);
    if (!o) {
        set_var(plain, form, name, formKey, "");
        return;
    }
    int32_t n = int32_t(strlen(o));
    Pin pinOld(old);
    NqMID* kept = NqMidAlloc(n + 1, 0);
    Pin pinKept(kept);
    o = text_of(old);
    if (kept) {
        char* out = static_cast<char*>(NqMidGetPtr(kept));
        int32_t k = 0;
        size_t vn = value ? strlen(value) : 0;
        for (const char* p = o;;) {
            const char* end = strchr(p, ';');
            size_t len = end ? size_t(end - p) : strlen(p);
            if (!(value && len == vn && !memcmp(p, value, vn))) {
                if (k) out[k++] = ';';
                memcpy(out + k, p, len);
                k += int32_t(len);
            }
            if (!end) break;
            p = end + 1;
        }
        out[k] = 0;
        set_var(plain, form, name, formKey, out);
        pinKept.done();
        NqMidUnref(kept);
    }
    pinOld.done();
    drop(&old);
}

// --- values of elements --------------------------------------------------------------------------

NqMID* ElementFirstText(WBXMLDoc* doc, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement || !WBXMLDescHasContent(element)) return nullptr;
    for (int32_t c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c))
        if (WBXMLDescKind(c) == kWBXMLContent) return node_text(doc, c);
    return nullptr;
}

NqMID* ElementTextContent(WBXMLDoc* doc, int32_t element) {
    if (!doc || WBXMLDescKind(element) != kWBXMLElement || !WBXMLDescHasContent(element)) return nullptr;
    int32_t c = WBXMLFirstChild(doc, element);
    if (!WBXMLDescIsNode(c)) return nullptr;
    NqMID* out = node_text(doc, c);
    if (!out) return nullptr; // the first child yields no text
    for (c = WBXMLNextSibling(doc, c); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        NqMID* t = node_text(doc, c);
        if (t && !append_mid(out, t)) {
            NqMidUnref(t);
            break;
        }
        if (t) NqMidUnref(t);
    }
    return out;
}

NqMID* ExpandTabs(const char* text) {
    if (!text) return nullptr;
    int32_t n = int32_t(strlen(text)), extra = 0;
    for (int32_t i = 0; i < n; i++)
        if (text[i] == '\t') extra += 5;
    NqMID* m = NqMidAlloc(n + extra + 1, 0);
    if (!m) return nullptr;
    char* out = static_cast<char*>(NqMidGetPtr(m));
    int32_t k = 0, column = 0;
    for (int32_t i = 0; i < n; i++) {
        char c = text[i];
        if (c == '\t') {
            do {
                out[k++] = ' ';
                column++;
            } while (column % 6);
            continue;
        }
        out[k++] = c;
        column = (c == '\r' || c == '\n') ? 0 : column + 1;
    }
    out[k] = 0;
    return m;
}

NqMID* OptionValueOrIndex(WBXMLDoc* doc, uint32_t style, int32_t element, uint32_t formKey,
                          int32_t index, int32_t valueMode, int32_t indexMode) {
    NqMID* out = nullptr;
    if (valueMode) {
        NqMID* v = property(doc, style, element, kPropValue);
        {
            Pin pin(v);
            if (v && text_of(v)) out = new_text(text_of(v));
        }
        release_prop(&v);
        if (!out && formKey) out = ElementFirstText(doc, element);
    }
    if (!out && indexMode) {
        char t[12];
        snprintf(t, sizeof t, "%d", int(index));
        out = new_text(t);
    }
    return out;
}

bool DrawVarsFieldAccepts(const Drawable* d, const char* text) {
    if (!d || !text) return false;
    return d->maxLength == 0 || count_characters(text) <= int32_t(d->maxLength);
}

NqMID* DrawVarsGetInitialValue(const Drawable* d, const FormContext* ctx, int32_t* checked,
                               const char* selection, int32_t fromVariablesOnly,
                               int32_t applyDefaults) {
    if (checked) *checked = 0;
    if (!d || !ctx) return nullptr;
    WBXMLDoc* doc = ctx->doc;
    int32_t el = int32_t(d->element);
    uint32_t key = d->form;
    switch (d->type) {
    case kKindInput: {
        // A file field's path comes only from the user's pick: no page value, no variable.
        if (d->fieldFlags & kFieldFile) return nullptr;
        NqMID* name = property(doc, ctx->style, el, kPropName);
        Pin pinName(name);
        bool listGiven = key ? ctx->form && *ctx->form : ctx->plain && *ctx->plain;
        bool defaults = applyDefaults || (d->flags & kDrawDisabled) || !name || !listGiven;
        NqMID* candidates[3] = {};
        candidates[0] = get_var(ctx->plain, ctx->form, text_of(name), key);
        if (defaults && !fromVariablesOnly) {
            NqMID* v = property(doc, ctx->style, el, kPropValue);
            if (v) {
                Pin pin(v);
                candidates[1] = ExpandTabs(text_of(v));
            }
            release_prop(&v);
            if (is_tag(doc, el, "textarea")) {
                NqMID* t = ElementTextContent(doc, el);
                if (t) {
                    Pin pin(t);
                    candidates[2] = ExpandTabs(text_of(t));
                }
                drop(&t);
            }
        }
        NqMID* accepted = nullptr;
        for (NqMID*& c : candidates) {
            if (!c || accepted) {
                drop(&c);
                continue;
            }
            NqMID* cut = nullptr;
            {
                Pin pin(c);
                const char* t = text_of(c);
                cut = new_text(t, cut_characters(t, kFieldInitialMax));
            }
            drop(&c);
            if (cut && DrawVarsFieldAccepts(d, text_of(cut))) accepted = cut;
            else drop(&cut);
        }
        pinName.done();
        release_prop(&name);
        return accepted;
    }
    case kKindCheckbox: case kKindRadio: {
        Pin pinGroup(d->name ? mid(d->name) : nullptr);
        const char* group = text_of(mid(d->name));
        NqMID* value = OptionValueOrIndex(doc, ctx->style, el, key, d->optionIndex, 1, 0);
        if (!value && group && d->type == kKindCheckbox) value = new_text("on");
        NqMID* groupValue = get_var(ctx->plain, ctx->form, group, key);
        bool on = value && groupValue && DrawVarsHasToken(text_of(groupValue), text_of(value));
        if (applyDefaults && !on) {
            if (d->type == kKindCheckbox)
                on = has_property(doc, ctx->style, el, kPropChecked) ||
                     has_property(doc, ctx->style, el, kPropSelected);
            else if (!groupValue)
                on = has_property(doc, ctx->style, el, kPropChecked);
        }
        drop(&value);
        drop(&groupValue);
        if (checked) *checked = on ? 1 : 0;
        return nullptr;
    }
    case kKindItem:
        if (checked && selection && d->optionIndex >= 1 &&
            int32_t(d->optionIndex) - 1 < int32_t(strlen(selection)))
            *checked = selection[d->optionIndex - 1] == 't' ? 1 : 0;
        return nullptr;
    default:
        return nullptr;
    }
}

// --- selections ------------------------------------------------------------------------------------

int32_t SelectCountOptions(WBXMLDoc* doc, int32_t select) {
    int32_t n = 0;
    for_each_option(doc, select, [&](int32_t, int32_t) {
        n++;
        return true;
    });
    return n;
}

namespace {

// Marks options whose value (or index) is a token of `tokens`: the number marked.
int32_t mark_by_tokens(WBXMLDoc* doc, uint32_t style, int32_t select, uint32_t key,
                       const char* tokens, int32_t indexMode, int32_t multiple, char* sel) {
    if (!tokens) return 0;
    int32_t n = 0, marked = 0;
    for_each_option(doc, select, [&](int32_t option, int32_t) {
        NqMID* c = OptionValueOrIndex(doc, style, option, key, n + 1, !indexMode, indexMode);
        if (c && DrawVarsHasToken(tokens, text_of(c))) {
            sel[n] = 't';
            marked++;
        }
        drop(&c);
        n++;
        return multiple || marked == 0;
    });
    return marked;
}

int32_t mark_by_property(WBXMLDoc* doc, uint32_t style, int32_t select, const FormContext* ctx,
                         uint32_t key, int32_t prop, int32_t variableMode, int32_t indexMode,
                         int32_t multiple, char* sel) {
    NqMID* p = property(doc, style, select, prop);
    if (!p || !text_of(p)) {
        release_prop(&p);
        return 0;
    }
    int32_t marked = 0;
    Pin pin(p);
    if (variableMode) {
        NqMID* v = get_var(ctx->plain, ctx->form, text_of(p), key);
        Pin pinV(v);
        marked = mark_by_tokens(doc, style, select, key, text_of(v), indexMode, multiple, sel);
        pinV.done();
        drop(&v);
    } else {
        marked = mark_by_tokens(doc, style, select, key, text_of(p), indexMode, multiple, sel);
    }
    pin.done();
    release_prop(&p);
    return marked;
}

} // namespace

NqMID* SelectInitState(int32_t select, const FormContext* ctx, int32_t multiple, uint32_t formKey,
                       int32_t applyDefaults) {
    if (!ctx) return nullptr;
    WBXMLDoc* doc = ctx->doc;
    uint32_t style = ctx->style;
    int32_t n = SelectCountOptions(doc, select);
    NqMID* m = NqMidAlloc(n + 1, 0);
    if (!m) return nullptr;
    char* sel = static_cast<char*>(NqMidGetPtr(m));
    memset(sel, 'f', size_t(n));
    sel[n] = 0;
    bool lists = (ctx->plain && *ctx->plain) || (ctx->form && *ctx->form);
    if (lists && mark_by_property(doc, style, select, ctx, formKey, kPropIname, 1, 1, multiple, sel))
        return m;
    if (applyDefaults) {
        if (property_equals(doc, style, select, kPropIvalue, "0")) return m; // nothing selected
        if (mark_by_property(doc, style, select, ctx, formKey, kPropIvalue, 0, 1, multiple, sel))
            return m;
    }
    if (lists && mark_by_property(doc, style, select, ctx, formKey, kPropName, 1, 0, multiple, sel))
        return m;
    if (applyDefaults &&
        mark_by_property(doc, style, select, ctx, formKey, kPropValue, 0, 0, multiple, sel))
        return m;
    bool named = has_property(doc, style, select, kPropIname) || has_property(doc, style, select, kPropName);
    if (applyDefaults || !named) {
        int32_t i = 0, marked = 0;
        for_each_option(doc, select, [&](int32_t option, int32_t) {
            bool on = property_equals(doc, style, option, kPropChecked, "checked") ||
                      property_equals(doc, style, option, kPropSelected, "selected");
            if (on && !property_equals(doc, style, option, kPropDisabled, "disabled")) {
                sel[i] = 't';
                marked++;
            }
            i++;
            return multiple || marked == 0;
        });
        if (marked) return m;
    }
    if (!multiple) {
        int32_t i = 0;
        for_each_option(doc, select, [&](int32_t option, int32_t group) {
            if (!has_property(doc, style, option, kPropDisabled) &&
                !(group && has_property(doc, style, group, kPropDisabled))) {
                sel[i] = 't';
                return false;
            }
            i++;
            return true;
        });
    }
    return m;
}

// --- commits ---------------------------------------------------------------------------------------

void DrawVarsCommitDrawable(const Drawable* d, WBXMLDoc* doc, uint32_t style, NqMID** live,
                            NqMID** fresh, NqMID** form, PostSlots* post, uint32_t filter,
                            int32_t focused, RadioGroupCache* cache) {
    if (!d) return;
    if (filter && d->form != filter) return;
    if (d->flags & kDrawDisabled) return;
    if (d->type == kKindSelect) {
        if (d->nested) DrawVarsCommitList(word_ptr<DrawList>(d->nested), doc, fresh, form, 0, post);
        return;
    }
    if (d->type == kKindItem) {
        commit_option(d, doc, style, live, fresh, form, post, focused, cache);
        return;
    }
    Pin pinName(d->name ? mid(d->name) : nullptr), pinValue(d->value ? mid(d->value) : nullptr);
    const char* name = text_of(mid(d->name));
    if (!name) return;
    uint32_t key = d->form;
    switch (d->type) {
    case kKindInput: {
        bool file = (d->fieldFlags & kFieldFile) != 0;
        const char* text = text_of(mid(d->value));
        if (file && !(d->fieldFlags & kFieldPicked)) text = nullptr; // no pick, no path
        NqMID* rewritten = nullptr;
        if (text && (d->fieldFlags & kFieldSecureUrl) && !strncasecmp(text, " https:", 7)) {
            int32_t n = int32_t(strlen(text));
            rewritten = new_text(text, n);
            if (rewritten) {
                NqMidLock(rewritten);
                memcpy(NqMidGetPtr(rewritten), "proxys:", 7);
            }
            text = text_of(rewritten);
        }
        DrawVarsSetAndPost(text ? text : "", name, fresh, form, post, key, file);
        if (rewritten) NqMidUnlock(rewritten);
        drop(&rewritten);
        break;
    }
    case kKindButton: case kKindSubmit: case kKindButtonBox:
        if (focused) {
            NqMID* v = property(doc, style, int32_t(d->element), kPropValue);
            {
                Pin pin(v);
                DrawVarsSetAndPost(text_of(v), name, fresh, form, post, key, 0);
            }
            release_prop(&v);
        }
        break;
    case kKindCheckbox: {
        const char* value = text_of(mid(d->value));
        if (!value) value = "on";
        if (d->on) {
            DrawVarsAddToListAndPost(value, name, fresh, form, post, key);
        } else {
            DrawVarsRemoveFromList(value, name, key ? form : fresh, key);
            if (!key && live) set_var(live, nullptr, name, 0, nullptr);
        }
        break;
    }
    case kKindRadio:
        if (d->on) DrawVarsSetAndPost(text_of(mid(d->value)), name, fresh, form, post, key, 0);
        break;
    case kKindHiddenInput: {
        if (d->value) {
            DrawVarsSetAndPost(text_of(mid(d->value)), name, fresh, form, post, key, 0);
        } else {
            NqMID* v = property(doc, style, int32_t(d->element), kPropValue);
            {
                Pin pin(v);
                DrawVarsSetAndPost(text_of(v), name, fresh, form, post, key, 0);
            }
            release_prop(&v);
        }
        break;
    }
    default:
        break;
    }
}

int32_t DrawVarsCommitList(DrawList* list, WBXMLDoc* doc, NqMID** live, NqMID** form,
                           uint32_t filter, PostSlots* post) {
    if (!list) return 0;
    NqMID* fresh = new_text("");
    if (!fresh) {
        if (post) post->failed = 1;
    }
    int32_t focus = (list->mode == 5 || list->mode == 7) ? list->current : list->focus;
    filter &= kFormKeyMask;
    RadioGroupCache cache{-1, nullptr, nullptr};
    for (int32_t i = 0; fresh && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        DrawVarsCommitDrawable(d, doc, list->style, live, &fresh, form, post, filter, i == focus,
                               &cache);
        DrawListUnlockItem(list, i);
    }
    release_cache(&cache);
    if (live && fresh) *live = VarsMerge(*live, fresh);
    drop(&fresh);
    if (post && post->failed) {
        PostSlotsFree(post);
        return kPostDataTooLarge;
    }
    return 0;
}

void DrawVarsCommitItem(DrawList* list, int32_t index, WBXMLDoc* doc) {
    Drawable* d = DrawListLockItem(list, index);
    if (!d) return;
    bool editing = (d->type == kKindInput && (d->fieldFlags & kFieldEditing)) ||
                   (d->type == kKindSelect && d->listOpen);
    if (!editing) {
        NqMID* plain = mid(list->variables);
        NqMID* form = mid(list->fieldValues);
        RadioGroupCache cache{-1, nullptr, nullptr};
        DrawVarsCommitDrawable(d, doc, list->style, nullptr, &plain, &form, nullptr, d->form, 0,
                               &cache);
        release_cache(&cache);
        list->variables = ptr_word(plain);
        list->fieldValues = ptr_word(form);
    }
    DrawListUnlockItem(list, index);
}

int32_t DrawListAppendControl(DrawList* list, uint32_t drawable, WBXMLDoc* doc) {
    int32_t index = DrawListAppend(list, drawable);
    if (index >= 0) DrawVarsCommitItem(list, index, doc);
    return index;
}

void DrawVarsSetPickedFile(Drawable* d, const char* path) {
    if (!d || d->type != kKindInput || !(d->fieldFlags & kFieldFile)) return;
    if (d->value) GlueMemRelease(mid(d->value));
    d->value = 0;
    d->fieldFlags &= uint8_t(~kFieldPicked);
    NqMID* m = path ? GlueMemNewFromBytes(path, int32_t(strlen(path)) + 1) : nullptr;
    if (!m) return;
    d->value = ptr_word(m);
    d->fieldFlags |= kFieldPicked;
}

// --- the layout's side -----------------------------------------------------------------------------

uint32_t LayoutFormKey(const LayoutState* state) {
    for (int32_t i = MemListGetCount(&state->ancestors) - 1; i >= 0; i--) {
        uint32_t h = ptr_word(MemListGetItem(&state->ancestors, i));
        const auto* s = h ? static_cast<const LayoutSnapshot*>(NqMidGetPtr(mid(h))) : nullptr;
        if (s && s->node.kind == kKindForm) return uint32_t(s->node.desc) & kFormKeyMask;
    }
    return 0;
}

void LayoutInitControl(Drawable* d, LayoutState* state) {
    NqMID* plain = mid(state->variables);
    NqMID* form = mid(state->fieldValues);
    FormContext ctx{LayoutDoc(state), state->style, &plain, &form};
    // A first layout applies the page's defaults; one that restores a saved card keeps what the
    // user left (an emptied field stays empty).
    bool applyDefaults = state->savedState == 0;
    if (d->type == kKindInput) {
        if (d->value) GlueMemRelease(mid(d->value));
        d->value = 0;
        NqMID* v = DrawVarsGetInitialValue(d, &ctx, nullptr, nullptr, 0, applyDefaults ? 1 : 0);
        if (v) {
            Pin pin(v);
            NqMID* g = GlueMemNewFromBytes(text_of(v), int32_t(strlen(text_of(v))) + 1);
            d->value = g ? ptr_word(g) : 0;
            pin.done();
            NqMidUnref(v);
        }
    } else if (d->type == kKindCheckbox || d->type == kKindRadio) {
        int32_t on = 0;
        DrawVarsGetInitialValue(d, &ctx, &on, nullptr, 0, applyDefaults ? 1 : 0);
        d->on = uint8_t(on);
    }
}

void LayoutInitOptions(DrawList* options, int32_t first, int32_t select, uint32_t formKey,
                       LayoutState* state, int32_t multiple, uint8_t code) {
    if (!options) return;
    NqMID* plain = mid(state->variables);
    NqMID* form = mid(state->fieldValues);
    FormContext ctx{LayoutDoc(state), state->style, &plain, &form};
    NqMID* sel = SelectInitState(select, &ctx, multiple, formKey, state->savedState ? 0 : 1);
    uint16_t n = 0;
    int16_t current = -1;
    for (int32_t i = first < 0 ? 0 : first; i < options->count; i++) {
        Drawable* o = DrawListLockItem(options, i);
        if (o && o->type == kKindItem) {
            o->optionIndex = ++n;
            o->form = formKey;
            o->selectElement = uint32_t(select);
            o->presentation = code;
            int32_t on = 0;
            DrawVarsGetInitialValue(o, &ctx, &on, text_of(sel), 0, 0);
            o->on = uint8_t(on);
            if (on && current < 0) current = int16_t(i);
        }
        DrawListUnlockItem(options, i);
    }
    if (first < 0) options->current = current; // a select's own list: the chosen option
    if (sel) NqMidUnref(sel);
}

void LayoutInitSelect(Drawable* select, LayoutState* state, int32_t multiple) {
    if (!select || !select->nested) return;
    // The code the select was laid out with (one made elsewhere: by its list's kind).
    uint8_t code = select->presentation;
    if (multiple) code = kSelectMultiple;
    else if (!code) code = select->selectMode == 5 ? kSelectPopup : kSelectFollowsCursor;
    LayoutInitOptions(word_ptr<DrawList>(select->nested), -1, int32_t(select->element),
                      select->form, state, multiple, code);
}

// --- card state ------------------------------------------------------------------------------------

uint32_t DrawVarsDocumentKey(const WBXMLDoc* doc) {
    if (!doc) return 0;
    uint32_t h = 2166136261u;
    auto mix = [&](const uint8_t* p, uint32_t n) {
        for (uint32_t i = 0; p && i < n; i++) h = (h ^ p[i]) * 16777619u;
    };
    mix(doc->deck, doc->length);
    mix(doc->strtable, doc->strtableLen);
    return h ? h : 1;
}

int32_t DrawListControlCount(DrawList* list) {
    int32_t n = 0;
    for (int32_t i = 0; list && i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && is_control(d->type)) n++;
        DrawListUnlockItem(list, i);
    }
    return n;
}

bool DrawVarsCardStateFits(const LayoutSavedCard* saved, const DrawList* list) {
    if (!saved || !list) return false;
    if (!saved->cardElement) return true; // a record that names no card (history's own)
    return saved->cardElement == list->rootElement;
}

void DrawVarsSaveFocus(uint32_t cardState, DrawList* list, WBXMLDoc* doc, int32_t editFlag) {
    if (!cardState || !list) return;
    auto* s = static_cast<LayoutSavedCard*>(NqMidGetPtr(mid(cardState)));
    NqMID* form = s->fieldValues ? mid(s->fieldValues) : nullptr;
    NqMID* plain = s->cardValues ? mid(s->cardValues) : nullptr;
    if (form) VarsClear(form);
    if (plain) VarsClear(plain);
    DrawVarsCommitList(list, doc, &plain, &form, 0, nullptr);
    s = static_cast<LayoutSavedCard*>(NqMidGetPtr(mid(cardState)));
    s->fieldValues = ptr_word(form);
    s->cardValues = ptr_word(plain);
    s->focusIndex = -1;
    s->focusKind = 0;
    s->focusElement = 0;
    s->scrollY = list->scrollY;
    Drawable* f = DrawListLockItem(list, list->focus);
    if (f && (f->flags & kDrawFocusable) && (list->flags & kDrawListFocusPlaced) &&
        f->y + f->height > list->scrollY && f->y < list->scrollY + list->height) {
        s->focusIndex = list->focus;
        s->focusElement = f->element;
        s->focusY = int16_t(f->y + list->viewY);
        bool editing = f->type == kKindInput && (f->fieldFlags & kFieldEditing);
        s->focusKind = editing && editFlag ? 3 : 2;
    }
    DrawListUnlockItem(list, list->focus);
}

uint32_t DrawVarsSaveCardState(DrawList* list, WBXMLDoc* doc, int32_t editFlag) {
    if (!list) return 0;
    NqMID* m = GlueMemAlloc(int32_t(sizeof(LayoutSavedCard)), 0);
    if (!m) return 0;
    auto* s = static_cast<LayoutSavedCard*>(NqMidGetPtr(m));
    memset(s, 0, sizeof *s);
    s->focusIndex = -1;
    s->cardElement = list->rootElement;
    s->document = DrawVarsDocumentKey(doc);
    s->controls = uint16_t(DrawListControlCount(list));
    NqMID* form = new_text("");
    NqMID* plain = new_text("");
    s->fieldValues = ptr_word(form);
    s->cardValues = ptr_word(plain);
    uint32_t h = ptr_word(m);
    DrawVarsSaveFocus(h, list, doc, editFlag);
    // Kept pictures and plug-in records, in item order.
    int32_t images = 0, plugins = 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && d->type == kKindImg && (d->flags & 0x400)) images++;
        if (d && d->plugin) plugins++;
        DrawListUnlockItem(list, i);
    }
    NqMID* im = images ? GlueMemAlloc(images * 4, 0) : nullptr;
    NqMID* pl = plugins ? GlueMemAlloc(plugins * 4, 0) : nullptr;
    int32_t ni = 0, np = 0;
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (d && im && d->type == kKindImg && (d->flags & 0x400))
            static_cast<uint32_t*>(NqMidGetPtr(im))[ni++] = d->element;
        if (d && pl && d->plugin) {
            PluginInfoRetain(word_ptr<NqMID>(d->plugin));
            static_cast<uint32_t*>(NqMidGetPtr(pl))[np++] = d->plugin;
        }
        DrawListUnlockItem(list, i);
    }
    s = static_cast<LayoutSavedCard*>(NqMidGetPtr(m));
    s->undecoded = im ? ptr_word(im) : 0;
    s->plugins = pl ? ptr_word(pl) : 0;
    s->pluginCount = uint32_t(np);
    return h;
}

void DrawVarsFreeCardState(uint32_t cardState) {
    if (!cardState) return;
    auto* s = static_cast<LayoutSavedCard*>(NqMidGetPtr(mid(cardState)));
    if (s->plugins) {
        // The records' references go with the last holder of the array (a layout that could
        // not complete keeps the state, and its arrays, for the next one).
        if (GlueMemGetUseCount(mid(s->plugins)) <= 1) {
            const auto* r = static_cast<const uint32_t*>(NqMidGetPtr(mid(s->plugins)));
            for (uint32_t i = 0; i < s->pluginCount; i++)
                if (r[i]) PluginInfoRelease(word_ptr<NqMID>(r[i]));
        }
        GlueMemRelease(mid(s->plugins));
    }
    if (s->undecoded) GlueMemRelease(mid(s->undecoded));
    if (s->fieldValues) GlueMemRelease(mid(s->fieldValues));
    if (s->cardValues) GlueMemRelease(mid(s->cardValues));
    GlueMemRelease(mid(cardState));
}
