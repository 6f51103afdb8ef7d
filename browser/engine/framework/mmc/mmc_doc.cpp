// The management document's reader (mmc.h).
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mmc/mmc.h"
#include "browser/engine/framework/wbxml/wbxml.h"

namespace {

const WBXMLCodepageEntry kTags[] = {
    {"mmc", 0x05}, {"method", 0x06}, {"status", 0x07}, {"detail", 0x08}};
// The common attributes of page 0 (the predefined objects of the other entries are read by
// name through their literal form).
const WBXMLCodepageEntry kAttrs0[] = {
    {"valueref", 0x05}, {"valueref=http://", 0x06}, {"valueref=https://", 0x07},
    {"valueref=http://www", 0x08}, {"valueref=https://www", 0x09}, {"valueref=cid:", 0x0A},
    {"value", 0x0B}, {"value=true", 0x0C}, {"value=false", 0x0D}, {"name=write", 0x0E},
    {"name=write-block", 0x0F}, {"name=read", 0x10}, {"name=commit", 0x11},
    {"name=disconnect", 0x12}, {"offset", 0x13}, {"size", 0x14}, {"reportstatus=true", 0x15},
    {"reportstatus=false", 0x16}, {"result", 0x17}, {"result=ok", 0x18},
    {"result=error", 0x19}, {"object", 0x1A}, {"mmc=ok", 0x1B}, {"mmc=error", 0x1C},
    {"id", 0x1D}, {"status-uri", 0x1E}, {"mmc=warning", 0x1F},
    {"object=phone:prov.network.pin", 0x20}, {"object=phone:proxy.current", 0x21},
    {"browser:", 0x85}, {"ui:", 0x86}, {"phone:", 0x87}, {"http://", 0x88}};
const WBXMLCodepageEntry kAttrs2[] = {
    {"retryheader", 0x70}, {"retryvalue", 0x71}, {"mmcID", 0x72}, {"name=open", 0x73},
    {"name=retry", 0x74}};

template <int32_t N>
constexpr uint8_t count(const WBXMLCodepageEntry (&)[N]) {
    return uint8_t(N);
}

const char* tag_of(WBXMLDoc* doc, WBXMLDesc e) {
    if (WBXMLDescKind(e) != kWBXMLElement) return "";
    const char* n = WBXMLTagName(doc, e);
    return n ? n : "";
}

bool name_is(const char* own, const char* name) {
    size_t n = strcspn(own, "=");
    return n == strlen(name) && strncmp(own, name, n) == 0;
}

bool value(WBXMLDoc* doc, WBXMLDesc a, char* out, int32_t room) {
    return WBXMLGetAttributeValue(doc, a, nullptr, 0) <= room &&
           WBXMLGetAttributeValue(doc, a, out, room) > 0;
}

bool number(const char* text, int32_t* out) {
    if (!*text) return false;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (*end || v < 0 || v > 0x7FFFFFFF) return false;
    *out = int32_t(v);
    return true;
}

// One "method" element: false when it is invalid (an unknown attribute, a value that does not
// fit, no id, a read or write without object, retry texts outside a retry).
bool read_element(WBXMLDoc* doc, WBXMLDesc e, MmcElement* m) {
    memset(m, 0, sizeof *m);
    if (!WBXMLDescHasAttributes(e)) return false;
    char text[kMmcValueMax];
    int32_t steps = 0;
    for (WBXMLDesc a = WBXMLFirstAttribute(doc, e);
         WBXMLDescKind(a) == kWBXMLAttribute && ++steps < 0xFFFF; a = WBXMLNextAttribute(doc, a)) {
        const char* own = WBXMLAttrName(doc, a);
        if (!own) return false;
        if (!value(doc, a, text, int32_t(sizeof text))) return false;
        if (name_is(own, "name")) {
            static const struct {
                const char* word;
                MmcCommand command;
            } kNames[] = {{"read", kMmcRead},     {"write", kMmcWrite},
                          {"commit", kMmcCommit}, {"disconnect", kMmcDisconnect},
                          {"open", kMmcOpen},     {"retry", kMmcRetry}};
            for (const auto& k : kNames)
                if (strcmp(text, k.word) == 0) m->command = k.command;
            if (m->command == kMmcRead) m->report = true;
        } else if (name_is(own, "id")) {
            if (strlen(text) >= sizeof m->id) return false;
            strcpy(m->id, text);
        } else if (name_is(own, "object")) {
            if (strlen(text) >= sizeof m->object) return false;
            strcpy(m->object, text);
        } else if (name_is(own, "valueref")) {
            if (strlen(text) >= sizeof m->valueref) return false;
            strcpy(m->valueref, text);
        } else if (name_is(own, "value")) {
            strcpy(m->value, text);
            m->hasValue = text[0] != 0;
        } else if (name_is(own, "offset")) {
            if (!number(text, &m->offset)) return false;
        } else if (name_is(own, "size")) {
            if (!number(text, &m->size)) return false;
            m->sizeGiven = true;
        } else if (name_is(own, "reportstatus")) {
            if (strcmp(text, "true") == 0) m->report = true;
        } else if (name_is(own, "retryheader")) {
            if (strlen(text) >= sizeof m->retryHeader) return false;
            strcpy(m->retryHeader, text);
        } else if (name_is(own, "retryvalue")) {
            if (strlen(text) >= sizeof m->retryValue) return false;
            strcpy(m->retryValue, text);
        } else {
            return false;
        }
    }
    if (!m->id[0]) return false;
    if ((m->command == kMmcRead || m->command == kMmcWrite) && !m->object[0]) return false;
    if (m->command != kMmcRetry && (m->retryHeader[0] || m->retryValue[0])) return false;
    return true;
}

} // namespace

bool MmcReadDocument(const uint8_t* wbxml, int32_t length, MmcDocument* out) {
    memset(out, 0, sizeof *out);
    if (!wbxml || length <= 0 || length > 0xFFFF) return false;
    WBXMLDoc doc;
    if (!WBXMLDocInit(wbxml, length, &doc, 1, 2, 0)) return false;
    if (doc.publicId != kWBXMLPublicMmc10 && doc.publicId != kWBXMLPublicMmc11 &&
        doc.publicId != kWBXMLPublicMmc20)
        return false;
    WBXMLAddTagCodepage(&doc, 0, count(kTags), kTags);
    WBXMLAddAttrCodepage(&doc, 0, count(kAttrs0), kAttrs0);
    WBXMLAddAttrCodepage(&doc, 2, count(kAttrs2), kAttrs2);
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (strcmp(tag_of(&doc, root), "mmc") != 0) return false;
    if (WBXMLDescHasAttributes(root)) {
        int32_t steps = 0;
        for (WBXMLDesc a = WBXMLFirstAttribute(&doc, root);
             WBXMLDescKind(a) == kWBXMLAttribute && ++steps < 0xFFFF;
             a = WBXMLNextAttribute(&doc, a)) {
            const char* own = WBXMLAttrName(&doc, a);
            if (!own) continue;
            if (name_is(own, "status-uri") &&
                !value(&doc, a, out->statusUri, int32_t(sizeof out->statusUri)))
                return false;
            if (name_is(own, "mmcID") && !value(&doc, a, out->mmcId, int32_t(sizeof out->mmcId)))
                return false;
        }
    }
    if (!WBXMLDescHasContent(root)) return true;
    int32_t steps = 0;
    static MmcElement element;
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root); WBXMLDescIsNode(c) && c && ++steps < 0xFFFF;
         c = WBXMLNextSibling(&doc, c)) {
        if (strcmp(tag_of(&doc, c), "method") != 0) continue;
        if (!read_element(&doc, c, &element)) continue; // invalid: skipped
        if (out->count == kMmcMaxCommands) return false;
        out->elements[out->count++] = element;
    }
    return true;
}
