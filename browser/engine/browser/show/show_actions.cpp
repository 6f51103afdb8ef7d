// The action an element of the shown card stands for: its task, its link or the element itself,
// as the navigation runs it when the element is activated or picked.
#include "browser/engine/browser/show/show.h"

#include <cstring>
#include <initializer_list>

namespace {

// The element's name without its code page's prefix ("p:a" is "a").
const char* local_name(WBXMLDoc* doc, WBXMLDesc element) {
    if (!WBXMLDescIsNode(element) || WBXMLDescKind(element) != kWBXMLElement) return nullptr;
    const char* name = WBXMLTagName(doc, element);
    if (!name) return nullptr;
    const char* colon = strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool named(const char* name, std::initializer_list<const char*> names) {
    if (!name) return false;
    for (const char* n : names)
        if (!strcmp(name, n)) return true;
    return false;
}

WBXMLDesc attribute(WBXMLDoc* doc, WBXMLDesc element, const char* name) {
    if (!WBXMLDescHasAttributes(element)) return kWBXMLEndDesc;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
         a = WBXMLNextAttribute(doc, a))
        if (!WBXMLCompareAttrName(doc, a, name)) return a; // "href", "href=http://", "href=https://"
    return kWBXMLEndDesc;
}

bool is_task(WBXMLDoc* doc, WBXMLDesc element) {
    return named(local_name(doc, element), {"go", "prev", "refresh", "noop", "spawn", "exit", "throw"});
}

// The first task among the element's children, else none.
WBXMLDesc first_task(WBXMLDoc* doc, WBXMLDesc element) {
    if (!WBXMLDescHasContent(element)) return kWBXMLEndDesc;
    for (WBXMLDesc c = WBXMLFirstChild(doc, element); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c))
        if (is_task(doc, c)) return c;
    return kWBXMLEndDesc;
}

// An option's onpick: its attribute, else the task of its onevent of that type.
WBXMLDesc onpick(WBXMLDoc* doc, WBXMLDesc option) {
    WBXMLDesc a = attribute(doc, option, "onpick");
    if (WBXMLDescKind(a) == kWBXMLAttribute) return a;
    if (!WBXMLDescHasContent(option)) return kWBXMLEndDesc;
    for (WBXMLDesc c = WBXMLFirstChild(doc, option); WBXMLDescIsNode(c); c = WBXMLNextSibling(doc, c)) {
        if (!named(local_name(doc, c), {"onevent"})) continue;
        char type[16] = "";
        WBXMLDesc t = attribute(doc, c, "type");
        if (WBXMLDescKind(t) == kWBXMLAttribute && WBXMLGetAttributeValue(doc, t, type, sizeof type) > 0 &&
            !strcmp(type, "onpick"))
            return first_task(doc, c);
    }
    return kWBXMLEndDesc;
}

} // namespace

WBXMLDesc ShowElementAction(WBXMLDoc* doc, WBXMLDesc element) {
    const char* name = doc ? local_name(doc, element) : nullptr;
    if (!name) return kWBXMLEndDesc;
    if (named(name, {"option"})) return onpick(doc, element);
    if (named(name, {"a", "anchor", "area", "catalog", "channel", "subscription"})) {
        WBXMLDesc task = first_task(doc, element);
        return WBXMLDescIsNode(task) ? task : attribute(doc, element, "href");
    }
    if (named(name, {"form", "object"})) return element;
    if (named(name, {"frame"})) return attribute(doc, element, "src");
    if (named(name, {"blockquote"})) return attribute(doc, element, "cite");
    if (named(name, {"link"})) return WBXMLDescHasContent(element) ? WBXMLFirstChild(doc, element) : kWBXMLEndDesc;
    return kWBXMLEndDesc; // the focus's own action is the interface manager's
}
