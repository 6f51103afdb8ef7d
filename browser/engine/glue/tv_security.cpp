// The certificates of the page shown (TVGetSecurityInfo): the stored server certificate of a
// secure WAP gateway, or the chains of the page's TLS connections as certificate entries.
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/services/browser_services.h"
#include "browser/engine/browser/tasks/tasks.h"
#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netwap/wsp_proxy.h"
#include "browser/engine/glue/tv_app.h"
#include "browser/engine/glue/tv_glue.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr int32_t kWtlsCertMax = 2048;
constexpr int32_t kChainDepthMax = 16;

NqMID* copy_text(NqMID* text) {
    // Held while its copy is allocated: the allocation may move it.
    const char* p = text ? static_cast<const char*>(NqMidLock(text)) : "";
    if (!p) p = "";
    int32_t size = text ? NqMidGetSize(text) : 0, n = 0;
    while (n < size && p[n])
        n++;
    NqMID* out = GlueMemNewFromBytes(nullptr, n + 1);
    auto* q = static_cast<char*>(GlueMemLock(out));
    for (int32_t i = 0; i < n; i++)
        q[i] = p[i];
    q[n] = 0;
    GlueMemUnlock(out);
    if (text) NqMidUnlock(text);
    return out;
}

int32_t two(const char* p) {
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9' ? (p[0] - '0') * 10 + p[1] - '0'
                                                                    : -1;
}

// Days since 1970-01-01 of a civil date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The store's "MM/DD/YY HH:MM:SS" in the phone's date format; the text as it is when it does
// not read as such a date.
NqMID* date_of(NqMID* text) {
    const char* p = text ? static_cast<const char*>(NqMidGetPtr(text)) : nullptr;
    if (p && NqMidGetSize(text) >= 17 && p[2] == '/' && p[5] == '/' && p[8] == ' ' &&
        p[11] == ':' && p[14] == ':') {
        int32_t mo = two(p), d = two(p + 3), y = two(p + 6), h = two(p + 9), mi = two(p + 12),
                s = two(p + 15);
        if (mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && y >= 0 && h >= 0 && h < 24 && mi >= 0 &&
            mi < 60 && s >= 0 && s < 61) {
            int64_t year = y < 50 ? 2000 + y : 1900 + y;
            int64_t t = days_from_civil(year, mo, d) * 86400 + h * 3600 + mi * 60 + s;
            if (t >= 0 && t <= 0xFFFFFFFFll) return TVFormatDate(uint32_t(t));
        }
    }
    return copy_text(text);
}

TVCertListEntry* entry_of(const CertInfo* info) {
    auto* e = static_cast<TVCertListEntry*>(NqMallocEx(int32_t(sizeof(TVCertListEntry)), 3));
    if (!e) return nullptr;
    *e = TVCertListEntry{};
    e->version = info->version;
    e->serial = copy_text(info->serial);
    e->signatureAlg = copy_text(info->algorithm);
    e->issuer = copy_text(info->issuer);
    e->notBefore = date_of(info->validFrom);
    e->notAfter = date_of(info->validTo);
    e->subject = copy_text(info->subject);
    e->publicKey = copy_text(info->publicKey);
    return e;
}

TVCertBlock* new_block(int32_t kind) {
    auto* b = static_cast<TVCertBlock*>(NqMallocEx(int32_t(sizeof(TVCertBlock)), 3));
    if (b) *b = TVCertBlock{kind, 0, nullptr, nullptr};
    return b;
}

TVCertBlock* wtls_block(NqNetProxyInstance* proxy) {
    uint8_t buffer[kWtlsCertMax];
    int32_t length = sizeof buffer;
    if (!WspProxyGetCert(proxy, buffer, &length) || length <= 0) return nullptr;
    return TVCertBlockForWtls(buffer, length);
}

} // namespace

TVCertBlock* TVCertBlockForChains(NqMID* list) {
    if (!list) return nullptr;
    TVCertBlock* b = new_block(2);
    TVCertListEntry** tail = b ? &b->first : nullptr;
    int32_t chains = NqMidGetSize(list) / 4;
    const auto* words = static_cast<const uint32_t*>(NqMidLock(list));
    for (int32_t i = 0; b && i < chains; i++) {
        bool seen = false;
        for (int32_t j = 0; j < i; j++)
            seen = seen || words[j] == words[i];
        NqMID* record = seen ? nullptr : word_ptr<NqMID>(words[i]);
        for (int32_t depth = 0; record && depth < kChainDepthMax; depth++) {
            // Held while its texts are copied into the entry.
            const auto* info = static_cast<const CertInfo*>(NqMidLock(record));
            TVCertListEntry* e = info ? entry_of(info) : nullptr;
            NqMID* next = info ? info->next : nullptr;
            NqMidUnlock(record);
            if (!e) break;
            *tail = e;
            tail = &e->next;
            b->count++;
            record = next;
        }
    }
    NqMidUnlock(list);
    if (b && b->count == 0) {
        TVFreeCertList(b);
        return nullptr;
    }
    return b;
}

TVCertBlock* TVShownPageSecurity() {
    if (!TVCurrentBrowserApp()) return nullptr;
    NqMID* ctx = NavContextCurrent();
    NqNetProxyInstance* proxy = BrowserSelectProxy(ctx, ctx ? NavContextGetUrl(ctx) : nullptr);
    if (!proxy) return nullptr;
    int32_t protocol =
        proxy->fMethods && proxy->fMethods->GetProtocol ? proxy->fMethods->GetProtocol(proxy) : 0;
    TVCertBlock* block = nullptr;
    if (protocol == 1)
        block = wtls_block(proxy);
    else if (protocol == 2) {
        NqMID* list = BrowserRequestSecurityList();
        block = TVCertBlockForChains(list);
        if (list) GlueMemRelease(list);
    } else
        NqAssertFailed("unknown protocol", __FILE__, __LINE__);
    ProxyRelease(proxy);
    return block;
}
