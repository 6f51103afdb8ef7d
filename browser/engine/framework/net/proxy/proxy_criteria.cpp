// Criteria blocks: encoding, decoding and the reuse rule.
#include "browser/engine/framework/net/proxy/proxy_criteria.h"

#include <cstring>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

bool has_provider(const ProxyCriteria* c) {
    return c->provider && c->provider[0];
}

// Writes (or, with out null, measures) the block.
int32_t write_block(const ProxyCriteria* c, uint16_t flags, const char* tail, uint8_t* out) {
    int32_t at = 0;
    auto put = [&](const void* data, int32_t n) {
        if (out && n) memcpy(out + at, data, size_t(n));
        at += n;
    };
    auto put_byte = [&](uint8_t b) { put(&b, 1); };
    auto put_text = [&](const char* t) { put(t ? t : "", int32_t(strlen(t ? t : "")) + 1); };
    uint8_t f[2] = {uint8_t(flags), uint8_t(flags >> 8)};
    put(f, 2);
    if (c->appId) {
        put_byte(0);
        put_text(c->appId);
        put_text(has_provider(c) ? c->provider : "");
    }
    if (c->url) {
        put_byte(1);
        put_text(c->url);
        if (tail && *tail) put_text(tail);
    }
    if (c->proxyId) {
        put_byte(3);
        put_text(c->proxyId);
    }
    if (c->pushKind) {
        put_byte(4);
        put_byte(uint8_t(c->pushKind));
        put(&c->push, c->push.addrLen + 4);
    }
    if (c->hasPort) {
        put_byte(6);
        uint8_t p[2] = {uint8_t(c->port), uint8_t(c->port >> 8)};
        put(p, 2);
    }
    if (c->direct) put_byte(7);
    if (c->trusted) put_byte(8);
    put_byte(9);
    return at;
}

// The port a URL names, or its scheme's (443 for "https", else 80); -1 without a host.
int32_t url_port(const ProxyUrlParts* u) {
    if (u->hostLen <= 0) return u->home ? 80 : -1;
    if (u->portLen <= 0) return u->schemeLen == 5 && !strncmp(u->scheme, "https", 5) ? 443 : 80;
    int32_t v = 0;
    for (int32_t i = 0; i < u->portLen && i < 6; i++)
        v = v * 10 + (u->port[i] >= '0' && u->port[i] <= '9' ? u->port[i] - '0' : 0);
    return v;
}

} // namespace

NqMID* ProxyEncodeCriteria(const ProxyCriteria* c, uint16_t flags, const char* tail) {
    int32_t length = write_block(c, flags, tail, nullptr);
    NqMID* block = NqMidNew(length);
    if (!block) return nullptr;
    uint8_t* bp = static_cast<uint8_t*>(NqMidLock(block));
    int32_t written = write_block(c, flags, tail, bp);
    NqMidUnlock(block);
    NQ_ASSERT_MSG(written == length, "bp - (U8 *)NqMidGetPtr(critMID) == critlen");
    return block;
}

bool ProxyDecodeCriteria(NqMID* block, ProxyCriteria* c, uint16_t* flags, const char** tail) {
    *c = ProxyCriteria{};
    if (tail) *tail = nullptr;
    if (!block) return false;
    int32_t size = NqMidGetSize(block);
    if (size < 3) return false;
    // A copy with one NUL more, so that no text runs past its end.
    NqMID* copy = NqMidNew(size + 1);
    if (!copy) return false;
    auto* p = static_cast<uint8_t*>(NqMidGetPtr(copy));
    NqMidRead(block, 0, size, p);
    p[size] = 0;
    c->held = copy;
    *flags = uint16_t(p[0] | p[1] << 8);
    int32_t at = 2;
    auto text = [&](const char** out) {
        const char* t = reinterpret_cast<const char*>(p + at);
        int32_t n = int32_t(strnlen(t, size_t(size - at)));
        if (at + n >= size) return false;
        *out = t;
        at += n + 1;
        return true;
    };
    int32_t last = -1;
    while (at < size) {
        uint8_t tag = p[at++];
        if (tag <= last && tag != 9) return false;
        last = tag;
        switch (tag) {
        case 0:
            if (!text(&c->appId) || !text(&c->provider)) return false;
            if (!c->provider[0]) c->provider = nullptr;
            break;
        case 1: {
            if (!text(&c->url)) return false;
            const char* t = nullptr;
            if (at < size && p[at] > 9) { // a matched tail follows
                if (!text(&t)) return false;
                if (tail) *tail = t;
            }
            break;
        }
        case 3:
            if (!text(&c->proxyId)) return false;
            break;
        case 4: {
            if (at + 5 > size) return false;
            c->pushKind = p[at++];
            int32_t n = p[at] + 4;
            if (p[at] > MAX_WDP_ADDR_LEN || at + n > size) return false;
            memcpy(&c->push, p + at, size_t(n));
            at += n;
            break;
        }
        case 6:
            if (at + 2 > size) return false;
            c->hasPort = true;
            c->port = uint16_t(p[at] | p[at + 1] << 8);
            at += 2;
            break;
        case 7: c->direct = true; break;
        case 8: c->trusted = true; break;
        case 9: return at == size;
        default: return false;
        }
    }
    return false;
}

bool ProxyMatchGroup(NqMID* block, const ProxyCriteria* r, const ProxyUrlParts* url) {
    ProxyCriteria d{};
    uint16_t flags = 0;
    const char* tail = nullptr;
    bool ok = ProxyDecodeCriteria(block, &d, &flags, &tail);
    bool match = ok;
    uint16_t open = uint16_t((r->appId ? kSelAppsExist : 0) | (r->url ? kSelHostDepends : 0));
    if (match && (((flags & kSelFromApp) && !r->appId) || ((flags & kSelDomain) && !url->host) ||
                  ((flags & kSelPort) && !r->hasPort) || (r->pushKind && !(flags & kSelPush))))
        match = false;
    if (match && d.appId) {
        open &= uint16_t(~kSelAppsExist);
        if ((flags & (kSelFromApp | kSelAppsExist)) && (!r->appId || strcmp(d.appId, r->appId)))
            match = false;
        bool rp = has_provider(r), dp = has_provider(&d);
        if ((flags & (kSelProvider | kSelProvidersExist)) &&
            (rp != dp || (rp && strcmp(r->provider, d.provider))))
            match = false;
    }
    if (match && d.url) {
        open &= uint16_t(~kSelHostDepends);
        ProxyDomainState st{};
        const char* pattern = tail && *tail ? tail : d.url;
        ProxyUrlParts stored;
        ProxyParseUrl(d.url, &stored);
        if (r->url && ProxyDomainMatch(pattern, url, &st)) {
            bool schemes = stored.schemeLen == url->schemeLen &&
                           (!stored.schemeLen ||
                            !strncmp(stored.scheme, url->scheme, size_t(url->schemeLen)));
            if (!schemes || url_port(&stored) != url_port(url) || (st.tailHost && !st.exactHost && (flags & kSelHostParent)) ||
                (st.prefixPath && (flags & kSelPathParent)))
                match = false;
        } else if (flags & (kSelDomain | kSelHostDepends)) {
            match = false;
        }
    }
    if (match && d.proxyId && (!r->proxyId || strcmp(d.proxyId, r->proxyId))) match = false;
    if (match && d.pushKind &&
        (r->pushKind != d.pushKind || r->push.addrLen != d.push.addrLen ||
         memcmp(&r->push, &d.push, size_t(d.push.addrLen) + 4)))
        match = false;
    if (match && d.hasPort && (!r->hasPort || r->port != d.port)) match = false;
    if (match && (open & flags)) match = false;
    NqMidUnref(d.held);
    return match;
}
