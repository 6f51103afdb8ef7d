// ProxyFind: the criteria, the reuse of earlier groups, and the filling of a new group from
// application bindings, access rules, domains, bootstrap lists and access points.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/nq_proxy_members.h"
#include "browser/engine/framework/net/proxy/group_proxy.h"
#include "browser/engine/framework/net/proxy/proxy_criteria.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/engine/framework/net/proxy/proxy_prov.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

constexpr int32_t kMostCandidates = 10;
constexpr uint16_t kNapTarget = 0x8000;

struct Candidate {
    uint16_t priority;
    uint16_t target;
};

struct Selection {
    const ProxyCriteria* c;
    ProxyUrlParts url;
    ProxyDomainState dom;
    char port[8];
    bool hasPortText, portFromUrl;
    uint16_t flags;
    Candidate cand[kMostCandidates];
    int32_t count;
    NqNetProxyInstance* group;
};

NqNetProxyInstance* gDefault;

bool has_host(const Selection& s) {
    return s.url.hostLen > 0 || s.url.home;
}
bool explicit_port(const Selection& s) {
    return s.hasPortText && !s.portFromUrl;
}
bool url_port_or_none(const Selection& s) {
    return !s.hasPortText || s.portFromUrl;
}

void add_candidate(Selection& s, uint16_t target, uint16_t priority) {
    s.flags |= kSelOffered;
    if (!(target & kNapTarget)) {
        if (!ProxyInBootstrap(target)) return;
        if (s.c->trusted && !ProxyLogicalTrusted(target)) return;
    } else if (s.portFromUrl || s.c->direct) {
        s.flags |= kSelHostDepends;
    }
    for (int32_t i = 0; i < s.count; i++)
        if (s.cand[i].target == target) {
            if (priority <= s.cand[i].priority) return;
            for (int32_t j = i + 1; j < s.count; j++) // taken out, then inserted anew
                s.cand[j - 1] = s.cand[j];
            s.count--;
            break;
        }
    int32_t at = 0;
    while (at < s.count && s.cand[at].priority >= priority)
        at++;
    if (s.count == kMostCandidates) {
        if (at == kMostCandidates) return;
        s.count--;
    }
    for (int32_t j = s.count; j > at; j--)
        s.cand[j] = s.cand[j - 1];
    s.cand[at] = Candidate{priority, target};
    s.count++;
}

// The to-proxy..J or to-napid..J targets below path.
bool add_targets(Selection& s, const char* path, uint16_t base, bool naps, bool hostCheck) {
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(unsigned)kidsize <= tailsize", "%s.%s", path,
                  naps ? "to-napid" : "to-proxy"))
        return false;
    int32_t js[kProxyMostIndexes];
    int32_t n = ProxyChildIndexes(key, js, kProxyMostIndexes);
    bool any = false;
    for (int32_t i = 0; i < n; i++) {
        char value[kProxyValueSize];
        if (!ProxyKey(key, sizeof key, "(unsigned)kidsize <= tailsize", "%s.%s..%d", path,
                      naps ? "to-napid" : "to-proxy", js[i]) ||
            !ProxyReadText(key, value, sizeof value, "avaluesize <= sizeof(avalue)"))
            continue;
        int32_t index = naps ? ProxyLookupNap(value, nullptr) : ProxyLookupId(value);
        if (index < 0) continue;
        if (hostCheck && !has_host(s)) {
            s.flags |= kSelHostDepends;
            continue;
        }
        uint16_t target = uint16_t(naps ? index | kNapTarget : index);
        add_candidate(s, target, uint16_t((base & ~0xF) | ((js[i] ^ 15) & 0xF)));
        any = true;
    }
    return any;
}

void add_all_naps(Selection& s) {
    if (s.flags & kSelOffered) return;
    for (int32_t i = 0; i < ProxyNapMapCount(); i++)
        if (ProxyNapMapHas(i)) add_candidate(s, uint16_t(i | kNapTarget), uint16_t(1008 - 16 * i));
}

bool text_at(const char* key, char* value, int32_t size, const char* overflow) {
    return ProxyReadText(key, value, size, overflow);
}

void from_applications(Selection& s) {
    int32_t ks[kProxyMostIndexes];
    int32_t n = ProxyChildIndexes("app:application", ks, kProxyMostIndexes);
    const ProxyCriteria* c = s.c;
    bool reqProvider = c->provider && c->provider[0];
    int32_t selected = -1, remembered = -1;
    char key[kProxyKeySize], value[kProxyValueSize];
    for (int32_t i = 0; i < n && selected < 0; i++) {
        int32_t k = ks[i];
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "app:application..%d.appid", k);
        if (!text_at(key, value, sizeof value, "avaluesize <= sizeof(avalue)")) continue;
        s.flags |= kSelAppsExist;
        if (!c->appId) break;
        if (strcmp(value, c->appId)) continue;
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "app:application..%d.provider-id",
                 k);
        if (text_at(key, value, sizeof value, "avaluesize <= sizeof(avalue)")) {
            s.flags |= kSelProvidersExist;
            if (!reqProvider) {
                if (remembered < 0 || k < remembered) remembered = k;
                continue;
            }
            if (strcmp(value, c->provider)) continue;
            s.flags |= kSelProvider;
            selected = k;
        } else if (!reqProvider) {
            selected = k;
        }
    }
    if (selected < 0 && c->appId && !reqProvider && remembered >= 0) {
        selected = remembered;
        s.flags |= kSelProvider;
    }
    if (selected < 0) return;
    char path[kProxyKeySize];
    ProxyKey(path, sizeof path, "(U16CPU)kidsize <= tailsize", "app:application..%d", selected);
    bool any = false;
    if (!c->direct) any |= add_targets(s, path, 0xC000, explicit_port(s), false);
    if (url_port_or_none(s)) any |= add_targets(s, path, 0xC000, true, true);
    if (any) s.flags |= kSelFromApp;
}

// Whether one child value of key..X satisfies test; absent: *present false.
template <typename Test>
bool any_value(const char* key, bool* present, Test test) {
    int32_t xs[kProxyMostIndexes];
    int32_t n = ProxyChildIndexes(key, xs, kProxyMostIndexes);
    *present = n > 0;
    char k[kProxyKeySize], value[kProxyDomainSize];
    for (int32_t i = 0; i < n; i++)
        if (ProxyKey(k, sizeof k, "(U16CPU)kidsize <= tailsize", "%s..%d", key, xs[i]) &&
            ProxyReadText(k, value, sizeof value, "dvaluesize <= sizeof(dvalue)") && test(value))
            return true;
    return false;
}

void from_access_rules(Selection& s) {
    int32_t rs[kProxyMostIndexes];
    int32_t n = ProxyChildIndexes("browser:access", rs, kProxyMostIndexes);
    const ProxyCriteria* c = s.c;
    for (int32_t i = 0; i < n; i++) {
        int32_t r = rs[i];
        uint16_t base = uint16_t(((r << 4) & 0x3F0) | 0x8000);
        char path[kProxyKeySize], key[kProxyKeySize];
        ProxyKey(path, sizeof path, "(U16CPU)kidsize <= tailsize", "browser:access..%d", r);
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.rule", path);
        int32_t us[kProxyMostIndexes];
        int32_t nu = ProxyChildIndexes(key, us, kProxyMostIndexes);
        bool decided = false, appMatched = false, portMatched = false, domainMatched = false,
             portCondition = false;
        for (int32_t j = 0; j < nu && !decided; j++) {
            bool present = false, ok = true;
            bool app = false, port = false, domain = false;
            ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.rule..%d.appid", path,
                     us[j]);
            app = any_value(key, &present, [&](const char* v) { return c->appId && !strcmp(v, c->appId); });
            if (present && !app) {
                ok = false;
                if (!c->appId) s.flags |= kSelAppsExist;
            }
            ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.rule..%d.portnbr", path,
                     us[j]);
            port = any_value(key, &present, [&](const char* v) { return s.hasPortText && !strcmp(v, s.port); });
            bool hadPort = present;
            if (present && !port) ok = false;
            ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.rule..%d.domain", path,
                     us[j]);
            ProxyDomainState st = s.dom;
            domain = any_value(key, &present, [&](const char* v) {
                return c->url && ProxyDomainMatch(v, &s.url, &st);
            });
            if (present && !domain) {
                ok = false;
                s.flags |= kSelHostDepends;
            }
            if (ok) {
                decided = true;
                appMatched = app;
                portMatched = port;
                domainMatched = domain;
                portCondition = hadPort;
                if (domain) s.dom = st;
            }
        }
        if (!decided) continue;
        bool any = false;
        if (!c->direct && (explicit_port(s) || !portCondition))
            any |= add_targets(s, path, base, explicit_port(s), false);
        if (url_port_or_none(s)) any |= add_targets(s, path, 0xC000, true, true);
        if (any) {
            if (appMatched) s.flags |= kSelFromApp;
            if (domainMatched) s.flags |= kSelDomain;
            if (portMatched) s.flags |= kSelPort;
        }
    }
}

void from_domains(Selection& s) {
    if (!url_port_or_none(s) || s.c->direct) return;
    bool wasEmpty = s.count == 0;
    for (int32_t n = 0; n < ProxyIdMapCount(); n++) {
        if (!ProxyIdMapHas(n) || !ProxyInBootstrap(n)) continue;
        char key[kProxyKeySize];
        ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "browser:pxlogical..%d.domain", n);
        int32_t ks[kProxyMostIndexes];
        int32_t nk = ProxyChildIndexes(key, ks, kProxyMostIndexes);
        if (nk == 0) {
            if (wasEmpty) add_candidate(s, uint16_t(n), uint16_t((1008 - 16 * n) | 0x4000));
            continue;
        }
        for (int32_t k = 0; k < nk; k++) {
            if (!s.c->url) {
                s.flags |= kSelHostDepends;
                return;
            }
            char dkey[kProxyKeySize], pattern[kProxyDomainSize];
            if (!ProxyKey(dkey, sizeof dkey, "(U16CPU)dkidsize <= dtailsize",
                          "browser:pxlogical..%d.domain..%d", n, ks[k]) ||
                !ProxyReadText(dkey, pattern, sizeof pattern, "dvaluesize <= sizeof(dvalue)"))
                continue;
            if (ProxyDomainMatch(pattern, &s.url, &s.dom)) {
                add_candidate(s, uint16_t(n), uint16_t((1008 - 16 * n) | 0x4800));
                s.flags |= kSelDomain;
            } else {
                s.flags |= kSelHostDepends;
            }
        }
    }
}

void add_member(Selection& s, NqNetProxyInstance* proxy, uint16_t priority) {
    if (proxy) GroupProxyAddMember(s.group, proxy, priority);
}

void create_members(Selection& s, const char* physical, uint16_t priority, int32_t n, int32_t m,
                    const ProxyServices* services) {
    char key[kProxyKeySize];
    if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.to-napid", physical)) return;
    int32_t ks[kProxyMostIndexes];
    int32_t nk = ProxyChildIndexes(key, ks, kProxyMostIndexes);
    int32_t devCount = 0;
    const DevBearerRecord* dev = DevGetBearerList(&devCount);
    if (devCount > kProxyMostBearers) devCount = kProxyMostBearers;
    for (int32_t k = 0; k < nk && GroupProxyMemberCount(s.group) < kGroupMembers; k++) {
        char napid[kProxyValueSize];
        uint32_t bearers = 0;
        if (!ProxyKey(key, sizeof key, "(U16CPU)kidsize <= tailsize", "%s.to-napid..%d", physical,
                      ks[k]) ||
            !ProxyReadText(key, napid, sizeof napid, "pvaluesize <= sizeof(pvalue)"))
            continue;
        int32_t nap = ProxyLookupNap(napid, &bearers);
        if (nap < 0) continue;
        for (int32_t b = 0; b < devCount; b++) {
            if (!(bearers & (1u << b))) continue;
            if (s.c->pushKind && s.c->push.bearerType && dev[b].wdpBearerType != s.c->push.bearerType)
                continue;
            NqNetProxyInstance* p = nullptr;
            if (services->flags & (kSvcSecureWsp | kSvcWsp))
                p = WspProxyCreate(n, m, dev[b].bearerId, nap, services);
            if (!p && (services->flags & (kSvcHttp | kSvcPushTo | kSvcPushPo)))
                p = HttpProxyForIndexes(n, m, nap, dev[b].bearerId, services);
            add_member(s, p, priority);
        }
    }
}

void members_of_logical(Selection& s, int32_t n, uint16_t priority) {
    char key[kProxyKeySize];
    ProxyServices logical{};
    ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize", "browser:pxlogical..%d", n);
    ProxyReadServices(key, sizeof key, &logical);
    ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize",
             "browser:pxlogical..%d.pxphysical", n);
    int32_t ms[kProxyMostIndexes];
    int32_t nm = ProxyChildIndexes(key, ms, kProxyMostIndexes);
    for (int32_t i = 0; i < nm && GroupProxyMemberCount(s.group) < kGroupMembers; i++) {
        ProxyServices services = logical;
        if (!ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize",
                      "browser:pxlogical..%d.pxphysical..%d", n, ms[i]))
            continue;
        ProxyReadServices(key, sizeof key, &services);
        ProxyDefaultServices(&services);
        services.flags &= uint8_t(~(kSvcPushTo | kSvcPushPo));
        create_members(s, key, priority, n, ms[i], &services);
    }
}

void members_of_nap(Selection& s, int32_t nap, uint16_t priority) {
    uint32_t bearers = 0;
    if (!ProxyNapBearers(nap, &bearers)) return;
    int32_t devCount = 0;
    const DevBearerRecord* dev = DevGetBearerList(&devCount);
    if (devCount > kProxyMostBearers) devCount = kProxyMostBearers;
    for (int32_t b = 0; b < devCount && GroupProxyMemberCount(s.group) < kGroupMembers; b++) {
        if (!(bearers & (1u << b))) continue;
        NqNetProxyInstance* p;
        if (url_port_or_none(s)) {
            const char* host = s.url.home ? "device.home" : s.url.host;
            int32_t hostLen = s.url.home ? 11 : s.url.hostLen;
            p = HttpProxyForHost(host, hostLen, s.port, int32_t(strlen(s.port)), nap,
                                 dev[b].bearerId);
            if (p) {
                s.flags |= kSelDomain;
                s.dom.hostMatched = s.url.hostLen;
            }
        } else {
            p = NapProxyGet(nap, dev[b].bearerId);
        }
        add_member(s, p, priority);
    }
}

// The port text: the port criterion, else the URL's port digits (1 to 5, at most 65535) or its
// scheme's default.
bool port_text(Selection& s) {
    const ProxyCriteria* c = s.c;
    if (c->hasPort) {
        NQ_ASSERT_MSG(!c->direct,
                      "kDirect_ProxyCriteria must not be used with kPort_ProxyCriteria");
        snprintf(s.port, sizeof s.port, "%hu", c->port);
        s.hasPortText = true;
        return true;
    }
    if (s.url.hostLen > 0) {
        if (s.url.portLen > 0) {
            NQ_ASSERT_MSG(s.url.portLen <= 7, "state.domain.portLen < sizeof(portstr)");
            if (s.url.portLen > 5) return false;
            uint32_t v = 0;
            for (int32_t i = 0; i < s.url.portLen; i++) {
                if (s.url.port[i] < '0' || s.url.port[i] > '9') return false;
                v = v * 10 + uint32_t(s.url.port[i] - '0');
            }
            if (v > 65535) return false;
            memcpy(s.port, s.url.port, size_t(s.url.portLen));
            s.port[s.url.portLen] = 0;
        } else {
            bool https = s.url.schemeLen == 5 && !strncmp(s.url.scheme, "https", 5);
            strcpy(s.port, https ? "443" : "80");
        }
        s.hasPortText = s.portFromUrl = true;
    } else if (s.url.home) {
        strcpy(s.port, "80");
        s.hasPortText = s.portFromUrl = true;
    }
    return true;
}

// The matched scheme://tail/path kept in the block when a domain decided.
void matched_tail(const Selection& s, char* out, int32_t size) {
    out[0] = 0;
    if (!(s.flags & kSelDomain) || s.dom.hostMatched <= 0 || !s.url.host ||
        s.dom.hostMatched > s.url.hostLen)
        return;
    int32_t pathLen = s.dom.pathMatched <= s.url.pathLen ? s.dom.pathMatched : s.url.pathLen;
    int32_t n = snprintf(out, size_t(size), "%.*s://%.*s%.*s", int(s.url.schemeLen),
                         s.url.scheme ? s.url.scheme : "", int(s.dom.hostMatched),
                         s.url.host + s.url.hostLen - s.dom.hostMatched, int(pathLen),
                         s.url.path ? s.url.path : "");
    if (n < 0 || n >= size) out[0] = 0;
}

// Fills the group from the criteria; false when the selection must give nothing.
bool fill_group(Selection& s) {
    const ProxyCriteria* c = s.c;
    // A push sender is not served from here: the push path gives nothing in this build but
    // what the logical proxies' physical addresses match.
    if (c->pushKind) {
        int32_t ns[kProxyMostIndexes];
        int32_t count = ProxyChildIndexes("browser:pxlogical", ns, kProxyMostIndexes);
        for (int32_t i = 0; i < count; i++) {
            int32_t n = ns[i];
            char key[kProxyKeySize];
            ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize",
                     "browser:pxlogical..%d.pxphysical", n);
            int32_t ms[kProxyMostIndexes];
            int32_t nm = ProxyChildIndexes(key, ms, kProxyMostIndexes);
            for (int32_t j = 0; j < nm; j++) {
                ProxyServices sv;
                WdpAddress addr;
                if (!ProxyReadPhysical(n, ms[j], &sv, &addr, nullptr)) continue;
                const WdpAddress& from = c->push;
                bool bearerOk = addr.bearerType == from.bearerType ||
                                (addr.bearerType == 0 && ProxyBearerCarriesIp(from.bearerType));
                if (!bearerOk || addr.addrLen != from.addrLen ||
                    memcmp(addr.address, from.address, addr.addrLen))
                    continue;
                uint16_t fromPort = uint16_t(from.port[0] << 8 | from.port[1]);
                bool ok = c->pushKind == 1   ? (sv.flags & (kSvcSecureWsp | kSvcWsp)) &&
                                                 (!fromPort || sv.wsp == fromPort)
                          : c->pushKind == 2 ? (sv.flags & kSvcPushTo) != 0
                                             : (sv.flags & (kSvcPushPo | kSvcPush)) != 0;
                if (!ok) continue;
                ProxyServices only{};
                if (c->pushKind == 1) {
                    only.flags = sv.flags & (kSvcSecureWsp | kSvcWsp);
                    only.wsp = fromPort ? fromPort : sv.wsp;
                } else if (c->pushKind == 2) {
                    only.flags = kSvcPushTo;
                    only.otaTo = sv.otaTo == fromPort ? sv.otaTo : 0;
                    only.otaTlsTo = sv.otaTlsTo == fromPort ? sv.otaTlsTo : 0;
                } else {
                    only.flags = kSvcPushPo;
                    only.otaPo = (sv.flags & kSvcPush) ? fromPort : sv.otaPo;
                    only.otaTlsPo = sv.otaTlsPo == fromPort ? sv.otaTlsPo : 0;
                }
                s.flags |= kSelPush;
                ProxyKey(key, sizeof key, "(U16CPU)pxlkidsize <= pxltailsize",
                         "browser:pxlogical..%d.pxphysical..%d", n, ms[j]);
                create_members(s, key, uint16_t(0x43F0 | ms[j]), n, ms[j], &only);
                return true;
            }
        }
        return true;
    }
    from_applications(s);
    from_access_rules(s);
    from_domains(s);
    if (c->proxyId) {
        int32_t n = ProxyLookupId(c->proxyId);
        if (n >= 0) add_candidate(s, uint16_t(n), 0);
    }
    if (!(s.flags & kSelOffered)) {
        if (c->hasPort || c->direct) {
            add_all_naps(s);
        } else {
            uint8_t list[kProxyMostIndexes];
            int32_t nl = ProxyBootstrapList(list, kProxyMostIndexes);
            if (nl == 0) {
                for (int32_t n = 0; n < ProxyIdMapCount(); n++)
                    if (ProxyIdMapHas(n)) add_candidate(s, uint16_t(n), uint16_t(1008 - 16 * n));
            } else {
                for (int32_t i = 0; i < nl; i++)
                    add_candidate(s, list[i], uint16_t(1008 - 16 * i));
            }
            if (s.portFromUrl)
                add_all_naps(s);
            else if (!s.hasPortText && !s.count && ProxyNapMapCount() > 0)
                // Without a URL the access points were not tried, but a URL would have made
                // direct connections over them: the choice depends on the URL host, so that a
                // later request with one is not given this member-less group.
                s.flags |= kSelHostDepends;
        }
    }
    for (int32_t i = 0; i < s.count && GroupProxyMemberCount(s.group) < kGroupMembers; i++) {
        if (s.cand[i].target & kNapTarget)
            members_of_nap(s, s.cand[i].target & ~kNapTarget, s.cand[i].priority);
        else
            members_of_logical(s, s.cand[i].target, s.cand[i].priority);
    }
    if (s.dom.hostParent) s.flags |= kSelHostParent;
    if (s.dom.pathParent) s.flags |= kSelPathParent;
    if (s.dom.exactHost) s.flags |= kSelExactHost;
    return true;
}

struct MatchArgs {
    const ProxyCriteria* c;
    const ProxyUrlParts* url;
    NqNetProxyInstance* found;
};

bool match_one(NqNetProxyInstance* proxy, void* data) {
    auto* m = static_cast<MatchArgs*>(data);
    if ((proxy->fKind != 1 && proxy->fKind != 2) || !proxy->fCriteria || proxy->fRefCnt == 0)
        return true;
    if (!ProxyMatchGroup(proxy->fCriteria, m->c, m->url)) return true;
    m->found = proxy;
    return false;
}

uint16_t shell_flags(const ProxyCriteria* c) {
    uint16_t f = kSelAlways | kSelAppsExist;
    if (c->appId) f |= kSelFromApp;
    if (c->provider && c->provider[0]) f |= kSelProvider;
    f |= c->url ? 0xFC : 0x5C;
    if (c->pushKind) f |= kSelPush;
    if (c->hasPort) f |= kSelPort;
    return f;
}

NqNetProxyInstance* find(const ProxyCriteria* c) {
    ProxyModuleLock();
    if (!ProxiesConfigured()) {
        NqMID* block = ProxyEncodeCriteria(c, shell_flags(c), nullptr);
        NqNetProxyInstance* shell = block ? GroupProxyGetShell(block) : nullptr;
        ProxyModuleUnlock();
        return shell;
    }
    ProxyUpdateBootstrap(false);
    Selection s{};
    s.c = c;
    ProxyParseUrl(c->url, &s.url);
    if (!port_text(s)) { // a URL port of more than 5 digits or above 65535
        ProxyModuleUnlock();
        return nullptr;
    }
    MatchArgs m{c, &s.url, nullptr};
    ProxyForEach(match_one, &m);
    if (m.found) {
        ProxyAddRef(m.found);
        ProxyModuleUnlock();
        return m.found;
    }
    s.group = GroupProxyAlloc();
    if (!s.group) {
        ProxyModuleUnlock();
        return nullptr;
    }
    if (!fill_group(s)) {
        GroupProxyDedupe(s.group); // releases what was added; the record stays free
        ProxyModuleUnlock();
        return nullptr;
    }
    if (!(s.flags & kSelPush) || s.group->fKind == 0) {
        char tail[kProxyDomainSize + 16];
        matched_tail(s, tail, sizeof tail);
        s.group->fKind = 1;
        s.group->fCriteria =
            ProxyEncodeCriteria(c, uint16_t((s.flags & ~kSelOffered) | kSelAlways), tail);
    }
    NqNetProxyInstance* result = GroupProxyDedupe(s.group);
    if (!result) {
        // No member: a group without members, which fails its requests with 2.
        NqMID* block = ProxyEncodeCriteria(c, uint16_t((s.flags & ~kSelOffered) | kSelAlways),
                                           nullptr);
        s.group = GroupProxyAlloc();
        result = s.group && block ? GroupProxyGetShell(block) : nullptr;
        if (result) result->fKind = 1;
        else if (block) NqMidUnref(block);
    }
    ProxyModuleUnlock();
    return result;
}

void release_held(ProxyCriteria* c);

} // namespace

void ProxyFillShell(NqNetProxyInstance* group) {
    if (!GroupProxyIsGroup(group) || group->fKind != 2 || GroupProxyMemberCount(group)) return;
    ProxyModuleLock();
    ProxyCriteria c;
    uint16_t flags;
    if (ProxyDecodeCriteria(group->fCriteria, &c, &flags, nullptr)) {
        ProxyUpdateBootstrap(false);
        Selection s{};
        s.c = &c;
        s.group = group;
        ProxyParseUrl(c.url, &s.url);
        if (port_text(s) && fill_group(s) && !(s.flags & kSelPush)) {
            char tail[kProxyDomainSize + 16];
            matched_tail(s, tail, sizeof tail);
            NqMidUnref(group->fCriteria);
            group->fKind = 1;
            group->fCriteria =
                ProxyEncodeCriteria(&c, uint16_t((s.flags & ~kSelOffered) | kSelAlways), tail);
        } else if (GroupProxyMemberCount(group)) {
            group->fKind = 1; // a push selection keeps its block
        }
    }
    release_held(&c);
    ProxyModuleUnlock();
}

namespace {

void release_held(ProxyCriteria* c) {
    if (!c->held) return;
    if (c->heldLocked) NqMidUnlock(c->held);
    else NqMidUnref(c->held);
    c->held = nullptr;
}

} // namespace

NqNetProxyInstance* ProxyFind(int32_t criterion, ...) {
    ProxyCriteria c{};
    va_list args;
    va_start(args, criterion);
    bool ok = true;
    NqMID* urlMID = nullptr;
    for (int32_t k = criterion; ok && k != kEnd_ProxyCriteria; k = va_arg(args, int32_t)) {
        switch (k) {
        case kApp_ProxyCriteria:
            c.appId = va_arg(args, const char*);
            c.provider = va_arg(args, const char*);
            if (c.provider && !c.provider[0]) c.provider = nullptr;
            break;
        case kUrl_ProxyCriteria: c.url = va_arg(args, const char*); break;
        case kUrlMID_ProxyCriteria:
            urlMID = va_arg(args, NqMID*);
            break;
        case kId_ProxyCriteria: c.proxyId = va_arg(args, const char*); break;
        case kPush_ProxyCriteria: {
            c.pushKind = va_arg(args, int32_t);
            const WdpAddress* from = va_arg(args, const WdpAddress*);
            if (!from || from->addrLen > MAX_WDP_ADDR_LEN || c.pushKind < 1 || c.pushKind > 3)
                ok = false;
            else
                c.push = *from;
            break;
        }
        case kBlock_ProxyCriteria: {
            uint16_t flags;
            ProxyCriteria decoded;
            if (!ProxyDecodeCriteria(va_arg(args, NqMID*), &decoded, &flags, nullptr)) {
                release_held(&decoded);
                ok = false;
            } else {
                release_held(&c);
                c = decoded;
            }
            break;
        }
        case kPort_ProxyCriteria:
            c.hasPort = true;
            c.port = uint16_t(va_arg(args, int32_t));
            break;
        case kDirect_ProxyCriteria: c.direct = true; break;
        case kTrusted_ProxyCriteria: c.trusted = true; break;
        default:
            NQ_ASSERT_MSG(0, "0 && \"invalid criterion specified\"");
            ok = false;
        }
    }
    va_end(args);
    if (ok && urlMID) {
        if (c.held) {
            ok = false; // a block and a URL handle together: not both held
        } else {
            c.url = static_cast<const char*>(NqMidLock(urlMID));
            c.held = urlMID;
            c.heldLocked = true;
            if (!c.url || strnlen(c.url, size_t(NqMidGetSize(urlMID))) >= size_t(NqMidGetSize(urlMID)))
                ok = false; // a URL without its NUL
        }
    }
    NqNetProxyInstance* result = ok ? find(&c) : nullptr;
    release_held(&c);
    return result;
}

NqNetProxyInstance* ProxyFindByName(const char* appId, const char* provider) {
    return ProxyFind(kApp_ProxyCriteria, appId, provider, kEnd_ProxyCriteria);
}

NqNetProxyInstance* ProxyFindByUrl(const char* url) {
    return ProxyFind(kUrl_ProxyCriteria, url, kEnd_ProxyCriteria);
}

NqNetProxyInstance* ProxyFindByPushSource(int32_t kind, const WdpAddress* sender) {
    return ProxyFind(kPush_ProxyCriteria, kind, sender, kEnd_ProxyCriteria);
}

NqNetProxyInstance* ProxyGetDefault() {
    ProxyModuleLock();
    if (!gDefault) {
        char provider[kProxyValueSize];
        if (!ProxyReadText("browser:provider-id", provider, sizeof provider,
                           "pvaluesize <= sizeof(pvalue)"))
            provider[0] = 0;
        gDefault = ProxyFindByName("w2", provider[0] ? provider : nullptr);
    }
    if (gDefault) ProxyAddRef(gDefault);
    ProxyModuleUnlock();
    return gDefault;
}

void ProxyForgetDefault() {
    ProxyModuleLock();
    NqNetProxyInstance* p = gDefault;
    gDefault = nullptr;
    if (p) ProxyRelease(p);
    ProxyModuleUnlock();
}
