// The deck access check: may the page at a referrer URL reach a deck with an access element?
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/events/card_events.h"
#include "browser/engine/browser/slave/nav_slave.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wbxml/wml.h"

namespace {

bool access_element(WBXMLDoc* doc, WBXMLDesc* out) {
    WBXMLDesc head = WmlDeckGetHead(doc);
    if (!head || !WBXMLDescIsNode(head) || !WBXMLDescHasContent(head)) return false;
    for (WBXMLDesc c = WBXMLFirstChild(doc, head); c != 0 && WBXMLDescIsNode(c);
         c = WBXMLNextSibling(doc, c)) {
        if (WBXMLDescKind(c) != kWBXMLElement) continue;
        const char* tag = WBXMLTagName(doc, c);
        if (tag && !nq_strncmp(tag, "p:", 2)) tag += 2;
        if (tag && !nq_strcmp(tag, "access")) {
            *out = c;
            return true;
        }
    }
    return false;
}

} // namespace

bool NavAccessAllowedUrl(WBXMLDoc* deck, const char* deckUrl, const char* referrerUrl) {
    WBXMLDesc access;
    if (!access_element(deck, &access)) return true;
    if (!referrerUrl || BrowserUrlIsInternal(referrerUrl)) return true;
    char domain[256], path[1024];
    domain[0] = path[0] = 0;
    int32_t n = WBXMLGetAttributeByName(deck, access, "domain", domain, int32_t(sizeof domain));
    if (n <= 0 || !domain[0]) {
        int32_t length = 0;
        const char* host = deckUrl ? UrlGetHost(deckUrl, &length) : nullptr;
        if (!host || length <= 0 || length >= int32_t(sizeof domain)) return false;
        nq_memcpy(domain, host, size_t(length));
        domain[length] = 0;
    }
    n = WBXMLGetAttributeByName(deck, access, "path", path, int32_t(sizeof path));
    if (n <= 0 || !path[0]) nq_strcpy(path, "/");
    int32_t hostLength = 0, refPathLength = 0;
    const char* host = UrlGetHost(referrerUrl, &hostLength);
    const char* refPath = UrlGetPath(referrerUrl, &refPathLength);
    if (!host) return false;
    if (!refPath || refPathLength <= 0) {
        refPath = "/";
        refPathLength = 1;
    }
    return NavAccessDomainMatches(domain, int32_t(nq_strlen(domain)), host, hostLength) &&
           NavAccessPathMatches(path, int32_t(nq_strlen(path)), refPath, refPathLength);
}

bool NavAccessAllowed(NqMID* ctx, const char* referrerUrl, WBXMLDoc* deck, const char* deckUrl) {
    NavContext* c = ctx ? NavContextLock(ctx) : nullptr;
    if (!c) return true;
    bool shows = c->slave.contentBits & kContentHasDocument;
    NavContextUnlock(ctx);
    return !shows || NavAccessAllowedUrl(deck, deckUrl, referrerUrl);
}
