// The server certificates of a cache entry as bytes: a chain of the certificate store written
// out field by field (the records hold pointers, which must never reach the cache file), and
// read back into a chain shared through the store.
#include <cstring>

#include "browser/engine/framework/cache/cache_policy.h"
#include "browser/engine/framework/netinet/certstor.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr uint16_t kNoText = 0xFFFF;

NqMID** text_slot(CertInfo* info, int32_t field) {
    NqMID** const slots[kCertInfoTexts] = {&info->serial,    &info->algorithm, &info->issuer,
                                           &info->validFrom, &info->validTo,   &info->subject,
                                           &info->publicKey};
    return slots[field];
}

CertInfo* info_of(NqMID* record) {
    return static_cast<CertInfo*>(NqMidGetPtr(record));
}

// The encoded size of a chain, 0 when it cannot be encoded (too long a chain or text).
int32_t encoded_size(NqMID* chain) {
    int32_t size = 1, records = 0;
    for (NqMID* r = chain; r; r = info_of(r)->next) {
        if (++records > kCacheCertsMaxChain) return 0;
        size += 1;
        for (int32_t f = 0; f < kCertInfoTexts; f++) {
            NqMID* t = *text_slot(info_of(r), f);
            if (!t) {
                size += 2;
                continue;
            }
            size_t n = strlen(static_cast<const char*>(NqMidGetPtr(t)));
            if (n >= kNoText) return 0;
            size += 2 + int32_t(n);
        }
    }
    return records ? size : 0;
}

// Reads (and, with build set, makes) the chain of the bytes: false when they are not exactly
// one encoded chain. A chain made is not in the store; *out is null on failure.
bool parse(const uint8_t* p, int32_t length, bool build, NqMID** out) {
    if (out) *out = nullptr;
    if (!p || length < 1 || p[0] == 0 || p[0] > kCacheCertsMaxChain) return false;
    int32_t records = p[0], at = 1;
    NqMID *first = nullptr, *last = nullptr;
    bool ok = true;
    for (int32_t i = 0; ok && i < records; i++) {
        if (at >= length) {
            ok = false;
            break;
        }
        NqMID* record = nullptr;
        if (build) {
            record = NqMidNew(int32_t(sizeof(CertInfo)));
            if (!record) {
                ok = false;
                break;
            }
            memset(info_of(record), 0, sizeof(CertInfo));
            info_of(record)->version = p[at];
            if (last)
                info_of(last)->next = record;
            else
                first = record;
            last = record;
        }
        at++;
        for (int32_t f = 0; ok && f < kCertInfoTexts; f++) {
            if (length - at < 2) {
                ok = false;
                break;
            }
            uint16_t n = uint16_t(p[at] | p[at + 1] << 8);
            at += 2;
            if (n == kNoText) continue;
            if (n > length - at || memchr(p + at, 0, n)) {
                ok = false;
                break;
            }
            if (build) {
                NqMID* t = NqMidNew(n + 1);
                if (!t) {
                    ok = false;
                    break;
                }
                char* s = static_cast<char*>(NqMidGetPtr(t));
                memcpy(s, p + at, n);
                s[n] = 0;
                *text_slot(info_of(record), f) = t;
            }
            at += n;
        }
    }
    if (ok && at != length) ok = false;
    if (!ok) {
        CertInfoListFree(first);
        return false;
    }
    if (out) *out = first;
    return true;
}

} // namespace

NqMID* CacheCertsEncode(NqMID* chain) {
    int32_t size = chain ? encoded_size(chain) : 0;
    NqMID* out = size ? NqMidNew(size) : nullptr;
    if (!out) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(NqMidGetPtr(out));
    int32_t at = 1, records = 0;
    for (NqMID* r = chain; r; r = info_of(r)->next) {
        records++;
        p[at++] = info_of(r)->version;
        for (int32_t f = 0; f < kCertInfoTexts; f++) {
            NqMID* t = *text_slot(info_of(r), f);
            uint16_t n = t ? uint16_t(strlen(static_cast<const char*>(NqMidGetPtr(t)))) : kNoText;
            p[at++] = uint8_t(n);
            p[at++] = uint8_t(n >> 8);
            if (t) {
                memcpy(p + at, NqMidGetPtr(t), n);
                at += n;
            }
        }
    }
    p[0] = uint8_t(records);
    return out;
}

NqMID* CacheCertsDecode(const uint8_t* bytes, int32_t length) {
    NqMID* chain = nullptr;
    return parse(bytes, length, true, &chain) ? chain : nullptr;
}

bool CacheCertsValid(const uint8_t* bytes, int32_t length) {
    return parse(bytes, length, false, nullptr);
}
