// The User-Agent value and the default request headers of the HTTP and WSP layers.
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_config.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

namespace {

constexpr int32_t kHeaderAcceptCharset = 3, kHeaderAcceptLanguage = 5, kHeaderUserAgent = 53,
                  kHeaderUserAgentName = 54, kHeaderUserAgentTrailer = 55, kHeaderTitlebar = 75,
                  kHeaderXWapProfile = 100;

const char* text_of(NqMID* mid) {
    return mid ? static_cast<const char*>(NqMidGetPtr(mid)) : "";
}

} // namespace

void RequestAgreeTitlebar(NqMID* list) {
    NqMID* value = MimeHeaderGet(list, kHeaderTitlebar);
    if (!value) return;
    bool off = false;
    if (!NqConfigGetBool("browser:disable.title", &off)) off = false;
    bool zero = NqMidGetSize(value) > 0 && text_of(value)[0] == '0';
    NqMidUnref(value);
    if (off == zero) return;
    MimeHeaderRemove(list, kHeaderTitlebar); // a set value would be joined to the old one
    MimeHeaderSetString(list, kHeaderTitlebar, off ? "0" : "1");
}

NqMID* RequestUserAgent(NqMID* headers) {
    NqMID* name = headers ? MimeHeaderGet(headers, kHeaderUserAgentName) : nullptr;
    NqMID* trailer = headers ? MimeHeaderGet(headers, kHeaderUserAgentTrailer) : nullptr;
    NqMID* value = nullptr;
    if (!name && !trailer) value = NetConfigGetAttr(kTypeNetConfigUserAgent);
    if (!value) {
        if (!name) name = NetGetUserAgentName(0);
        if (!trailer) trailer = NetConfigGetAttr(kTypeNetConfigUserAgentTrailer);
        const char* os = DevGetOSName();
        if (!os) os = "";
        NqMidLock(name);
        if (trailer) NqMidLock(trailer);
        const char* t = text_of(trailer);
        int32_t size = int32_t(strlen(os) + strlen(text_of(name)) + strlen(t) + 3);
        value = NqMidNew(size);
        if (*t)
            snprintf(static_cast<char*>(NqMidGetPtr(value)), size_t(size), "%s %s %s", os,
                     text_of(name), t);
        else
            snprintf(static_cast<char*>(NqMidGetPtr(value)), size_t(size), "%s %s", os,
                     text_of(name));
        NqMidResize(value, int32_t(strlen(static_cast<char*>(NqMidGetPtr(value)))) + 1);
        NqMidUnlock(name);
        if (trailer) NqMidUnlock(trailer);
    }
    NqMidUnref(name);
    NqMidUnref(trailer);
    if (headers) {
        MimeHeaderRemove(headers, kHeaderUserAgentName);
        MimeHeaderRemove(headers, kHeaderUserAgentTrailer);
    }
    return value;
}

NqMID* RequestDefaultHeaders() {
    NqMID* list = MimeHeaderNew();
    MimeHeaderSet(list, kHeaderUserAgent, RequestUserAgent(list));
    NqMID* charset = nullptr;
    if (NqConfigGetStringMID("browser:accept-charset", &charset) && charset)
        MimeHeaderSet(list, kHeaderAcceptCharset, charset);
    else
        MimeHeaderSetString(list, kHeaderAcceptCharset, "utf-8;q=1.0");
    if (const char* const* languages = DevGetAcceptLanguages()) {
        char joined[512] = "";
        for (; *languages; languages++) {
            size_t used = strlen(joined);
            if (used + strlen(*languages) + 3 > sizeof joined) break;
            snprintf(joined + used, sizeof joined - used, "%s%s", used ? ", " : "", *languages);
        }
        if (joined[0]) MimeHeaderSetString(list, kHeaderAcceptLanguage, joined);
    }
    if (NqMID* profile = NetGetUaProfUrl()) {
        const char* url = static_cast<const char*>(NqMidGetPtr(profile));
        if (url[0] == '"') {
            MimeHeaderSet(list, kHeaderXWapProfile, profile);
        } else {
            char quoted[1100];
            snprintf(quoted, sizeof quoted, "\"%s\"", url);
            MimeHeaderSetString(list, kHeaderXWapProfile, quoted);
            NqMidUnref(profile);
        }
    }
    int32_t extra = DevGetExtraHeaders(nullptr, 0);
    if (extra > 0) {
        NqMID* text = NqMidNew(extra);
        DevGetExtraHeaders(static_cast<char*>(NqMidGetPtr(text)), extra);
        MimeHeaderParseMID(list, text, 0, extra);
        NqMidUnref(text);
    }
    RequestAgreeTitlebar(list);
    return list;
}
