// The policy map's evaluation over the engine's WBXML reader: the user element of the activity
// priority, the alert element of the type (or the default one), the level element, the full or
// part section and its actions. Any breach of the structure gives no action and a report.
#include "browser/framework/alert/nq_alert_policy.h"

#include <cstring>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/core/nq_assert.h"

const char kNqAlertPolicyMapType[] = "application/vnd.kelvane.alertpolicymap-wbxml";

namespace {

enum : uint8_t {
    kTagPolicy = 5, kTagUser = 6, kTagAlert = 7, kTagDefault = 8, kTagPriority = 9,
    kTagFull = 10, kTagPart = 11, kTagExecute = 12, kTagNotify = 13, kTagDevice = 14,
    kTagComplete = 15, kTagDelete = 16, kTagOther = 17, kTagHandoff = 18,
};

const WBXMLCodepageEntry kTags[] = {
    {"policy", 5},   {"user", 6},    {"alert", 7},     {"default", 8},  {"priority", 9},
    {"full", 10},    {"part", 11},   {"execute", 12},  {"notify", 13},  {"device", 14},
    {"complete", 15}, {"delete", 16}, {"other", 17},   {"handoff", 18},
};
const WBXMLCodepageEntry kAttrs[] = {
    {"type", 5},           {"level", 6},         {"priority", 7},
    {"type=BROWSER", 8},   {"type=MSG-SENDING", 9}, {"type=MSG-SENT", 10},
    {"type=MSG-NEW", 11},  {"type=ERROR", 12},   {"type=PROV", 13},
    {"type=STATUS", 14},   {"type=SIA", 15},     {"level=LOW", 32},
    {"level=MEDIUM", 33},  {"level=HIGH", 34},
};

const char* priority_name(int32_t priority) {
    switch (priority) {
    case kNqAlertPriorityLow: return "LOW";
    case kNqAlertPriorityMedium: return "MEDIUM";
    case kNqAlertPriorityHigh: return "HIGH";
    case kNqAlertPriorityCritical: return "CRITICAL";
    default: return "";
    }
}

// A reading of the map that stops at the first breach of its structure.
struct Reader {
    WBXMLDoc doc;
    bool bad = false;

    void fail(const char* what) {
        if (!bad) NqAssertFailed(what, __FILE__, __LINE__);
        bad = true;
    }
    bool isElement(WBXMLDesc d) { return WBXMLDescIsNode(d) && WBXMLDescKind(d) == kWBXMLElement; }
    WBXMLDesc firstElement(WBXMLDesc parent) {
        WBXMLDesc d = WBXMLFirstChild(&doc, parent);
        while (WBXMLDescIsNode(d) && !isElement(d)) d = WBXMLNextSibling(&doc, d);
        return WBXMLDescIsNode(d) ? d : kWBXMLEndDesc;
    }
    WBXMLDesc nextElement(WBXMLDesc node) {
        WBXMLDesc d = WBXMLNextSibling(&doc, node);
        while (WBXMLDescIsNode(d) && !isElement(d)) d = WBXMLNextSibling(&doc, d);
        return WBXMLDescIsNode(d) ? d : kWBXMLEndDesc;
    }
    uint8_t tag(WBXMLDesc d) {
        uint8_t t = WBXMLDescTag(d);
        if (t < kTagPolicy || t > kTagHandoff) fail("known policy tag");
        return t;
    }
    // The value of the attribute named `name` ("type", "level", "priority") into out.
    bool attribute(WBXMLDesc element, const char* name, char* out, int32_t size) {
        if (!WBXMLDescHasAttributes(element)) return false;
        size_t n = strlen(name);
        for (WBXMLDesc a = WBXMLFirstAttribute(&doc, element); WBXMLDescKind(a) == kWBXMLAttribute;
             a = WBXMLNextAttribute(&doc, a)) {
            const char* attr = WBXMLAttrName(&doc, a);
            if (!attr) {
                fail("known policy attribute");
                return false;
            }
            if (strncmp(attr, name, n) == 0 && (attr[n] == 0 || attr[n] == '=')) {
                WBXMLGetAttributeValue(&doc, a, out, size);
                return true;
            }
        }
        return false;
    }
    bool attributeIs(WBXMLDesc element, const char* name, const char* value) {
        char buf[64];
        return attribute(element, name, buf, int32_t(sizeof buf)) && strcmp(buf, value) == 0;
    }
    // No element below an action.
    void leaf(WBXMLDesc element) {
        if (WBXMLDescHasContent(element) && firstElement(element) != kWBXMLEndDesc)
            fail("policy actions hold no elements");
    }
    int32_t number(WBXMLDesc element) {
        leaf(element);
        if (!WBXMLDescHasContent(element)) return 0;
        char text[16] = {};
        int32_t at = 0;
        for (WBXMLDesc d = WBXMLFirstChild(&doc, element); WBXMLDescIsNode(d);
             d = WBXMLNextSibling(&doc, d)) {
            uint16_t len = 0;
            const char* s = WBXMLGetString(&doc, d, &len);
            for (uint16_t i = 0; i < len && at < int32_t(sizeof text) - 1; i++) text[at++] = s[i];
        }
        int32_t value = 0;
        bool digits = false;
        for (const char* p = text; *p; p++) {
            if (*p == ' ') continue;
            if (*p < '0' || *p > '9' || value > 100000) {
                fail("device number");
                return 0;
            }
            value = value * 10 + (*p - '0');
            digits = true;
        }
        if (!digits) fail("device number");
        return value;
    }
    void actions(WBXMLDesc parent, NqAlertPolicyResult* r) {
        for (WBXMLDesc a = firstElement(parent); a != kWBXMLEndDesc && !bad; a = nextElement(a)) {
            switch (tag(a)) {
            case kTagExecute: leaf(a); r->actions |= kNqAlertActExecute; break;
            case kTagNotify: leaf(a); r->actions |= kNqAlertActNotify; break;
            case kTagDevice:
                r->device = number(a);
                r->actions |= kNqAlertActDevice;
                break;
            case kTagComplete: leaf(a); r->actions |= kNqAlertActComplete; break;
            case kTagDelete: leaf(a); r->actions |= kNqAlertActDelete; break;
            case kTagHandoff: fail("handoff is not supported"); break;
            default: fail("policy action"); break;
            }
        }
    }
};

} // namespace

namespace NqAlertPolicy {

bool EvaluateDocument(const uint8_t* data, int32_t length, const char* activity,
                      const char* type, int32_t priority, bool notHandled,
                      NqAlertPolicyResult* result) {
    *result = {0, 0};
    Reader rd;
    if (!NQ_CHECK_MSG(data && WBXMLDocInit(data, length, &rd.doc, 2, 2, 0) == 1, "deck != nil"))
        return false;
    WBXMLAddTagCodepage(&rd.doc, 0, uint8_t(sizeof kTags / sizeof kTags[0]), kTags);
    WBXMLAddAttrCodepage(&rd.doc, 0, uint8_t(sizeof kAttrs / sizeof kAttrs[0]), kAttrs);
    if (!activity || !type) return false;
    WBXMLDesc root = WBXMLGetRoot(&rd.doc);
    if (!rd.isElement(root) || WBXMLDescTag(root) != kTagPolicy) {
        rd.fail("policy root");
        return false;
    }
    WBXMLDesc user = kWBXMLEndDesc;
    for (WBXMLDesc u = rd.firstElement(root); u != kWBXMLEndDesc; u = rd.nextElement(u)) {
        if (WBXMLDescTag(u) != kTagUser) {
            rd.fail("tag == kPolicyTag_user");
            return false;
        }
        if (user == kWBXMLEndDesc && rd.attributeIs(u, "priority", activity)) user = u;
        if (rd.bad) return false;
    }
    if (user == kWBXMLEndDesc) return false;
    WBXMLDesc chosen = kWBXMLEndDesc, fallback = kWBXMLEndDesc;
    for (WBXMLDesc a = rd.firstElement(user); a != kWBXMLEndDesc; a = rd.nextElement(a)) {
        uint8_t t = rd.tag(a);
        if (t == kTagAlert) {
            if (chosen == kWBXMLEndDesc && rd.attributeIs(a, "type", type)) chosen = a;
        } else if (t == kTagDefault) {
            if (fallback != kWBXMLEndDesc) rd.fail("one default element");
            fallback = a;
        } else {
            rd.fail("alert or default element");
        }
        if (rd.bad) return false;
    }
    if (chosen == kWBXMLEndDesc) chosen = fallback;
    if (chosen == kWBXMLEndDesc) return false;
    const char* level = priority_name(priority);
    WBXMLDesc applies = kWBXMLEndDesc;
    for (WBXMLDesc l = rd.firstElement(chosen); l != kWBXMLEndDesc; l = rd.nextElement(l)) {
        uint8_t t = rd.tag(l);
        if (t != kTagOther && t != kTagPriority) rd.fail("level element");
        if (rd.bad) return false;
        if (t == kTagOther || rd.attributeIs(l, "level", level)) {
            applies = l;
            break;
        }
        if (rd.bad) return false;
    }
    if (applies == kWBXMLEndDesc) return false;
    WBXMLDesc full = kWBXMLEndDesc, part = kWBXMLEndDesc;
    bool split = false;
    for (WBXMLDesc c = rd.firstElement(applies); c != kWBXMLEndDesc; c = rd.nextElement(c)) {
        uint8_t t = rd.tag(c);
        if (t == kTagFull || t == kTagPart) {
            split = true;
            (t == kTagFull ? full : part) = c;
        }
    }
    if (rd.bad) return false;
    if (!split) {
        rd.actions(applies, result);
    } else {
        for (WBXMLDesc c = rd.firstElement(applies); c != kWBXMLEndDesc; c = rd.nextElement(c))
            if (WBXMLDescTag(c) != kTagFull && WBXMLDescTag(c) != kTagPart)
                rd.fail("full and part sections only");
        WBXMLDesc section = notHandled ? full : part;
        if (!rd.bad && section != kWBXMLEndDesc) rd.actions(section, result);
    }
    if (rd.bad) {
        *result = {0, 0};
        return false;
    }
    return true;
}

} // namespace NqAlertPolicy
