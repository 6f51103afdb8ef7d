// The trusted domain and trusted URL tests of the network settings, and the custom headers
// (see nq_net_settings.h).
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_net_settings.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/memory/nq_mid.h"

int32_t NqNetAddCustomHeaders(int32_t kind, NqMID*) {
    return kind;
}

bool NetIsTrustedDomain(const char* tested, NqNetProxyInstance* proxy) {
    if (!tested) return false;
    NqMID* trusted = ProxyGetTrustedDomain(proxy);
    if (!trusted) return false;
    const char* t = static_cast<const char*>(NqMidLock(trusted));
    bool result = false;
    const char* tColon = strchr(t, ':');
    const char* uColon = strchr(tested, ':');
    if (tColon && uColon) {
        size_t tScheme = size_t(tColon - t), uScheme = size_t(uColon - tested);
        bool schemeOk = tScheme == 0 || (tScheme == uScheme && [&] {
                            for (size_t i = 0; i < tScheme; i++)
                                if (nq_tolower(t[i]) != nq_tolower(tested[i])) return false;
                            return true;
                        }());
        if (schemeOk) {
            const char* tStart = tColon + 1;
            const char* tEnd = tStart + strlen(tStart);
            const char* uStart = uColon + 1;
            const char* uEnd = strchr(uStart, ':');
            if (!uEnd) uEnd = uStart + strlen(uStart);
            const char* ti = tEnd;
            const char* ui = uEnd;
            while (ti > tStart && ui > uStart && nq_tolower(ti[-1]) == nq_tolower(ui[-1])) {
                ti--;
                ui--;
            }
            if (ti == tStart && ui == uStart)
                result = tStart != tEnd; // the same domain
            else if (ti == tStart && tStart != tEnd && *tStart == '.')
                result = true; // the tested host lies below the trusted domain
            else if (ti == tStart && tStart != tEnd && ui > uStart && ui[-1] == '.')
                result = false; // "a.b" trusts itself only, never what lies below
        }
    }
    NqMidUnlock(trusted);
    NqMidUnref(trusted);
    return result;
}

bool NetIsTrustedUrl(NqMID* url, NqNetProxyInstance* proxy) {
    if (!url) return false;
    const char* text = static_cast<const char*>(NqMidLock(url));
    bool result = false;
    if (strcmp(text, "vdlink:download") == 0 || strcmp(text, "proxy:download") == 0) {
        result = true;
    } else {
        UrlComps comps;
        if (UrlParse(&comps, text) && comps.start[kUrlScheme] && comps.start[kUrlNetloc]) {
            const char* netloc = comps.start[kUrlNetloc];
            int32_t netlen = comps.len[kUrlNetloc];
            bool userinfo = memchr(netloc, '@', size_t(netlen)) != nullptr;
            int32_t hostlen = 0;
            while (hostlen < netlen && netloc[hostlen] != ':')
                hostlen++;
            bool portOk = true;
            if (hostlen < netlen) {
                int32_t digits = netlen - hostlen - 1;
                long port = 0;
                for (int32_t i = 0; i < digits && portOk; i++) {
                    char c = netloc[hostlen + 1 + i];
                    portOk = c >= '0' && c <= '9' && (port = port * 10 + (c - '0')) <= 65535;
                }
                portOk = portOk && digits > 0;
            }
            if (!userinfo && portOk && hostlen > 0) {
                char joined[kUrlMax];
                snprintf(joined, sizeof joined, "%.*s:%.*s", int(comps.len[kUrlScheme]),
                         comps.start[kUrlScheme], int(hostlen), netloc);
                result = NetIsTrustedDomain(joined, proxy);
            }
        }
    }
    NqMidUnlock(url);
    return result;
}
