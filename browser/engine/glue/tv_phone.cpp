// The phone glue: home page, service URLs, calls through the device layer, the browser brought
// to the front, downloads, device hooks.
#include "browser/engine/glue/tv_phone.h"

#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/framework/core/nq_download.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/util/strutil.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr char kDeviceHome[] = "device:home";
constexpr char kBookmarkPrefix[] = "device:home/bookmark";

void hand_out(const char* url, int32_t n, char* buffer, int32_t* length) {
    if (buffer) {
        nq_memcpy(buffer, url, size_t(n));
        buffer[n] = 0;
    }
    *length = n + 1;
}

bool begins(const char* s, const char* prefix) {
    return !nq_strncmp(s, prefix, nq_strlen(prefix));
}

} // namespace

// The browser's own home page: the one the user stored ("browser:homepage", also where a page
// asked to become the home page goes), else the phone's default ("phone:homepage"); "" for none.
const char* TVAppHomeUrl() {
    static char home[1025];
    static const char* const kKeys[] = {"browser:homepage", "phone:homepage"};
    for (const char* key : kKeys) {
        int32_t length = int32_t(sizeof home);
        if (NqConfigGetStringBuf(key, home, &length) && home[0]) return home;
    }
    home[0] = 0;
    return home;
}

void TVPhoneGetHomeUrl(char* buffer, int32_t* length) {
    const char* own = TVAppHomeUrl();
    if (own && own[0]) {
        hand_out(own, int32_t(nq_strlen(own)), buffer, length);
        return;
    }
    NqNetProxyInstance* proxy = ProxyGetDefault();
    NqMID* home = proxy ? ProxyGetHomePage(proxy) : nullptr;
    if (proxy) ProxyRelease(proxy);
    if (home) {
        const char* text = static_cast<const char*>(GlueMemLock(home));
        int32_t n = int32_t(nq_strnlen(text, size_t(GlueGetMIDSize(home))));
        if (n > 0) hand_out(text, n, buffer, length);
        GlueMemUnlock(home);
        GlueMemRelease(home);
        if (n > 0) return;
    }
    hand_out(kDeviceHome, int32_t(sizeof kDeviceHome) - 1, buffer, length);
}

int32_t TVPhoneOpenServiceUrl(const char* url, int32_t, int32_t* out) {
    if (!url) return 0;
    char rewritten[1100];
    if (begins(url, kBookmarkPrefix)) {
        if (StrFormat(rewritten, int32_t(sizeof rewritten), "%s:%s", "bookmarks",
                      url + sizeof kBookmarkPrefix - 1) >= int32_t(sizeof rewritten) - 1)
            return 0;
        url = rewritten;
    }
    if (begins(url, "wtai") || begins(url, "tel") || begins(url, "internal")) return 0;
    if (!NqService::RequestURL(url)) return 0;
    if (out) *out = 0;
    return 1;
}

int32_t TVPhoneMakeCall(const char* number) {
    return DevWtaiMakeCall(number) == 1 ? 1 : 0;
}

void TVPhoneRaiseBrowser(int32_t kind) {
    if (kind != 2) return;
    if (NqTovaroApp* app = TVCurrentBrowserApp()) NqApplication::bringToFront(app);
}

int32_t TVPhoneStartDownload(const char* relative, const char* base) {
    if (!relative) return 0;
    char url[kUrlMax + 1];
    if (base) {
        if (!UrlResolve(url, base, relative)) return 0;
    } else {
        size_t n = nq_strlen(relative);
        if (n > size_t(kUrlMax)) return 0;
        nq_memcpy(url, relative, n + 1);
    }
    return NqStartDownloadCString(url, nullptr, 0) ? 1 : 0;
}

int32_t TVNativeCharset() {
    return 106;
}

int32_t TVPhonePassThrough(int32_t value) {
    return value;
}

void TVPhoneNoOp() {}
