// Pushed alert documents: WBXML whose root is the alert element (tag 5 of page 0) with the
// attributes LABEL (required), COUNT, URGENCY and HREF (tokens 5 to 8 of page 0, or by literal
// name). An href is resolved against the pushing site's URL and must stay on its host.
#include "browser/engine/browser/tasks/tasks.h"

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"

namespace {

const WBXMLCodepageEntry kAlertTags[] = {{"alert", 0x05}};
const WBXMLCodepageEntry kAlertAttrs[] = {
    {"LABEL", 0x05}, {"COUNT", 0x06}, {"URGENCY", 0x07}, {"HREF", 0x08}};

// The attribute's text into buffer; false when absent.
bool attribute(WBXMLDoc* doc, WBXMLDesc root, const char* name, char* buffer, int32_t size) {
    buffer[0] = 0;
    return WBXMLGetAttributeByName(doc, root, name, buffer, size) > 0;
}

} // namespace

bool BrowserParseAlertMessage(const uint8_t* data, int32_t size, const char* baseUrl, NavAlert* out) {
    if (!data || size <= 0 || !out) return false;
    nq_memset(out, 0, sizeof *out);
    WBXMLDoc doc;
    if (!WBXMLDocInit(data, size, &doc, 1, 1, 1)) return false;
    WBXMLAddTagCodepage(&doc, 0, uint8_t(sizeof kAlertTags / sizeof kAlertTags[0]), kAlertTags);
    WBXMLAddAttrCodepage(&doc, 0, uint8_t(sizeof kAlertAttrs / sizeof kAlertAttrs[0]), kAlertAttrs);
    WBXMLDesc root = WBXMLGetRoot(&doc);
    if (!root || !WBXMLDescIsNode(root) || WBXMLDescKind(root) != kWBXMLElement ||
        WBXMLDescTag(root) != 0x05)
        return false;
    char text[kUrlHrefMax + 1]; // a text that fills it may have been cut
    if (!attribute(&doc, root, "LABEL", out->label, int32_t(sizeof out->label))) return false;
    if (attribute(&doc, root, "COUNT", text, int32_t(sizeof text)) && text[0] &&
        nq_strlen(text) <= 8) {
        bool digits = true;
        for (const char* p = text; *p; p++)
            digits = digits && nq_isdigit(*p);
        if (digits) nq_memcpy(out->count, text, nq_strlen(text) + 1);
    }
    out->urgency = 'M';
    if (attribute(&doc, root, "URGENCY", text, int32_t(sizeof text)) &&
        (!nq_strcmp(text, "LOW") || !nq_strcmp(text, "MEDIUM") || !nq_strcmp(text, "HIGH") ||
         !nq_strcmp(text, "NONE")))
        out->urgency = text[0];
    if (!out->label[0]) out->urgency = 'X';
    if (!attribute(&doc, root, "HREF", text, int32_t(sizeof text)) || !text[0] || !baseUrl ||
        nq_strlen(text) >= size_t(kUrlHrefMax))
        return false;
    NqMID* base = GlueMemNewFromBytes(baseUrl, int32_t(nq_strlen(baseUrl)) + 1);
    NqMID* rel = GlueMemNewFromBytes(text, int32_t(nq_strlen(text)) + 1);
    NqMID* resolved = BrowserResolveUrl(base, rel);
    GlueMemRelease(base);
    GlueMemRelease(rel);
    if (!resolved) return false;
    const char* url = static_cast<const char*>(GlueMemLock(resolved));
    int32_t n = GlueGetMIDSize(resolved);
    int32_t length = 0;
    while (url && length < n && url[length])
        length++;
    bool kept = length < int32_t(sizeof out->url);
    if (kept) {
        nq_memcpy(out->url, url, size_t(length));
        out->url[length] = 0;
    }
    GlueMemUnlock(resolved);
    GlueMemRelease(resolved);
    // Another host than the pusher's (or an unresolvable href) drops the alert.
    return kept && BrowserAlertHrefAllowed(out->url, baseUrl);
}
