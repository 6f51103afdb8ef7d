// The task layer's readers over any bytes. The first byte chooses: two texts (split at the
// first NUL) through the target, internal-URL, "tel:", directory-key, Referer, alert-host and
// resolution routines; a compiled deck whose every element goes through the setvar, meta,
// space, post-data and store-action readers (as a built-in page, so the store runs); or a
// pushed alert document, whose href must stay on the pusher's host. Every
// handle made is given back after each input; what comes out must keep its bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/util/vars.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/fuzz/fuzz_content_types.h"
#include "tests/fuzz/nq_fuzz_suite.h"

// The device layer's answers the engine's request headers and resources read.
bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}
const char* DevGetOSName() {
    return "fuzz";
}
const char* const* DevGetAcceptLanguages() {
    static const char* const kNone[] = {nullptr};
    return kNone;
}
int32_t DevGetExtraHeaders(char*, int32_t) {
    return 0;
}
int32_t DevGetClientId(uint8_t*, int32_t, int32_t* length) {
    *length = 0;
    return 0;
}
// The handset description is not read here.
const char* NqRODom::GetAttr(const Node*, const char*) {
    return nullptr;
}

// The history that the glue queues shown pages with is not part of this target.
void TVHistoryAdd(const RequestParams*, NqMID*, NqMID*, NqMID*, NqMID*) {}

namespace {

using nq_fuzz::check;

void start() {
    static bool started;
    if (started) return;
    started = true;
    nq_fuzz::start_config_store(nq_fuzz::kSystemEvents);
    for (const char* key : {"auth:sentinel", "cookie:sentinel", "browser:sentinel"})
        NqConfigSetString(key, "kept");
}

void texts(const std::string& a, const std::string& b) {
    NavTelCall call;
    if (NavParseTel(a.c_str(), &call)) {
        check(strlen(call.number) < sizeof call.number && strlen(call.postDial) < sizeof call.postDial);
        for (const char* p = call.subaddress; *p; p++)
            check((*p >= '0' && *p <= '9') || strchr("()-.", *p));
    }
    int32_t entry = NavInternalFind(a.c_str());
    check(entry >= 0 && entry < kNavInternalCount);
    BrowserUrlIsInternal(a.c_str());
    NavUrlIsFetched(a.c_str());
    char out[kNavTargetMax + 1];
    if (NavUnescapeTarget(a.c_str(), out) == 0) check(strlen(out) <= size_t(kNavTargetMax));
    char joined[256];
    if (NavJoinQuery(joined, sizeof joined, a.c_str(), b.c_str())) check(strlen(joined) < sizeof joined);
    char key[128];
    if (BrowserDirectoryKey(a.c_str(), key, sizeof key)) check(strlen(key) < sizeof key);
    BrowserShareCredentials(a.c_str(), b.c_str());
    char referer[128];
    if (BrowserRefererFor(a.c_str(), b.c_str(), referer, sizeof referer)) check(strlen(referer) < sizeof referer);
    BrowserAlertHrefAllowed(a.c_str(), b.c_str());
    NqMID* base = GlueMemNewFromBytes(a.c_str(), int32_t(a.size()) + 1);
    NqMID* rel = GlueMemNewFromBytes(b.c_str(), int32_t(b.size()) + 1);
    NqMID* resolved = BrowserResolveUrl(base, rel);
    if (resolved) GlueMemRelease(resolved);
    GlueMemRelease(base);
    GlueMemRelease(rel);
}

void deck(const uint8_t* data, size_t size) {
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, data, int32_t(size))) return;
    NqMID* form = VarsSetValueStr(nullptr, "v", "1");
    WBXMLDesc root = WBXMLGetRoot(&doc);
    uint32_t last = 0;
    int n = 0;
    for (WBXMLDesc d = root; d && WBXMLDescOffset(d) < doc.length && n < 200; d = WBXMLNextNode(&doc, d), n++) {
        if (d != root && WBXMLDescOffset(d) <= last) break;
        last = WBXMLDescOffset(d);
        if (WBXMLDescKind(d) != kWBXMLElement || !WBXMLDescIsNode(d)) continue;
        int32_t refused = 0;
        NqMID* vars = BrowserGetSetVars(&doc, d, &refused);
        if (vars) GlueMemRelease(vars);
        for (int32_t multipart = 0; multipart < 2; multipart++) {
            PostData post;
            int32_t code = BrowserBuildPostData(&doc, d, form, multipart, kPostProxyHttp, &post);
            check(code == 0 || (code == kNavBodyTooLarge && !post.body));
            if (post.body) GlueMemRelease(post.body);
        }
        int32_t h, v;
        BrowserGetSpaceAttrs(&doc, d, 176, 208, &h, &v);
        check(h >= 0 && h <= 176 && v >= 0 && v <= 176);
        BrowserRunStoreActions("internal:fuzz", &doc, d);
        check(BrowserRunStoreActions("http://f.test/", &doc, d) <= 0);
    }
    for (const char* name : {"vnd.vd.markable", "m", ""}) {
        NqMID* meta = BrowserGetMeta(&doc, name, "X", 1);
        if (meta) GlueMemRelease(meta);
    }
    GlueMemRelease(form);
    // Nothing outside "tmp:" and "ui:" was written.
    for (const char* key : {"auth:sentinel", "cookie:sentinel", "browser:sentinel"}) {
        char value[8];
        int32_t length = sizeof value;
        check(NqConfigGetStringBuf(key, value, &length) && !strcmp(value, "kept"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    int32_t before = glue_standin_live_handles();
    if (data[0] % 3 == 1) {
        deck(data + 1, size - 1);
    } else if (data[0] % 3 == 2) {
        NavAlert a;
        const char* base = "http://push.example.org/feed/";
        if (BrowserParseAlertMessage(data + 1, int32_t(size - 1), base, &a)) {
            check(BrowserAlertHrefAllowed(a.url, base));
            check(strlen(a.label) < sizeof a.label && strlen(a.count) <= 8);
            check(a.urgency == 'L' || a.urgency == 'M' || a.urgency == 'H' || a.urgency == 'N' ||
                  a.urgency == 'X');
        }
    } else {
        std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
        size_t nul = all.find('\0');
        std::string a = all.substr(0, nul);
        std::string b = nul == std::string::npos ? "" : all.substr(nul + 1);
        b = b.substr(0, b.find('\0'));
        texts(a, b);
    }
    check(glue_standin_live_handles() == before);
    return 0;
}
