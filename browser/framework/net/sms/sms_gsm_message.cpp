// The GSM message: header and body, fragments, segmentation into concatenated SMS-SUBMIT PDUs.
#include <cstdlib>
#include <cstring>
#include <new>

#include "browser/framework/net/sms/nq_sms_gsm.h"

uint8_t NqSMSGSMRuleFlags(uint8_t id);
uint32_t NqSMSNextCodePoint(const uint8_t* s, int32_t length, int32_t* i);

namespace {


constexpr uint8_t kRepeatFlags = 4 | 8;

int32_t code_points(const uint8_t* s, int32_t n) {
    int32_t count = 0;
    for (int32_t i = 0; i < n; count++) NqSMSNextCodePoint(s, n, &i);
    return count;
}

// How many bytes of UTF-8 text fit in room octets as 7-bit septets after a header of h octets.
int32_t fit7(const uint8_t* s, int32_t n, int32_t h, bool optimise, bool* unmappable) {
    int32_t consumed = 0, septets = 0;
    int32_t fill = h ? NqSMSGSMFillBits(h) : 0;
    bool ok = NqSMSGSMEncode7(reinterpret_cast<const char*>(s), n, nullptr, kSMSMaxOctets - h,
                              fill, &consumed, &septets, optimise);
    if (!ok && consumed < n) {
        // Full, or a character without a septet: measure that character alone.
        int32_t c2 = 0, s2 = 0;
        *unmappable = !NqSMSGSMEncode7(reinterpret_cast<const char*>(s) + consumed, n - consumed,
                                       nullptr, 4, 0, &c2, &s2, optimise) &&
                      c2 == 0;
    }
    return consumed;
}

// Whole UTF-8 characters of s that take at most room octets as UCS2.
int32_t fit_ucs2(const uint8_t* s, int32_t n, int32_t room) {
    int32_t i = 0, used = 0;
    while (i < n && used + 2 <= room) {
        NqSMSNextCodePoint(s, n, &i);
        used += 2;
    }
    return i;
}

} // namespace

void NqSMSGSMRaiseCounter(uint16_t atLeast);

void NqSMSGSM::RaiseReference(uint16_t atLeast) {
    NqSMSGSMRaiseCounter(atLeast);
}

NqSMSGSM::NqSMSGSM(int32_t bodyKind, bool report) : fBodyKind(bodyKind), fReport(report) {
    memset(&fMeta, 0, sizeof fMeta);
    NqSMSGSMMetaDataInit(&fMeta);
    if (bodyKind == kSMSBodyBinary) fMeta.coding = CS_8BIT;
}

NqSMSGSM::~NqSMSGSM() {
    free(fUDH);
    free(fBody);
    free(fFrags);
}

bool NqSMSGSM::appendBytes(uint8_t** array, int32_t* size, int32_t* room, const uint8_t* bytes,
                      int32_t n) {
    if (n <= 0) return true;
    if (*size + n > *room) {
        int32_t grown = (*size + n) * 2;
        auto* p = static_cast<uint8_t*>(realloc(*array, size_t(grown)));
        if (!p) return false;
        *array = p;
        *room = grown;
    }
    memcpy(*array + *size, bytes, size_t(n));
    *size += n;
    return true;
}

void NqSMSGSM::dropAll() {
    fUDHSize = fBodySize = fCount = 0;
}

int32_t NqSMSGSM::maxBodyLength() const {
    switch (fMeta.coding) {
    case CS_8BIT: return 140;
    case CS_UCS2: return 70;
    case CS_UNDEFINED: return 0;
    default: return 160;
    }
}

bool NqSMSGSM::isComplete() const {
    if (fCount == 0 || fCount != (fAnnounced ? fAnnounced : 1)) return false;
    for (int32_t i = 0; i < fCount; i++)
        if (!fFrags[i].headerLength && !fFrags[i].bodyLength) return false;
    return true;
}

bool NqSMSGSM::setHeader(const uint8_t* bytes, int32_t length) {
    if (fPrepared || length < 0 || length > kSMSMaxOctets - 1) return false;
    if (!NqSMSGSMValidateHeader(bytes, length, true)) return false;
    if (fCount) dropAll();
    fUDHSize = 0;
    return appendBytes(&fUDH, &fUDHSize, &fUDHRoom, bytes, length);
}

bool NqSMSGSM::setBody(const uint8_t* bytes, int32_t length) {
    if (fPrepared || length < 0 || length > 0xFFFF * 2) return false;
    if (fCount) dropAll();
    fBodySize = 0;
    if (!appendBytes(&fBody, &fBodySize, &fBodyRoom, bytes, length)) return false;
    if (fBodyKind != kSMSBodyText) {
        if (fMeta.coding == CS_DEFAULT) fMeta.coding = CS_8BIT;
        return true;
    }
    if (fMeta.coding == CS_DEFAULT &&
        !NqSMSGSMEncode7(reinterpret_cast<const char*>(bytes), length, nullptr, 0x7FFFFFFF, 0,
                         nullptr, nullptr, fMeta.optimise))
        fMeta.coding = CS_UCS2; // a character the 7-bit alphabet lacks
    return true;
}

bool NqSMSGSM::validateFragment(const uint8_t* header, int32_t hl, const uint8_t* body,
                                int32_t bl) {
    int32_t h = hl ? hl + 1 : 0;
    if (h > kSMSMaxOctets) return false;
    if (fMeta.coding == CS_DEFAULT && fBodyKind == kSMSBodyText) {
        bool unmappable = false;
        if (fit7(body, bl, h, fMeta.optimise, &unmappable) < bl) {
            if (!unmappable) return false;
            fMeta.coding = CS_UCS2;
        }
    }
    if (fMeta.coding == CS_UCS2 && h + 2 * code_points(body, bl) > kSMSMaxOctets) return false;
    if (fMeta.coding == CS_8BIT && h + bl > kSMSMaxOctets) return false;
    if (!NqSMSGSMValidateHeader(header, hl, true)) return false;
    if (!fCount) return true;
    // Elements that every segment repeats must match the first fragment's.
    const NqSMSFragment& first = fFrags[0];
    const uint8_t* fh = fUDH + first.headerStart;
    for (int32_t i = 0; i + 2 <= first.headerLength; i += 2 + fh[i + 1]) {
        uint8_t flags = NqSMSGSMRuleFlags(fh[i]);
        if (!(flags & kRepeatFlags)) continue;
        const uint8_t* mine = NqSMSGSMFindIE(fh[i], header, hl);
        if (!mine) return false;
        if ((flags & 4) && (mine[1] != fh[i + 1] || memcmp(mine + 2, fh + i + 2, fh[i + 1])))
            return false;
    }
    return true;
}

bool NqSMSGSM::checkFragment(const NqSMSFragment& r) {
    if (fPrepared) return false;
    if (fCount >= MaxFragmentsPerMessage() - 1) return false;
    if (!validateFragment(fUDH + r.headerStart, r.headerLength, fBody + r.bodyStart, r.bodyLength))
        return false;
    if (fCount == fFragRoom) {
        int32_t grown = fFragRoom ? fFragRoom * 2 : 4;
        auto* p = static_cast<NqSMSFragment*>(realloc(fFrags, sizeof(NqSMSFragment) * size_t(grown)));
        if (!p) return false;
        fFrags = p;
        fFragRoom = grown;
    }
    fFrags[fCount++] = r;
    return true;
}

bool NqSMSGSM::addFragment(const uint8_t* header, int32_t hl, const uint8_t* body, int32_t bl) {
    if (fPrepared || hl < 0 || bl < 0 || hl > 0xFFFF || bl > 0xFFFF) return false;
    if (!hl && !bl) return true;
    if (!fCount && (fUDHSize || fBodySize) && !segment()) return false;
    int32_t udh = fUDHSize, bod = fBodySize;
    if (!appendBytes(&fUDH, &fUDHSize, &fUDHRoom, header, hl) ||
        !appendBytes(&fBody, &fBodySize, &fBodyRoom, body, bl)) {
        fUDHSize = udh, fBodySize = bod;
        return false;
    }
    NqSMSFragment r = {uint16_t(udh), uint16_t(hl), uint16_t(bod), uint16_t(bl)};
    if (udh > 0xFFFF || bod > 0xFFFF || !checkFragment(r)) {
        fUDHSize = udh, fBodySize = bod;
        return false;
    }
    return true;
}

bool NqSMSGSM::setFragment(int32_t index, const uint8_t* header, int32_t hl, const uint8_t* body,
                           int32_t bl) {
    if (index < 0 || index >= GetMaxFragments() || hl < 0 || bl < 0) return false;
    if (index >= fFragRoom) {
        int32_t grown = index + 1 > fFragRoom * 2 ? index + 1 : fFragRoom * 2;
        auto* p = static_cast<NqSMSFragment*>(realloc(fFrags, sizeof(NqSMSFragment) * size_t(grown)));
        if (!p) return false;
        fFrags = p;
        fFragRoom = grown;
    }
    while (fCount <= index) fFrags[fCount++] = NqSMSFragment{0, 0, 0, 0};
    int32_t udh = fUDHSize, bod = fBodySize;
    if (udh + hl > 0xFFFF || bod + bl > 0xFFFF ||
        !appendBytes(&fUDH, &fUDHSize, &fUDHRoom, header, hl) ||
        !appendBytes(&fBody, &fBodySize, &fBodyRoom, body, bl)) {
        fUDHSize = udh, fBodySize = bod;
        return false;
    }
    fFrags[index] = NqSMSFragment{uint16_t(udh), uint16_t(hl), uint16_t(bod), uint16_t(bl)};
    return true;
}

int32_t NqSMSGSM::prepareOnce() {
    if (!fPrepared) {
        bool ok = fCount || segment();
        fPrepared = true;
        if (!ok) dropAll();
    }
    return fCount;
}

bool NqSMSGSM::segment() {
    if (!fUDHSize && !fBodySize) return false;
    int32_t callerHeader = fUDHSize, bodySize = fBodySize;
    // The elements every segment after the first repeats.
    int32_t repeatStart = fUDHSize;
    for (int32_t i = 0; i + 2 <= callerHeader; i += 2 + fUDH[i + 1])
        if (NqSMSGSMRuleFlags(fUDH[i]) & kRepeatFlags) {
            uint8_t copy[kSMSMaxOctets];
            int32_t n = 2 + fUDH[i + 1];
            memcpy(copy, fUDH + i, size_t(n));
            if (!appendBytes(&fUDH, &fUDHSize, &fUDHRoom, copy, n)) return false;
        }
    int32_t repeatLength = fUDHSize - repeatStart;
    int32_t overhead = NqSMSGSMFindIE(20, fUDH, callerHeader) ? 6 : 5;
    const uint8_t* body = fBody;
    bool text7 = fBodyKind == kSMSBodyText && fMeta.coding == CS_DEFAULT;
    if (fBodyKind == kSMSBodyText && fMeta.coding == CS_DEFAULT) {
        bool unmappable = false;
        int32_t h = callerHeader ? callerHeader + 1 : 0;
        if (fit7(body, bodySize, h, fMeta.optimise, &unmappable) < bodySize && unmappable) {
            fMeta.coding = CS_UCS2;
            text7 = false;
        }
    }
    // One segment when the whole body fits beside the whole header.
    {
        int32_t h = callerHeader ? callerHeader + 1 : 0;
        bool fits;
        if (text7) {
            bool unmappable = false;
            fits = fit7(body, bodySize, h, fMeta.optimise, &unmappable) == bodySize;
        } else if (fMeta.coding == CS_UCS2) {
            fits = fit_ucs2(body, bodySize, kSMSMaxOctets - h) == bodySize;
        } else {
            fits = h + bodySize <= kSMSMaxOctets;
        }
        if (fits) {
            fAnnounced = 0;
            NqSMSFragment r = {0, uint16_t(callerHeader), 0, uint16_t(bodySize)};
            if (checkFragment(r)) return true;
            fCount = 0;
            fUDHSize = callerHeader;
            return false;
        }
    }
    int32_t at = 0;
    for (bool first = true; at < bodySize || first; first = false) {
        int32_t hs = first ? 0 : repeatStart;
        int32_t hl = first ? callerHeader : repeatLength;
        int32_t h = hl + overhead + 1;
        int32_t take;
        if (text7) {
            bool unmappable = false;
            take = fit7(body + at, bodySize - at, h, fMeta.optimise, &unmappable);
        } else if (fMeta.coding == CS_UCS2) {
            take = fit_ucs2(body + at, bodySize - at, kSMSMaxOctets - ((h + 1) & ~1));
        } else {
            take = bodySize - at < kSMSMaxOctets - h ? bodySize - at : kSMSMaxOctets - h;
        }
        if (take <= 0 && at < bodySize) break;
        NqSMSFragment r = {uint16_t(hs), uint16_t(hl), uint16_t(at), uint16_t(take)};
        // The fragment check sees the header without the layer's concatenation element.
        if (fCount >= MaxFragmentsPerMessage() - 1 || !checkFragment(r)) {
            fCount = 0;
            fUDHSize = callerHeader;
            return false;
        }
        at += take;
    }
    if (at < bodySize || fCount > GetMaxFragments()) {
        fCount = 0;
        fUDHSize = callerHeader;
        return false;
    }
    fAnnounced = uint8_t(fCount);
    return true;
}
