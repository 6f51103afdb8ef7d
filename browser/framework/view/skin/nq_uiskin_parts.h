// What the skin's readers share: reading part groups, fonts and backgrounds from a skin
// document into a skin under construction.
#pragma once

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/view/skin/NqUISkin.h"

struct NqUISkinReader {
    NqUISkin* skin;
    const NqRODom* dom;
    bool fromFile;

    // A group: the named child (nil: the element itself) with "width", "height" and "part"
    // children whose states are in the comma-separated list.
    bool group(const NqRODomNode* element, const char* name, const char* states, int32_t dp,
               bool clearStates = true);
    bool fontOf(const NqRODomNode* element, NqUISkinFont* out);
    bool background(const NqRODomNode* element, int32_t type);
    bool scalar(const NqRODomNode* e, const char* name, int32_t* out);
    bool integer(const NqRODomNode* e, const char* name, int32_t* out);

    // The element readers (true: the element was read).
    bool button(const NqRODomNode* e);
    bool check(const NqRODomNode* e, bool radio);
    bool colorTypes(const NqRODomNode* e);
    bool dialog(const NqRODomNode* e);
    bool fontTypes(const NqRODomNode* e);
    bool idleClock(const NqRODomNode* e);
    bool menu(const NqRODomNode* e);
    bool progress(const NqRODomNode* e);
    bool progressView(const NqRODomNode* e);
    bool scrollBar(const NqRODomNode* e);
    bool scrollIndicator(const NqRODomNode* e);
    bool softKeys(const NqRODomNode* e);
    bool textEdit(const NqRODomNode* e);
    bool textView(const NqRODomNode* e);
    bool title(const NqRODomNode* e);

    int32_t menuScrollIndicatorHeight = 0;
};

// A colour attribute: a colour literal (#rgb, #rrggbb, #aarrggbb, rgb() or a name), else a
// resource or variable reference.
bool NqUISkin_GetColor(const NqRODom* dom, const NqRODomNode* node, const char* name,
                       uint32_t* out);
