// The store actions of a page ("store", "storeval", "clear", "clearset", "commit", with or
// without "wax:"). Only the engine's built-in decks and local files run them, and only for the
// "tmp:" and "ui:" settings they use: a fetched page never writes credentials, cookies, proxies
// or security settings. The keys of an element are checked before anything is written.
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/flax/flax.h"
#include "browser/engine/framework/util/vars.h"

namespace {

enum Op { kNone, kStore, kStoreVal, kClear, kClearSet, kCommit, kEffect };

Op op_of(WBXMLDoc* doc, WBXMLDesc c) {
    const char* tag = deck_bare_name(WBXMLTagName(doc, c));
    if (!tag) return kNone;
    if (!nq_strncmp(tag, "wax:", 4)) tag += 4;
    if (!nq_strcmp(tag, "store")) return kStore;
    if (!nq_strcmp(tag, "storeval")) return kStoreVal;
    if (!nq_strcmp(tag, "clear")) return kClear;
    if (!nq_strcmp(tag, "clearset")) return kClearSet;
    if (!nq_strcmp(tag, "commit")) return kCommit;
    if (!nq_strcmp(tag, "effect")) return kEffect;
    return kNone;
}

bool key_ok(const char* key, int32_t length) {
    return key && length > 0 && BrowserFieldTextValid(key, length) && BrowserStoreKeyAllowed(key);
}

// Every key an action names, through f (false stops the walk and is answered).
template <typename F> bool each_key(WBXMLDoc* doc, WBXMLDesc c, Op op, F f) {
    const char* attribute = op == kClearSet ? "names" : "name";
    NqMID* value = WBXMLGetAttributeValueMID(doc, c, attribute);
    if (!value) return f(nullptr, 0);
    DeckText t;
    deck_text_lock(value, &t);
    bool ok = true;
    if (op != kClearSet) {
        ok = f(t.text, t.length);
    } else {
        NqMID* parts = StrSplitSemicolons(t.text);
        DeckText p;
        int32_t size = parts ? GlueGetMIDSize(parts) : 0;
        deck_text_lock(parts, &p);
        for (int32_t at = 0; ok && p.text && at < size;) {
            int32_t n = int32_t(nq_strlen(p.text + at));
            if (n) ok = f(p.text + at, n);
            at += n + 1;
        }
        deck_text_unlock(&p);
        if (parts) GlueMemRelease(parts);
    }
    deck_text_unlock(&t);
    GlueMemRelease(value);
    return ok;
}

// An effect's inline text evaluated as an expression; only the engine's own pages may call the
// engine's actions from it (a local file's effects compute, but call none).
bool run_effect(const char* url, WBXMLDoc* doc, WBXMLDesc c) {
    NqMID* text = WBXMLGetElementTextMID(doc, c);
    if (!text) return false;
    int32_t was = FlaxSetBuiltInPage(BrowserUrlIsInternalScheme(url) ? 1 : 0);
    NqMID* result = FlaxExpand(doc, text);
    FlaxSetBuiltInPage(was);
    GlueMemRelease(text);
    if (result) GlueMemRelease(result);
    return true;
}

} // namespace

bool BrowserStoreActionsAllowed(const char* url) {
    return url &&
           (BrowserUrlIsInternalScheme(url) || BrowserUrlIsDevice(url) || BrowserUrlIsFile(url));
}

bool BrowserStoreKeyAllowed(const char* key) {
    if (!key) return false;
    const char* rest = !nq_strncmp(key, "tmp:", 4)  ? key + 4
                       : !nq_strncmp(key, "ui:", 3) ? key + 3
                                                    : nullptr;
    return rest && *rest && *rest != ':' && !nq_strstr(rest, "..");
}

int32_t BrowserRunStoreActions(const char* url, WBXMLDoc* doc, WBXMLDesc element) {
    if (!doc || !deck_is_element(element)) return 0;
    if (!BrowserStoreActionsAllowed(url)) return -1;
    bool refused = false;
    deck_each_child(doc, element, [&](WBXMLDesc c) {
        Op op = op_of(doc, c);
        if (op == kNone || op == kEffect) return false; // an effect names no key
        if (op == kCommit) {
            refused = !each_key(doc, c, op, [](const char* key, int32_t n) {
                return key && n > 0 &&
                       (!nq_strcmp(key, "tmp:") || !nq_strcmp(key, "ui:") || key_ok(key, n));
            });
        } else {
            refused =
                !each_key(doc, c, op, [](const char* key, int32_t n) { return key_ok(key, n); });
        }
        return refused;
    });
    if (refused) return -1;
    int32_t ran = 0;
    deck_each_child(doc, element, [&](WBXMLDesc c) {
        Op op = op_of(doc, c);
        if (op == kNone) return false;
        if (op == kEffect) {
            if (run_effect(url, doc, c)) ran = 1;
            return false;
        }
        NqMID* value = nullptr;
        if (op == kStore) value = WBXMLGetAttributeValueMID(doc, c, "value");
        if (op == kStoreVal) value = WBXMLGetElementTextMID(doc, c);
        DeckText v;
        deck_text_lock(value, &v);
        bool ok = op == kStore || op == kStoreVal ? BrowserFieldTextValid(v.text, v.length) : true;
        each_key(doc, c, op, [&](const char* key, int32_t) {
            if (!ok) return false;
            if (op == kStore || op == kStoreVal)
                BrowserConfigSet(key, v.text ? v.text : "", v.length + 1, 0);
            else if (op == kClear || op == kClearSet)
                BrowserConfigSet(key, nullptr, 0, 0);
            else
                BrowserConfigCommit(key);
            ran = 1;
            return true;
        });
        deck_text_unlock(&v);
        if (value) GlueMemRelease(value);
        return false;
    });
    return ran;
}

// The store actions of an element of the context's page.
int32_t NavRunWax(NqMID* ctx, WBXMLDoc* doc, WBXMLDesc element) {
    NqMID* url = ctx ? NavContextGetUrl(ctx) : nullptr;
    DeckText t;
    deck_text_lock(url, &t);
    int32_t ran = BrowserRunStoreActions(t.text, doc, element);
    deck_text_unlock(&t);
    return ran;
}
