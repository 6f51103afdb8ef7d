// Deck readers of a task: its variables and the head's metas for the user agent.
#include "browser/engine/browser/tasks/deck_reader.h"
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"

bool deck_text_lock(NqMID* mid, DeckText* t) {
    t->mid = mid;
    t->text = nullptr;
    t->length = 0;
    if (!mid) return false;
    t->text = static_cast<const char*>(GlueMemLock(mid));
    int32_t size = GlueGetMIDSize(mid);
    while (t->text && t->length < size && t->text[t->length])
        t->length++;
    return t->text != nullptr;
}

void deck_text_unlock(DeckText* t) {
    if (t->mid) GlueMemUnlock(t->mid);
    t->mid = nullptr;
}

bool BrowserVarNameValid(const char* name, int32_t length) {
    if (!name || length <= 0) return false;
    if (!nq_isalpha(name[0]) && name[0] != '_') return false;
    for (int32_t i = 1; i < length; i++)
        if (!nq_isalnum(name[i]) && name[i] != '_') return false;
    return true;
}

bool BrowserFieldTextValid(const char* text, int32_t length) {
    if (!text && length) return false;
    for (int32_t i = 0; i < length; i++) {
        uint8_t c = uint8_t(text[i]);
        if (c < 32 && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

NqMID* BrowserGetSetVars(WBXMLDoc* doc, WBXMLDesc element, int32_t* refused) {
    if (refused) *refused = 0;
    if (!doc || !deck_is_element(element)) return nullptr;
    NqMID* list = nullptr;
    NqMID* vars = WBXMLGetAttributeValueMID(doc, element, "vars");
    if (vars) {
        DeckText t;
        deck_text_lock(vars, &t);
        if (!BrowserFieldTextValid(t.text, t.length)) {
            if (refused) *refused = 1;
        } else {
            list = VarsSetFromQuery(nullptr, t.text);
        }
        deck_text_unlock(&t);
        GlueMemRelease(vars);
        return list;
    }
    deck_each_child(doc, element, [&](WBXMLDesc c) {
        if (!deck_tag_is(doc, c, "setvar")) return false;
        NqMID* name = WBXMLGetAttributeValueMID(doc, c, "name");
        NqMID* value = WBXMLGetAttributeValueMID(doc, c, "value");
        DeckText n, v;
        deck_text_lock(name, &n);
        deck_text_lock(value, &v);
        if (BrowserVarNameValid(n.text, n.length)) {
            if (!BrowserFieldTextValid(v.text, v.length)) {
                if (refused) *refused = 1;
            } else {
                list = VarsSetValue(list, n.text, n.length, v.text ? v.text : "", v.length);
            }
        } else if (n.length && !BrowserFieldTextValid(n.text, n.length) && refused) {
            *refused = 1;
        }
        deck_text_unlock(&n);
        deck_text_unlock(&v);
        if (name) GlueMemRelease(name);
        if (value) GlueMemRelease(value);
        return false;
    });
    return list;
}

NqMID* BrowserGetMeta(WBXMLDoc* doc, const char* name, const char* matchValue, int32_t allowBare) {
    if (!doc || !name) return nullptr;
    NqMID* result = nullptr;
    deck_each_child(doc, WmlDeckGetHead(doc), [&](WBXMLDesc c) {
        if (!deck_tag_is(doc, c, "meta") || !WBXMLAttributeEquals(doc, c, "name", name) ||
            WBXMLAttributeEquals(doc, c, "forua", "false") ||
            WBXMLAttributeEquals(doc, c, "p:forua", "false"))
            return false;
        NqMID* content = WBXMLGetAttributeValueMID(doc, c, "content");
        if (!content) return false;
        DeckText t;
        deck_text_lock(content, &t);
        const char* bang = nullptr;
        for (int32_t i = 0; i < t.length && !bang; i++)
            if (t.text[i] == '!') bang = t.text + i;
        bool done = false;
        if (!bang) {
            if (result) GlueMemRelease(result);
            result = GlueMemNewFromBytes(t.text, t.length + 1);
        } else {
            int32_t before = int32_t(bang - t.text);
            bool match = before == 0 ? allowBare != 0
                                     : matchValue && int32_t(nq_strlen(matchValue)) == before &&
                                           !nq_strncmp(matchValue, t.text, size_t(before));
            if (match) {
                if (result) GlueMemRelease(result);
                result = GlueMemNewFromBytes(bang + 1, t.length - before);
                done = true;
            }
        }
        deck_text_unlock(&t);
        GlueMemRelease(content);
        return done;
    });
    return result;
}

int32_t BrowserGetMetaBool(WBXMLDoc* doc, const char* name, const char* matchValue,
                           int32_t allowBare, int32_t fallback) {
    NqMID* value = BrowserGetMeta(doc, name, matchValue, allowBare);
    if (!value) return fallback;
    DeckText t;
    deck_text_lock(value, &t);
    int32_t answer = !nq_strcmp(t.text, "true") ? 1 : !nq_strcmp(t.text, "false") ? 0 : fallback;
    deck_text_unlock(&t);
    GlueMemRelease(value);
    return answer;
}
