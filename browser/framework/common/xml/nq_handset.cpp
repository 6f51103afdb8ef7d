// The handset description's reader: the root's child elements are handed by name to their
// handlers; this module interprets keys, soft keys and the look-and-feel choices itself.
#include "browser/framework/common/xml/nq_handset.h"

#include <cstring>

#include "browser/apps/common/NaAppsHandset.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/common/xml/nq_rodom_standin.h"
#include "browser/framework/image/NqThumbnailProvider.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/menu/NqMenuSkin.h"
#include "ruda/klvn/devlayer/input/nq_text_inputer_t9.h"

namespace {

NqHandsetInfo gInfo;
bool gLoaded;

using Node = NqRODomNode;

bool is_true(NqRODom* dom, const Node* e, const char* name) {
    bool v = false;
    return dom->findBool(e, name, &v) && v;
}

// A choice stored as its index in the list, 255 when absent or not listed.
uint8_t choice(const Node* e, const char* name, const char* list, char sep) {
    int32_t i = NqRODom::findAttrList(e, name, list, sep);
    return i < 0 ? 255 : uint8_t(i);
}

void set_key(uint32_t code) {
    if (code < 256) gInfo.keys[code >> 4] = uint16_t(gInfo.keys[code >> 4] | (1u << (code & 15)));
}

struct KeyName {
    const char* name;
    uint8_t first;
    uint8_t second;
};
// Sorted by name (binary search).
const KeyName kKeys[] = {
    {"back", 229, 224}, {"clear", 224, 229}, {"down", 211, 0}, {"end", 209, 0},
    {"help", 230, 0},   {"home", 225, 0},    {"left", 232, 0}, {"menu", 235, 0},
    {"page-down", 226, 0}, {"page-up", 227, 0}, {"right", 233, 0}, {"select", 244, 0},
    {"send", 208, 0},   {"up", 210, 0},
};

const char kNavigation[] = "prev-focus;prev-screen;next-focus;next-screen";

void keys(NqRODom* dom, const Node* e) {
    static const uint8_t kFixed[] = {42, 35, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
    for (uint8_t k : kFixed)
        set_key(k);
    NqRODom::AttrIterator it(dom, e);
    const char* value;
    while (const char* name = it.Next(&value)) {
        if (!is_true(dom, e, name)) continue;
        int32_t i = nq_str_find(kKeys, int32_t(sizeof kKeys / sizeof kKeys[0]), sizeof(KeyName),
                                name, -1, nullptr);
        if (i < 0) continue;
        set_key(kKeys[i].first);
        if (kKeys[i].second) set_key(kKeys[i].second);
    }
    if (const Node* nav = NqRODom::findChildElement(e, "navigation")) {
        int32_t l = NqRODom::findAttrList(nav, "left", kNavigation, ';');
        int32_t r = NqRODom::findAttrList(nav, "right", kNavigation, ';');
        gInfo.navLeft = uint8_t(l + 1);
        gInfo.navRight = uint8_t(r + 1);
    }
}

void softkey(NqRODom* dom, const Node* e) {
    static const char* const kFlags[] = {"dedicated-back",          "display-menu-label",
                                         "center-key-first-option", "remove-disabled-items",
                                         "disable-menu-transitions", "end-key-dismiss-popup"};
    gInfo.softkeyFlags = 0;
    for (uint32_t i = 0; i < 6; i++)
        if (is_true(dom, e, kFlags[i])) gInfo.softkeyFlags |= 1u << i;
    if (is_true(dom, e, "cascading-popup")) gInfo.cascadingPopup = 1;
    int32_t count;
    if (dom->getAttrInts(e, "count", &count, 1) == 1)
        gInfo.softkeyCount = uint8_t(count);
    else
        NQ_ASSERT(!"need softkey::count in handset.xml");
}

void dialog(NqRODom*, const Node* e) {
    int32_t index = NqRODom::findAttrList(e, "intent-icon-style", "none,header", ',');
    NQ_ASSERT(index >= 0 && "handset element 'dialog' needs attribute intent-icon-style (none,"
                            "header)");
    gInfo.intentIconStyle = index < 0 ? 255 : uint8_t(index);
    int32_t title = NqRODom::findAttrList(e, "title-display", "header,none", ',');
    gInfo.titleDisplay = title < 0 ? 0 : uint8_t(title);
}

void gui(NqRODom*, const Node* e) {
    gInfo.inputModeCaseDisplay =
        uint8_t(NqRODom::findAttrList(e, "input-mode-case-display", "dual,combined", ',') + 1);
}

void menu(NqRODom* dom, const Node* e) {
    uint16_t style;
    if (NqMenuViewSkin::ReadScrollStyle(dom, e, "softkey-scroll-style", &style))
        gInfo.softkeyScrollStyle = style;
    if (NqMenuViewSkin::ReadScrollStyle(dom, e, "global-scroll-style", &style))
        gInfo.globalScrollStyle = style;
}

void scrollbar(NqRODom*, const Node* e) {
    int32_t index = NqRODom::findAttrList(e, "style", "none,onscreen", ',');
    NQ_ASSERT(index >= 0 && "handset element 'scrollbar' needs attribute style (none,"
                            "onscreen)");
    gInfo.scrollbarStyle = index < 0 ? 255 : uint8_t(index);
}

void scrollindicator(NqRODom* dom, const Node* e) {
    gInfo.scrollIndicatorStyle =
        choice(e, "style", "none,softkeys-2,softkeys-4,scrollbar", ',');
    gInfo.scrollIndicatorFlags = 0;
    if (is_true(dom, e, "indicate-legal")) gInfo.scrollIndicatorFlags |= kNqScrollIndicateLegal;
}

void centerkeyindicator(NqRODom*, const Node* e) {
    gInfo.centerKeyIndicatorStyle = choice(e, "style",
                                           "none,indicate-softkey-overflow,indicate-legal,"
                                           "separate-menu-and-legal,indicate-legal-item-icon",
                                           ',');
}

void widgets(NqRODom* dom, const Node* e) {
    const Node* cmds = NqRODom::findChildElement(e, nullptr);
    if (cmds && strcmp(NqRODom::GetName(cmds), "softkey-cmds") == 0)
        NqWidget::ParseSoftkeyCmds(nullptr, dom, cmds);
}

struct Handler {
    const char* name;
    void (*parse)(NqRODom* dom, const Node* element);
};
// Sorted by name (binary search).
const Handler kHandlers[] = {
    {"apps", NqApps_ParseHandsetSettings},
    {"centerkeyindicator", centerkeyindicator},
    {"dialog", dialog},
    {"gui", gui},
    {"keys", keys},
    {"menu", menu},
    {"net", NqNetConfig::ParseHandsetSettings},
    {"screen", NqRootView::ParseHandsetSettings},
    {"scrollbar", scrollbar},
    {"scrollindicator", scrollindicator},
    {"scrollspeeds", NqScrollParameters::ParseHandsetSettings},
    {"sms", NqSMS::ParseHandsetSettings},
    {"softkey", softkey},
    {"t9input", NqTextInputer_T9::ReadHandsetOptions},
    {"texteditview", NqTextEditView::ParseHandsetSettings},
    {"thumbnail-cache", NqThumbnailProvider::ParseSizes},
    {"transitions", NqTransition::ParseHandsetSettings},
    {"widgets", widgets},
};

void read_description() {
    NqScrollParameters::Reset();
    gLoaded = true;
    memset(&gInfo, 0, sizeof gInfo);
    NqResources* resources = NqResourceFactory::OpenSystem();
    if (!resources) return;
    NqAutoRefCnt guard(resources);
    NqRODom dom;
    if (resources->getHandle(kNqHandsetResourceId).fEntry)
        dom.loadResource(resources, kNqHandsetResourceId);
    guard.Detach();
    NqRefCntLockedRelease(resources);
    if (!dom.valid()) return;
    NqRODom::ElementIterator it(&dom, dom.getRootNode());
    while (const Node* e = it.Next()) {
        int32_t i = nq_str_find(kHandlers, int32_t(sizeof kHandlers / sizeof kHandlers[0]),
                                sizeof(Handler), NqRODom::GetName(e), -1, nullptr);
        if (i >= 0) kHandlers[i].parse(&dom, e);
    }
}

} // namespace

const NqHandsetInfo* nq_handset_Get() {
    if (!gLoaded) read_description();
    return &gInfo;
}

void nq_handset_Start() {
    nq_handset_Get();
}

int32_t nq_handset_Stop(int32_t value) {
    gLoaded = false;
    return value;
}

bool nq_handset_HasKey(uint32_t keyCode) {
    const NqHandsetInfo* h = nq_handset_Get();
    return keyCode < 256 && (h->keys[keyCode >> 4] >> (keyCode & 15)) & 1;
}

int32_t nq_handset_GetSoftkeyCount(uint32_t* flags) {
    const NqHandsetInfo* h = nq_handset_Get();
    if (flags) *flags = h->softkeyFlags;
    return h->softkeyCount;
}

int32_t nq_handset_GetScrollIndicatorStyle(uint32_t* flags) {
    const NqHandsetInfo* h = nq_handset_Get();
    if (flags) *flags = h->scrollIndicatorFlags;
    return h->scrollIndicatorStyle;
}

int32_t nq_handset_GetScrollbarStyle() {
    return nq_handset_Get()->scrollbarStyle;
}
int32_t nq_handset_GetInputModeCaseDisplay() {
    return nq_handset_Get()->inputModeCaseDisplay;
}
int32_t nq_handset_GetIntentIconStyle() {
    return nq_handset_Get()->intentIconStyle;
}
int32_t nq_handset_GetTitleDisplay() {
    return nq_handset_Get()->titleDisplay;
}
int32_t nq_handset_GetCenterKeyIndicatorStyle() {
    return nq_handset_Get()->centerKeyIndicatorStyle;
}
uint32_t nq_handset_GetSoftkeyScrollStyle() {
    return nq_handset_Get()->softkeyScrollStyle;
}
uint32_t nq_handset_GetGlobalScrollStyle() {
    return nq_handset_Get()->globalScrollStyle;
}
bool nq_handset_IsCascadingPopup() {
    return nq_handset_Get()->cascadingPopup != 0;
}

int32_t nq_handset_GetNavigation(uint32_t keyCode) {
    const NqHandsetInfo* h = nq_handset_Get();
    switch (keyCode) {
    case 210:
        return 1;
    case 211:
        return 3;
    case 232:
        return h->navLeft;
    case 233:
        return h->navRight;
    default:
        return 0;
    }
}
