// How a pull agent gets its session: the address walk, the connect with its header block, the
// connect reply, the saved session, redirects, the dial-up linger and the secure connect's
// failures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/request/request_action.h"
#include "browser/engine/framework/request/url.h"
#include "browser/engine/framework/wapstack/wdp/wap_stack.h"
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"
#include "browser/engine/framework/wapstack/wtls/wtls_layer.h"
#include "browser/engine/framework/wsp/nags.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "ruda/klvn/devlayer/dev_net.h"

namespace {

constexpr uint8_t kAccept = 0x80;

WspProxy* proxy_of(const Nags* n) {
    return n->proxy ? WspProxyOf(n->proxy) : nullptr;
}

WspClient* session_of(const Nags* n) {
    return n->si && (n->si->kind == CNonSecureWapStack || n->si->kind == CSecureWapStack)
               ? static_cast<WspClient*>(n->si->wsp)
                                                      : nullptr;
}

void text(std::string* b, const char* t) {
    b->append(t);
    b->push_back('\0');
}

void accept_text(std::string* b, const char* type) {
    b->push_back(char(kAccept));
    text(b, type);
}

void accept_short(std::string* b, uint8_t type) {
    b->push_back(char(kAccept));
    b->push_back(char(type));
}

void bytes(std::string* b, std::initializer_list<uint8_t> list) {
    for (uint8_t c : list)
        b->push_back(char(c));
}

// An entry fits the stack's bearer: its bearer octet is the bearer's WDP type, or 0 on a
// bearer that carries IP.
bool fits(const Nags* n, const WdpAddress& a) {
    if (!a.addrLen) return false;
    if (NagsBearerIsIp(n)) return a.bearerType == 0 || WdpBearerIsIPv4(a.bearerType);
    return a.bearerType == NagsWdpBearerType(n);
}

void bind_to(Nags* n, const WdpAddress& a) {
    n->inUse = a;
    n->bound = 1;
    n->transportReady = !n->secure;
    if (n->si)
        WapStackRebind(n->si, n->si->m_WdpAdapterCtxt, n->si->localPort, &a, WdpAddrPort(&a));
}

// A boot record's entry.
void boot_entry(std::string* b, uint8_t tag, const std::string& value) {
    if (value.empty()) return;
    b->push_back(char(tag));
    b->append(value);
    b->push_back('\0');
}

// A field value at p: its extent (0 when it does not read) and, for texts and integers, the
// value as text.
int32_t read_value(const uint8_t* p, int32_t n, std::string* out) {
    out->clear();
    if (n < 1) return 0;
    if (p[0] >= 0x80) {
        *out = std::to_string(p[0] & 0x7F);
        return 1;
    }
    if (p[0] >= 32) {
        const void* nul = memchr(p, 0, size_t(n));
        if (!nul) return 0;
        int32_t len = int32_t(static_cast<const uint8_t*>(nul) - p);
        int32_t skip = p[0] == 0x7F || p[0] == '"';
        out->assign(reinterpret_cast<const char*>(p + skip), size_t(len - skip));
        return len + 1;
    }
    uint32_t length = p[0];
    int32_t k = 1;
    if (p[0] == 31) {
        k += UintvarDecode(&length, p + 1, n - 1);
        if (k == 1) return 0;
    }
    if (length > uint32_t(n - k)) return 0;
    if (p[0] < 31 && length <= 4) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < length; i++)
            v = v << 8 | p[k + i];
        *out = std::to_string(v);
    }
    return k + int32_t(length);
}

} // namespace

void NagsRestartWalk(Nags* n) {
    n->ownList = 0;
    n->restart = 0;
    n->index = 0;
}

int32_t NagsChooseAddress(Nags* n) {
    for (;;) {
        const WdpAddress* entry = nullptr;
        if (!n->ownList && n->provisionedCount > 0) {
            if (n->index >= n->provisionedCount) {
                NagsForgetLearned(n, false);
                break;
            }
            entry = &n->provisioned[n->index++];
        } else {
            if (!n->ownList) {
                n->ownList = 1;
                n->index = 0;
            }
            if (n->index >= n->addressCount) break;
            entry = &n->addresses[n->index++];
        }
        if (!fits(n, *entry)) continue;
        bind_to(n, *entry);
        return 0;
    }
    if (n->needs & kNeedsSrvRqst) NagsFailAll(n, 18);
    n->needs = 0;
    NagsRestartWalk(n);
    return -1;
}

void NagsForgetLearned(Nags* n, bool choose) {
    NagsRestartWalk(n);
    bool dropped = n->provisionedCount > 0;
    n->provisionedCount = 0;
    if (WspProxy* p = proxy_of(n)) {
        if (p->learnedCount) WspProxyWriteAddresses(p, true, nullptr, 0);
    }
    if (dropped) {
        n->restored = 0;
        if (choose) NagsChooseAddress(n);
    }
}

NqMID* NagsConnectHeaders(Nags* n, bool shortForm, bool connectionless) {
    std::string b;
    if (!connectionless) {
        text(&b, "Encoding-version");
        text(&b, "1.3");
        if (!shortForm) {
            text(&b, "Encoding-version");
            text(&b, "10 1.3");
            bytes(&b, {0x80, 0x05, 0x94, 0x83, 0x02, 0x11, 0x0D, 0x80, 0x05, 0x94, 0x83, 0x02, 0x04,
                       0x54});
        }
        for (uint8_t t : {0x94, 0x95, 0xB3, 0xA3})
            accept_short(&b, t);
        accept_text(&b, "application/vnd.tessaly.mmc-wbxml");
        accept_text(&b, "application/octet-stream");
        accept_text(&b, "application/vnd.oma.drm.message");
        accept_short(&b, 0x83);
        accept_text(&b, "text/css");
        accept_text(&b, "image/bmp");
        for (uint8_t t : {0x9D, 0x9E, 0xA0, 0xA1})
            accept_short(&b, t);
        for (uint8_t t : {0xAE, 0xB0, 0xB2})
            accept_short(&b, t);
        accept_text(&b, "application/vnd.wap.connectivity-wbxml");
        accept_text(&b, "application/vnd.wap.xhtml+xml");
        b.append(reinterpret_cast<const char*>(kDevWspLongAccept), kWspLongAcceptLength);
        accept_short(&b, 0x82);
        accept_text(&b, "image/x-vd-wpng");
        for (int32_t i = 0; i < NqService::GetDevContentCount(); i++)
            if (const char* name = NqService::GetDevContentName(i))
                if (*name && strlen(name) < 200) accept_text(&b, name);
        if (shortForm) {
            accept_text(&b, "application/vnd.morvast.bearer-choice-wbxml");
        } else {
            for (uint8_t t : {0x02, 0x01, 0x03})
                bytes(&b, {0x80, 0x03, 0x02, 0x02, t});
            accept_text(&b, "application/vnd.syncml-xml-wbxml");
            accept_text(&b, "application/vnd.syncml+wbxml");
            accept_text(&b, "application/x-vd-device");
            b.push_back(char(kAccept));
            b.push_back(char(34 + 4));
            text(&b, "application/vnd.tessaly.mmc-wbxml");
            bytes(&b, {0x83, 0x02, 0x11, 0x0C});
            accept_text(&b, "application/vnd.tessaly.im");
            accept_text(&b, "application/octet-stream");
            bytes(&b, {0x10, 0x91, 0x81, 0x93, 0x81}); // page 16: ba-enable, redirect-enable
            text(&b, "x-vd-proxy-enable-trust");
            text(&b, "1");
        }
        b.push_back(0x01);
    }
    if (NqMID* encoded = RequestDefaultHeadersWsp()) {
        b.append(static_cast<const char*>(NqMidGetPtr(encoded)), size_t(NqMidGetSize(encoded)));
        NqMidUnref(encoded);
    }
    (void)n;
    return NqMidFromBytes(b.data(), int32_t(b.size()), 0);
}

int32_t NagsSessionConnect(Nags* n, bool shortForm) {
    if (n->slots[0].connectionless) {
        NagsRestartWalk(n);
        n->doing = 0;
        n->needs &= uint8_t(~(kNeedsConnect | kNeedsDeferred));
        NagsPostStep(n->self);
        return -1;
    }
    WspClient* wsp = session_of(n);
    bool resumable = wsp && WspCanResume(wsp);
    if (!resumable) n->sessionId = 0;
    if (!resumable && !(n->transportReady && n->secure)) {
        if (n->restart) n->restart = 0;
        else if (!n->ownList && n->provisionedCount) NagsForgetLearned(n, true);
        if (n->noSegmentation && n->si && n->si->wtp)
            WtpSetSegmentation(static_cast<WtpLayer*>(n->si->wtp), false);
        n->noSegmentation = 0;
    }
    if (!n->bound && NagsChooseAddress(n) < 0) return -1;
    if (n->secure && !n->transportReady) {
        NagsSecureConnectStart(n);
        return -1;
    }
    if (!wsp) return -1;
    if (resumable) {
        // The gateway keeps the session and its headers: a Resume carrying none keeps them.
        uint16_t r = WspResumeReq(wsp, nullptr, 0);
        n->transportReady = 0;
        return r == kWapSuccess ? 0 : -1;
    }
    NqMID* headers = NagsConnectHeaders(n, shortForm, false);
    int32_t length = NqMidGetSize(headers);
    auto* h = static_cast<uint8_t*>(NqMidLock(headers));
    DevCheckWSPSessionHeaders(h, &length);
    // The session's headers may use page 16 once the gateway accepts it as "x-vd-1".
    static const WspCapName kCodePages[] = {{16, "x-vd-1"}, {0, nullptr}};
    uint16_t r = WspConnectReq(wsp, kCodePages, nullptr, h, length);
    NqMidUnlock(headers);
    NqMidUnref(headers);
    n->transportReady = 0;
    return r == kWapSuccess ? 0 : -1;
}

int32_t NagsApplyReplyHeaders(Nags* n, const uint8_t* h, int32_t length, bool page16) {
    std::string home, domain, linger, version, bookmark, trust, encoding;
    int32_t notify = -1;
    uint8_t pageNow = 1;
    for (int32_t at = 0; at < length;) {
        const uint8_t* p = h + at;
        int32_t left = length - at;
        if (p[0] == 0x7F) {
            if (left < 2) break;
            pageNow = p[1];
            at += 2;
            continue;
        }
        if (p[0] >= 1 && p[0] <= 31) {
            pageNow = p[0];
            at += 1;
            continue;
        }
        std::string value;
        if (p[0] >= 0x80) {
            uint8_t field = p[0] & 0x7F;
            int32_t k = read_value(p + 1, left - 1, &value);
            if (!k) break;
            if (pageNow == 16) {
                switch (field) {
                case 0x05:
                    home = value;
                    break;
                case 0x04:
                    domain = value;
                    break;
                case 0x17:
                    linger = value;
                    break;
                case 0x0F:
                    version = value;
                    break;
                case 0x21:
                    bookmark = value;
                    break;
                case 0x03:
                    notify = p[1];
                    break;
                case 0x19:
                    trust = value;
                    break;
                default:
                    break;
                }
            } else if (pageNow == 1 && field == 0x43 && p[1] >= 0x81) {
                encoding.assign(1, char(p[1] & 0x7F));
            }
            at += 1 + k;
        } else if (p[0] >= 32) {
            std::string name;
            int32_t k = read_value(p, left, &name);
            if (!k) break;
            int32_t v = read_value(p + k, left - k, &value);
            if (!v) break;
            if (name == "x-vd-proxy-home-page") home = value;
            at += k + v;
        } else {
            break;
        }
    }
    auto normal = [](std::string url) {
        if (url.empty() || url.size() >= 1024) return std::string();
        std::vector<char> t(url.begin(), url.end());
        t.push_back(0);
        UrlNormalize(t.data());
        return std::string(t.data());
    };
    std::string boot;
    boot_entry(&boot, 128, normal(home));
    boot_entry(&boot, 129, domain);
    boot_entry(&boot, 33, normal(bookmark));
    boot_entry(&boot, 132, version);
    boot_entry(&boot, 130, linger);
    boot_entry(&boot, 131, trust);
    boot_entry(&boot, 134, encoding);
    boot.push_back('\0');
    if (WspProxy* p = proxy_of(n)) {
        if (boot.size() > 1) WspProxyWriteBoot(p, reinterpret_cast<const uint8_t*>(boot.data()),
                                               int32_t(boot.size()));
    }
    if (!linger.empty()) NagsStoreLinger(linger.data(), int32_t(linger.size()));
    if (notify == 0x80) n->needs &= uint8_t(~kNeedsPoll);
    if (notify == 0x81) n->needs |= kNeedsPoll;
    // The header form: page 16 is accepted only when the session negotiated it.
    if (page16) {
        if (!n->longForm && !n->page16Seen) {
            n->longForm = n->page16Seen = 1;
            if (WspClient* wsp = session_of(n)) WspDisconnectReq(wsp);
            return -1;
        }
        if (n->longForm) n->page16Seen = 1;
        return 0;
    }
    if (n->longForm) {
        n->longForm = n->page16Seen = 0;
        if (WspClient* wsp = session_of(n)) WspDisconnectReq(wsp);
        return -1;
    }
    return 0;
}

// The saved session: bearer index, access point, the address in use, the WSP session's record
// (state, negotiated values, id, the WTP layer's TID counter); the rest zero. A secure stack's
// WTLS state is not part of it: the item goes to the configuration store, which must never hold
// the keys in the clear, so a restored secure session resumes or renews its keys by handshake.
void NagsSaveSession(Nags* n) {
    WspProxy* p = proxy_of(n);
    if (!p || n->type != kNagsPull || !n->bound) return;
    uint8_t saved[kNagsSavedSessionSize] = {};
    saved[0] = uint8_t(n->bearerIndex);
    saved[2] = uint8_t(p->fBearer >> 8);
    memcpy(saved + 4, &n->inUse, sizeof n->inUse);
    if (WspClient* wsp = session_of(n)) WspSaveSession(wsp, saved + kNagsSavedRecordAt, nullptr);
    WspProxyWriteSession(p, saved, kNagsSavedSessionSize);
}

bool NagsRestoreSession(Nags* n) {
    WspProxy* p = proxy_of(n);
    uint8_t saved[kNagsSavedSessionSize];
    if (!p || !WspProxyReadSession(p, saved)) return false;
    WdpAddress a;
    memcpy(&a, saved + 4, sizeof a);
    // A bad item (an address that cannot be one, another bearer, a session record that cannot
    // be one) falls back to a full connect.
    if (a.addrLen == 0 || a.addrLen > MAX_WDP_ADDR_LEN || !fits(n, a)) return false;
    WspClient* wsp = session_of(n);
    if (wsp && !WspSessionRecordValid(saved + kNagsSavedRecordAt)) return false;
    bind_to(n, a); // binding configures the stack afresh: the session goes in after it
    if (wsp) WspRestoreSession(wsp, saved + kNagsSavedRecordAt, nullptr);
    n->restored = 1;
    n->sessionId = wsp ? WspGetSessionId(wsp) : 0;
    NagsRestartWalk(n);
    n->needs |= kNeedsDeferred;
    if (wsp && WspHasCodePage(wsp, 16)) n->longForm = n->page16Seen = 1;
    return true;
}

bool NagsRedirect(Nags* n, const uint8_t* pdu, int32_t length) {
    if (length < 2) return false;
    uint8_t flags = pdu[0];
    WdpAddress list[kNagsMaxAddresses];
    int32_t count = 0;
    for (int32_t at = 1; at < length;) {
        uint8_t head = pdu[at++];
        int32_t addrLength = head & 0x3F;
        int32_t need = (head & 0x80 ? 1 : 0) + (head & 0x40 ? 2 : 0) + addrLength;
        if (addrLength == 0 || addrLength > MAX_WDP_ADDR_LEN || need > length - at) return false;
        WdpAddress a = n->inUse;
        if (head & 0x80) a.bearerType = pdu[at++];
        if (head & 0x40) {
            a.port[0] = pdu[at];
            a.port[1] = pdu[at + 1];
            at += 2;
        }
        memset(a.address, 0, sizeof a.address);
        memcpy(a.address, pdu + at, size_t(addrLength));
        a.addrLen = uint8_t(addrLength);
        at += addrLength;
        if ((a.bearerType != 0 || a.addrLen == 4) && count < kNagsMaxAddresses) list[count++] = a;
    }
    if (count == 0) return false;
    WspProxy* p = proxy_of(n);
    if (flags & 0x80) {
        if (p) WspProxyWriteAddresses(p, false, list, count);
        memcpy(n->addresses, list, sizeof(WdpAddress) * size_t(count));
        n->addressCount = count;
        NagsForgetLearned(n, false);
    } else {
        NagsRestartWalk(n);
        if (p) WspProxyWriteAddresses(p, true, list, count);
        memcpy(n->provisioned, list, sizeof(WdpAddress) * size_t(count));
        n->provisionedCount = count;
    }
    if (!(flags & 0x40)) n->wtlsBehavior |= kWtlsKeyRefresh;
    n->doing = 0;
    NagsRestartWalk(n);
    n->longForm = n->page16Seen = 1;
    n->needs |= kNeedsConnect;
    n->restart = 1;
    NagsChooseAddress(n);
    NagsPostStep(n->self);
    return true;
}

void NagsAskAnonymousKeyExchange(NqMID* agent) {
    if (Nags* n = NagsOf(agent)) n->wtlsBehavior |= kWtlsBehaviorFallback;
}

int32_t NagsSecureConnectStart(Nags* n) {
    NagsEndDoing(n);
    if (n->secure) {
        n->needs |= kNeedsSecure;
        NagsForgetLearned(n, true);
        NagsPostStep(n->self);
        return 0;
    }
    n->wtlsBehavior &= uint8_t(~kWtlsBehaviorFallback);
    NagsFailAll(n, 31);
    return -1;
}

// The handshake on the stack's secure layer: the saved session resumed when there is one; its
// end comes back as primitives (14 ready, 16 an alert, 13 the session to keep).
int32_t NagsSecureConnect(Nags* n) {
    if (!n->bound && NagsChooseAddress(n) < 0) return -1;
    WtlsConn* conn = WtlsStackConn(n->si);
    if (!conn) {
        NagsWtlsFailure(n, 0);
        return -1;
    }
    WtlsSession resume;
    bool have = !(n->wtlsBehavior & kWtlsKeyRefresh) && WtlsSessionFromRecord(n->resume, &resume);
    static const uint8_t kIdentity[2] = {' ', ' '};
    uint8_t classes = (n->wtlsBehavior & kWtlsBehaviorFallback)
                          ? kWtlsClass1
                          : uint8_t(kWtlsClass1 | kWtlsClass2);
    int32_t r = WtlsHandshakeStart(conn, kIdentity, 2, have ? &resume : nullptr, nullptr, true,
                                   false, classes);
    if (r != kWtlsStarted) {
        NagsWtlsFailure(n, r < 256 ? r : 0);
        return -1;
    }
    return 0;
}

namespace {

void general_end(Nags* n, int32_t code) {
    n->wtlsBehavior &= uint8_t(~kWtlsBehaviorFallback); // an anonymous exchange was for one try
    NagsForgetLearned(n, true);
    if (n->type == kNagsPull && (n->needs & kNeedsSrvRqst)) NagsFailAll(n, code);
    n->needs = kNeedsDeferred;
    n->transportReady = 0;
}

} // namespace

void NagsWtlsFailure(Nags* n, int32_t alert) {
    switch (alert) {
    case 5:
    case 20:
    case 21:
        if (n->securityAttempts++ < 3) {
            if (n->doing == kNeedsSrvRqst) {
                for (int32_t i = 0; i < 2; i++)
                    if (n->slots[i].replyStarted) NagsFailSlot(n, i, alert == 5 ? 1 : 29);
                NagsEndDoing(n);
            }
            n->needs |= kNeedsConnect;
            n->transportReady = 0;
            n->doing = 0;
            NagsPostStep(n->self);
        } else {
            n->securityAttempts = 0;
            general_end(n, alert == 5 ? 1 : 29);
        }
        return;
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 48:
        // A certificate the agent cannot accept: the requests fail with its code and the user
        // may try again; the key exchange is never weakened behind the user's back.
        general_end(n, alert == 42 ? 28 : alert == 43 ? 29 : alert == 44 ? 30 : 31);
        return;
    case 52:
        general_end(n, 29);
        return;
    case 53:
        general_end(n, 30);
        return;
    case 54:
        general_end(n, 31);
        return;
    default:
        general_end(n, 28);
        return;
    }
}

void NagsKeyRecordKept(Nags* n, const uint8_t* session, int32_t length) {
    n->needs &= uint8_t(~kNeedsSecure);
    if (length < kNagsResumeSize) return;
    memcpy(n->resume, session, kNagsResumeSize);
    // The item: cipher, MAC, master secret, session id, key block; kept in memory only.
    uint8_t idLength = session[28] > 8 ? 8 : session[28];
    uint8_t item[kWspKeyMaxSize];
    item[0] = session[0];
    item[1] = session[4];
    memcpy(item + 2, session + 8, 20);
    memcpy(item + 22, session + 29, idLength);
    memcpy(item + 22 + idLength, session + 44, 12);
    if (WspProxy* p = proxy_of(n)) WspProxySetKey(p, item, 34 + idLength);
    memset(item, 0, sizeof item);
}

bool NagsStoreLinger(const char* t, int32_t length) {
    if (length <= 0 || length > 13) return false;
    int64_t v = 0;
    for (int32_t i = 0; i < length; i++) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    int32_t minimum = 30;
    char text[16];
    int32_t size = int32_t(sizeof text);
    if (NqConfigGetStringBuf("circuit:MinimumCircuitLinger", text, &size) && size > 0 &&
        size < int32_t(sizeof text)) {
        text[size] = 0;
        minimum = atoi(text);
    } else if (!NqConfigGetInt("circuit:MinimumCircuitLinger", &minimum)) {
        minimum = 30;
        NqConfigSetString("circuit:MinimumCircuitLinger", "30");
    }
    if (v < minimum) return false;
    std::string value(t, size_t(length));
    return NqConfigSetString("phone:bearer.csd.linger", value.c_str());
}

bool NagsPushSequenceAccepted(uint16_t stored, uint16_t number) {
    if (stored == 0) return true;
    if (stored == 0xFFFF) return number == 0 || number == 1;
    return number == uint16_t(stored + 1);
}
