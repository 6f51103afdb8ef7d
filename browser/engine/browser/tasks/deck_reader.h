// Element walks of the deck readers (the compiled names carry "p:"; a compiler without an
// element's token writes the bare name).
#pragma once

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/wbxml/wbxml.h"

inline bool deck_is_element(WBXMLDesc d) {
    return d != 0 && WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement;
}

inline const char* deck_bare_name(const char* name) {
    return name && !nq_strncmp(name, "p:", 2) ? name + 2 : name;
}

inline bool deck_tag_is(WBXMLDoc* doc, WBXMLDesc d, const char* name) {
    const char* tag = deck_is_element(d) ? deck_bare_name(WBXMLTagName(doc, d)) : nullptr;
    return tag && !nq_strcmp(tag, name);
}

// The element children of element in order through f (true stops: that child is answered).
template <typename F>
WBXMLDesc deck_each_child(WBXMLDoc* doc, WBXMLDesc element, F f) {
    if (!deck_is_element(element) || !WBXMLDescHasContent(element)) return 0;
    WBXMLDesc last = 0;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        if (last && WBXMLDescOffset(c) <= WBXMLDescOffset(last)) break; // a reader that loops
        last = c;
        if (deck_is_element(c) && f(c)) return c;
    }
    return 0;
}

// The NUL-terminated text of a handle with its length (up to its size); null handle: false.
struct DeckText {
    NqMID* mid = nullptr;
    const char* text = nullptr;
    int32_t length = 0;
};
bool deck_text_lock(NqMID* mid, DeckText* t);
void deck_text_unlock(DeckText* t);
