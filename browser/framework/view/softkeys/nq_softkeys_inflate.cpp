// Soft-key sets from mark-up, the contextual key's name, and the private soft-key events that
// the layers and applications may filter.
#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/skin/nq_image.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {

struct KeyName {
    const char* name;
    uint16_t code;
};
// Sorted by name.
constexpr KeyName kKeyNames[] = {{"#", 35},     {"*", 42},      {"accept", 244},
                                 {"down", 211}, {"help", 230},  {"left", 232},
                                 {"menu", 235}, {"right", 233}, {"up", 210}};

constexpr const char* kPrivateEventBool = "nq_sk_private_bool";

NqSoftKeys* ensure(NqSoftKeys** set) {
    if (!*set) *set = new NqSoftKeys;
    return *set;
}

} // namespace

uint16_t NqSoftKeys::ParseContextualKey(const char* text) {
    if (!text) return 0;
    int32_t lo = 0, hi = int32_t(sizeof kKeyNames / sizeof kKeyNames[0]) - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        int32_t c = strcmp(text, kKeyNames[mid].name);
        if (c == 0) return kKeyNames[mid].code;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        if (value > 0xFFFF) return 0;
    }
    if (negative && value != 0) return 0;
    return uint16_t(value);
}

int32_t NqSoftKeys::getIntAttr(const NqRODom* dom, const NqRODomNode* node, const char* name,
                               int32_t defaultValue) {
    const char* v = NqRODom::GetAttr(node, name);
    if (!v) return defaultValue;
    if (strcmp(v, "no") == 0) return 0;
    int32_t value;
    return dom->getAttrInts(node, name, &value, 1) == 1 ? value : defaultValue;
}

NqSoftKeys* NqSoftKeys::inflate(const NqRODom* dom, const NqRODomNode* node, uint32_t defaultSink,
                                InflateFilter filter, void* user, uint16_t* contextualKey) {
    if (!dom || !node) return nullptr;
    NqString overflow;
    bool hasOverflow = dom->findString(node, "overflow-label", &overflow);
    if (contextualKey)
        *contextualKey = ParseContextualKey(NqRODom::GetAttr(node, "contextual-key"));
    NqSoftKeys* set = nullptr;
    NqRODom::ElementIterator it(dom, node);
    while (const NqRODomNode* e = it.Next()) {
        if (filter && filter(dom, e, user)) continue;
        const char* tag = NqRODom::GetName(e);
        if (strcmp(tag, "divider") == 0) {
            int32_t kind = NqRODom::findAttrList(e, "type", "accelerator;secondary;separator", ';');
            if (kind < 0) continue;
            if (kind < 2)
                ensure(&set)->addMarker(uint8_t(kind));
            else
                ensure(&set)->addSeparator();
        }
        NqString labelText;
        bool hasLabel = dom->findString(e, "label", &labelText) && !labelText.isEmpty();
        int32_t intent = getIntAttr(dom, e, "intent", 0);
        if (intent < 0 || intent >= kCountIntents) intent = 0;
        NqImage* image = dom->getAttrImage(e, "image");
        const char* label = hasLabel ? labelText.text() : nullptr;
        if (!label && intent) label = GetStandardLabel(uint8_t(intent));
        if (label && !*label) label = nullptr;
        if (!label && !image) continue;
        if (strcmp(tag, "softkeys") == 0) {
            if (NqSoftKeys* nested = inflate(dom, e, defaultSink, filter, user, nullptr)) {
                ensure(&set)->addSubmenu(nested, label, image, uint8_t(intent));
                nested->Release();
            }
        } else if (strcmp(tag, "cmd") == 0) {
            int32_t command;
            if (dom->getAttrInts(e, "command", &command, 1) == 1) {
                int32_t extra16 = getIntAttr(dom, e, "extra16", 0);
                uint32_t sink = defaultSink;
                int32_t given;
                if (dom->getAttrInts(e, "sink", &given, 1) == 1) sink = uint32_t(given);
                ensure(&set)->addCommand(uint32_t(command), uint16_t(extra16), sink, label, image,
                                         uint8_t(intent));
                bool on;
                if (dom->findBool(e, "visible", &on) && !on)
                    set->fItemTail->setFlag(NqSKItem::kVisible_Flag, false);
                if (dom->findBool(e, "enabled", &on) && !on)
                    set->fItemTail->setFlag(NqSKItem::kEnabled_Flag, false);
            }
        } else if (strcmp(tag, "event") == 0) {
            const char* handler = NqRODom::GetAttr(e, "handler");
            if (handler)
                if (NqEvent* event = NqEvent::FromXML(dom, e))
                    ensure(&set)->addEvent(event, handler, label, image, uint8_t(intent));
        }
        if (image) image->Release();
    }
    if (set && hasOverflow) set->setOverflowLabel(overflow);
    return set;
}

bool NqSoftKeys::isPrivateEvent(const NqEvent* event) {
    bool v = false;
    return event && event->findBool(kPrivateEventBool, &v) && v;
}

void NqSoftKeys::markPrivateEvent(NqEvent* event) {
    NQ_ASSERT(!isPrivateEvent(event));
    event->addBool(kPrivateEventBool, true);
}

NqEvent* NqSoftKeys::filterEvent(NqViewLayer* layer, NqEvent* event) {
    if (!event || isPrivateEvent(event) || !layer) return event;
    bool taken = layer->filterSoftKey(event);
    if (!taken) {
        NqViewLayer* app = layer->getApplication();
        if (app && app != layer) taken = app->filterSoftKey(event);
    }
    if (!taken) return event;
    delete event;
    return nullptr;
}
