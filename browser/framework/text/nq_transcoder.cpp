// The transcoder base: the factory, the entry points and the generic block conversions with
// their leftover bytes.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/text/nq_transcoder_classes.h"

namespace {

const NqCharTable* windows_table(int32_t mib) {
    static const NqCharTable* const tables[] = {&kNqCP1250Table, &kNqCP1251Table, &kNqCP1252Table,
                                                &kNqCP1253Table, &kNqCP1254Table, &kNqCP1255Table,
                                                &kNqCP1256Table, &kNqCP1257Table, &kNqCP1258Table};
    return tables[mib - kIANA_Windows_1250];
}

// Frees a transcoder when an exception passes.
class TranscoderGuard : public NqStackCleanup {
  public:
    explicit TranscoderGuard(NqTextTranscoder* t) : fT(t) {}
    ~TranscoderGuard() override { delete fT; }

  private:
    NqTextTranscoder* fT;
};

} // namespace

NqTextTranscoder* NqTextTranscoder::Create(int32_t mib, int32_t dir) {
    NQ_ASSERT(dir == kFromUTF8 || dir == kToUTF8);
    if (dir != kFromUTF8) dir = kToUTF8;
    switch (mib) {
    case kIANA_US_ASCII:
        return new NqASCIITranscoder(mib, dir);
    case kIANA_ISO_8859_2:
        return new NqISO8859Transcoder(mib, dir, &kNqLatin2Table);
    case kIANA_ISO_8859_3:
        return new NqISO8859Transcoder(mib, dir, &kNqLatin3Table);
    case kIANA_ISO_8859_7:
        return new NqISO8859Transcoder(mib, dir, &kNqGreekTable);
    case kIANA_ISO_8859_9:
        return new NqISO8859Transcoder(mib, dir, &kNqLatin5Table);
    case kIANA_GB_2312_80:
    case kIANA_GBK:
    case kIANA_GB18030:
    case kIANA_GB2312:
        return new NqGBTranscoder(mib, dir);
    case kIANA_UTF_8:
        return new NqUTF8Transcoder(mib, dir);
    case kIANA_UCS_2:
        return new NqUTF16Transcoder(mib, dir, dir == kToUTF8 ? kUnknownEndian : kBEndian);
    case kIANA_UTF_16BE:
        return new NqUTF16Transcoder(mib, dir, kBEndian);
    case kIANA_UTF_16LE:
        return new NqUTF16Transcoder(mib, dir, kLEndian);
    case kIANA_UTF_16:
        return new NqUTF16Transcoder(mib, dir, kUnknownEndian);
    case kIANA_UTF_32:
        return new NqUTF32Transcoder(mib, dir, kUnknownEndian);
    case kIANA_UTF_32BE:
        return new NqUTF32Transcoder(mib, dir, kBEndian);
    case kIANA_UTF_32LE:
        return new NqUTF32Transcoder(mib, dir, kLEndian);
    case kIANA_Big5:
    case kIANA_Big5_HKSCS:
        return new NqBig5Transcoder(mib, dir);
    default:
        break;
    }
    if (mib >= kIANA_Windows_1250 && mib <= kIANA_Windows_1258)
        return new NqCP125XTranscoder(mib, dir, windows_table(mib));
    return new NqISO8859Transcoder(mib, dir, &kNqLatin1Table);
}

int32_t NqTextTranscoder::ConvertToUTF8(int32_t mib, const void* source, int32_t size,
                                        char* output) {
    NqTextTranscoder* t = Create(mib, kToUTF8);
    TranscoderGuard guard(t);
    return t->convertToUTF8(static_cast<const uint8_t*>(source), size, output);
}

int32_t NqTextTranscoder::ConvertFromUTF8(int32_t mib, const char* source, int32_t size,
                                          void* output) {
    NqTextTranscoder* t = Create(mib, kFromUTF8);
    TranscoderGuard guard(t);
    return t->convertFromUTF8(source, size, static_cast<uint8_t*>(output));
}

int32_t NqTextTranscoder::toUnichar(const uint8_t*, int32_t, NqUnichar*) {
    NqAssertFailed("subclass needs to override toUnichar", __FILE__, __LINE__);
    return -1;
}

int32_t NqTextTranscoder::fromUnichar(NqUnichar, uint8_t*) {
    NqAssertFailed("subclass needs to override fromUnichar", __FILE__, __LINE__);
    return -1;
}

int32_t NqTextTranscoder::toUTF8(const void* source, int32_t size, char* output) {
    if (!NQ_CHECK_MSG(fDirection == kToUTF8, "transcode context was created for from-utf8"))
        return -1;
    if (size <= 0) return 0;
    if (!source) return maxUTF8Size(size + static_cast<int32_t>(fLeftOverCount));
    return convertToUTF8(static_cast<const uint8_t*>(source), size, output);
}

int32_t NqTextTranscoder::fromUTF8(const char* source, int32_t size, void* output) {
    if (!NQ_CHECK_MSG(fDirection == kFromUTF8, "transcode context was created for to-utf8"))
        return -1;
    if (size <= 0) return 0;
    if (!source) return maxIANASize(size + static_cast<int32_t>(fLeftOverCount));
    return convertFromUTF8(source, size, static_cast<uint8_t*>(output));
}

namespace {

// One decoding or encoding step of the generic conversions.
struct Step {
    virtual int32_t decode(const uint8_t* p, int32_t n, NqUnichar* cp) = 0;
    virtual int32_t emit(NqUnichar cp, uint8_t* out) = 0; // bytes, negative on an error
    bool asciiRuns = false; // bytes below 0x80 come out as they went in
};

int32_t run(Step& step, uint32_t* leftCount, uint8_t* left, const uint8_t* src, int32_t size,
            uint8_t* out) {
    int32_t total = 0;
    // Leftover bytes first, on a copy: only a conversion that writes keeps what it changes.
    uint8_t held[kMaxLeftOverLength];
    int32_t have = static_cast<int32_t>(*leftCount);
    nq_memcpy(held, left, static_cast<size_t>(have));
    while (have > 0) {
        uint8_t tmp[2 * kMaxLeftOverLength];
        int32_t take = kMaxLeftOverLength - have < size ? kMaxLeftOverLength - have : size;
        nq_memcpy(tmp, held, static_cast<size_t>(have));
        nq_memcpy(tmp + have, src, static_cast<size_t>(take));
        NqUnichar cp = 0;
        int32_t n = step.decode(tmp, have + take, &cp);
        if (n < 0) return -1;
        if (n == 0) {
            // Still incomplete: the new bytes join the leftover.
            if (!NQ_CHECK(take == size && have + take < kMaxLeftOverLength)) return -1;
            if (out) {
                nq_memcpy(left, tmp, static_cast<size_t>(have + take));
                *leftCount = static_cast<uint32_t>(have + take);
            }
            return total;
        }
        int32_t k = step.emit(cp, out ? out + total : nullptr);
        if (k < 0) return -1;
        total += k;
        if (n <= have) {
            // The character ended inside the leftover (a lead byte that turned out to stand
            // alone): the rest of the leftover is read again.
            nq_memmove(held, held + n, static_cast<size_t>(have - n));
            have -= n;
            continue;
        }
        src += n - have;
        size -= n - have;
        have = 0;
    }
    if (out) *leftCount = 0;
    while (size > 0) {
        if (step.asciiRuns && src[0] < 0x80) {
            int32_t k = 1;
            while (k < size && src[k] < 0x80)
                k++;
            if (out) nq_memcpy(out + total, src, static_cast<size_t>(k));
            total += k;
            src += k;
            size -= k;
            continue;
        }
        NqUnichar cp = 0;
        int32_t n = step.decode(src, size, &cp);
        if (n < 0) return -1;
        if (n == 0) break;
        src += n;
        size -= n;
        int32_t k = step.emit(cp, out ? out + total : nullptr);
        if (k < 0) return -1;
        total += k;
    }
    if (out && size > 0) {
        if (!NQ_CHECK(size < kMaxLeftOverLength)) return -1;
        nq_memcpy(left, src, static_cast<size_t>(size));
        *leftCount = static_cast<uint32_t>(size);
    }
    return total;
}

} // namespace

int32_t NqTextTranscoder::convertToUTF8(const uint8_t* source, int32_t size, char* output) {
    NQ_ASSERT_MSG(output == nullptr || source != nullptr, "utf8Dst == nil || ianaSrc != nil");
    if (!source || size <= 0) return 0;
    struct ToUTF8 : Step {
        NqTextTranscoder* t;
        int32_t decode(const uint8_t* p, int32_t n, NqUnichar* cp) override {
            return t->toUnichar(p, n, cp);
        }
        int32_t emit(NqUnichar cp, uint8_t* out) override {
            if (out) return NqUnicharToUTF8(cp, reinterpret_cast<char*>(out));
            return NqUnicharUTF8Length(cp);
        }
    } step;
    step.t = this;
    step.asciiRuns = asciiTransparent();
    return run(step, &fLeftOverCount, fLeftOver, source, size, reinterpret_cast<uint8_t*>(output));
}

int32_t NqTextTranscoder::convertFromUTF8(const char* source, int32_t size, uint8_t* output) {
    if (!source || size <= 0) return 0;
    struct FromUTF8 : Step {
        NqTextTranscoder* t;
        int32_t decode(const uint8_t* p, int32_t n, NqUnichar* cp) override {
            const char* s = reinterpret_cast<const char*>(p);
            return NqUTF8DecodeBounded(s, s + n, cp);
        }
        int32_t emit(NqUnichar cp, uint8_t* out) override { return t->fromUnichar(cp, out); }
    } step;
    step.t = this;
    return run(step, &fLeftOverCount, fLeftOver, reinterpret_cast<const uint8_t*>(source), size,
               output);
}
