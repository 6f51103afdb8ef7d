// ASCII, UTF-8, UTF-16 and UTF-32 transcoders.
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/text/nq_transcoder_classes.h"

const NqCharTable kNqLatin1Table = {nullptr, nullptr, 255, 0};

int32_t NqASCIITranscoder::toUnichar(const uint8_t* bytes, int32_t length, NqUnichar* out) {
    if (length <= 0) return 0;
    *out = bytes[0];
    return 1;
}

int32_t NqASCIITranscoder::convertFromUTF8(const char* source, int32_t size, uint8_t* output) {
    int32_t kept = 0;
    for (int32_t i = 0; i < size; i++) {
        uint8_t b = static_cast<uint8_t>(source[i]);
        if (b >= 0x80) continue;
        if (output) output[kept] = b;
        kept++;
    }
    return kept;
}

// UTF-8 --------------------------------------------------------------------------------------

namespace {

enum Scan { kValid, kMalformed, kIncomplete };

// Classifies the sequence at p: a valid sequence, a malformed one (len = bytes up to the byte
// that broke it), or one cut by the end. Overlong forms, surrogates, values above U+10FFFF and
// the bytes C0, C1 and F5-FF are malformed.
Scan scan(const uint8_t* p, int32_t n, int32_t* len) {
    uint8_t b0 = p[0];
    int32_t need;
    if (b0 < 0x80)
        need = 1;
    else if (b0 >= 0xC2 && b0 <= 0xDF)
        need = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        need = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        need = 4;
    else {
        *len = 1;
        return kMalformed;
    }
    for (int32_t i = 1; i < need; i++) {
        if (i >= n) return kIncomplete;
        uint8_t lo = 0x80, hi = 0xBF;
        if (i == 1) {
            if (b0 == 0xE0)
                lo = 0xA0;
            else if (b0 == 0xED)
                hi = 0x9F;
            else if (b0 == 0xF0)
                lo = 0x90;
            else if (b0 == 0xF4)
                hi = 0x8F;
        }
        if (p[i] < lo || p[i] > hi) {
            *len = i;
            return kMalformed;
        }
    }
    *len = need;
    return kValid;
}

inline bool is_continuation(uint8_t b) {
    return (b & 0xC0) == 0x80;
}

} // namespace

void NqUTF8Transcoder::reset() {
    NqTextTranscoder::reset();
    fPendingCount = 0;
    fSkipping = false;
}

int32_t NqUTF8Transcoder::convertFromUTF8(const char* source, int32_t size, uint8_t* output) {
    if (output && size > 0) nq_memcpy(output, source, static_cast<size_t>(size));
    return size > 0 ? size : 0;
}

int32_t NqUTF8Transcoder::convertToUTF8(const uint8_t* src, int32_t size, char* output) {
    uint8_t* out = reinterpret_cast<uint8_t*>(output);
    int32_t total = 0;
    auto put = [&](const uint8_t* bytes, int32_t n) {
        if (out) nq_memcpy(out + total, bytes, static_cast<size_t>(n));
        total += n;
    };
    int32_t pos = 0;
    bool skipping = fSkipping; // continuation bytes after a malformed sequence go with it
    if (fPendingCount) {
        uint8_t tmp[8];
        int32_t have = fPendingCount;
        int32_t take = 4 - have < size ? 4 - have : size;
        nq_memcpy(tmp, fPending, static_cast<size_t>(have));
        nq_memcpy(tmp + have, src, static_cast<size_t>(take));
        int32_t len = 0;
        Scan s = scan(tmp, have + take, &len);
        if (s == kIncomplete) {
            if (out) {
                nq_memcpy(fPending + have, src, static_cast<size_t>(take));
                fPendingCount = have + take;
            }
            return 0;
        }
        if (s == kValid)
            put(tmp, len);
        else {
            put(fReplacement, fReplacementLength);
            skipping = true;
        }
        pos = len - have; // the pending bytes are a valid prefix, so len >= have
        if (pos < 0) pos = 0;
        if (out) fPendingCount = 0;
    }
    // Valid sequences are copied as whole runs; ASCII is passed over eight bytes at a time.
    int32_t run = pos;
    auto flush = [&] {
        if (pos > run) put(src + run, pos - run);
    };
    while (pos < size) {
        if (skipping && is_continuation(src[pos])) {
            pos++;
            run = pos;
            continue;
        }
        skipping = false;
        while (size - pos >= 8) {
            uint64_t word;
            nq_memcpy(&word, src + pos, sizeof word);
            if (word & 0x8080808080808080ull) break;
            pos += 8;
        }
        if (pos >= size) break;
        int32_t len = 0;
        Scan s = scan(src + pos, size - pos, &len);
        if (s == kValid) {
            pos += len;
            continue;
        }
        flush();
        if (s == kIncomplete) {
            if (out) {
                fPendingCount = size - pos;
                nq_memcpy(fPending, src + pos, static_cast<size_t>(fPendingCount));
            }
            run = pos = size;
            break;
        }
        put(fReplacement, fReplacementLength);
        skipping = true;
        pos += len;
        run = pos;
    }
    flush();
    if (out) fSkipping = skipping && pos >= size;
    return total;
}

// UTF-16 -------------------------------------------------------------------------------------

namespace {

uint16_t unit(const uint8_t* p, int32_t state) {
    return state == kBEndian ? static_cast<uint16_t>(p[0] << 8 | p[1])
                             : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

} // namespace

int32_t NqUTF16Transcoder::toUnichar(const uint8_t* p, int32_t n, NqUnichar* out) {
    if (n < 2) return 0;
    int32_t mark = 0;
    if (fState == kUnknownEndian) {
        if (p[0] == 0xFE && p[1] == 0xFF)
            fState = kBEndian, mark = 2;
        else if (p[0] == 0xFF && p[1] == 0xFE)
            fState = kLEndian, mark = 2;
        else
            fState = kBEndian;
        if (mark && n < 4) {
            fState = kUnknownEndian;
            return 0;
        }
    }
    if (fState != kBEndian && fState != kLEndian) return -1;
    p += mark;
    n -= mark;
    uint16_t u = unit(p, fState);
    int32_t kind = NqUTF16SurrogateKind(u);
    if (kind == 1) {
        if (n < 4) {
            if (mark) fState = kUnknownEndian;
            return 0;
        }
        uint16_t low = unit(p + 2, fState);
        if (NqUTF16SurrogateKind(low) != 2)
            *out = kNqReplacementChar;
        else
            *out = 0x10000 + ((u & 0x3FF) << 10 | (low & 0x3FF));
        return 4 + mark;
    }
    *out = kind == 2 ? NqUnichar(kNqReplacementChar) : NqUnichar(u);
    return 2 + mark;
}

int32_t NqUTF16Transcoder::fromUnichar(NqUnichar cp, uint8_t* out) {
    if (cp < 0 || cp > kNqLastCodepoint) return -1;
    uint16_t units[2];
    int32_t n = NqUnicharToUTF16(cp, units);
    if (out)
        for (int32_t i = 0; i < n; i++) {
            uint8_t hi = static_cast<uint8_t>(units[i] >> 8), lo = static_cast<uint8_t>(units[i]);
            out[2 * i] = fState == kBEndian ? hi : lo;
            out[2 * i + 1] = fState == kBEndian ? lo : hi;
        }
    return 2 * n;
}

int32_t NqUTF16Transcoder::convertToUTF8(const uint8_t* source, int32_t size, char* output) {
    int32_t saved = fState;
    int32_t n = NqTextTranscoder::convertToUTF8(source, size, output);
    if (!output && saved == kUnknownEndian) fState = kUnknownEndian;
    return n;
}

int32_t NqUTF16Transcoder::convertFromUTF8(const char* source, int32_t size, uint8_t* output) {
    if (fState != kUnknownEndian) return NqTextTranscoder::convertFromUTF8(source, size, output);
    if (!source || size <= 0) return 0; // no text, no mark
    if (output) output[0] = 0xFF, output[1] = 0xFE;
    fState = kLEndian;
    int32_t n = NqTextTranscoder::convertFromUTF8(source, size, output ? output + 2 : nullptr);
    if (!output) fState = kUnknownEndian;
    return n < 0 ? n : n + 2;
}

// UTF-32 -------------------------------------------------------------------------------------

int32_t NqUTF32Transcoder::toUnichar(const uint8_t* p, int32_t n, NqUnichar* out) {
    if (n < 4) return 0;
    int32_t mark = 0;
    if (fState == kUnknownEndian) {
        if (n < 8) return 0;
        if (p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF)
            fState = kBEndian;
        else if (p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
            fState = kLEndian;
        else {
            NqAssertFailed("need BOM32", __FILE__, __LINE__);
            return -1;
        }
        mark = 4;
        p += 4;
    }
    uint32_t v;
    if (fState == kBEndian)
        v = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    else {
        NQ_ASSERT(kLEndian == fState);
        v = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    // Values outside Unicode become the replacement character.
    *out = v > static_cast<uint32_t>(kNqLastCodepoint) ? NqUnichar(kNqReplacementChar)
                                                       : static_cast<NqUnichar>(v);
    return 4 + mark;
}

int32_t NqUTF32Transcoder::fromUnichar(NqUnichar cp, uint8_t* out) {
    if (!out) return 4;
    uint32_t v = static_cast<uint32_t>(cp);
    for (int32_t i = 0; i < 4; i++) {
        uint8_t b = static_cast<uint8_t>(v >> (8 * i));
        out[fState == kBEndian ? 3 - i : i] = b;
    }
    return 4;
}

int32_t NqUTF32Transcoder::convertToUTF8(const uint8_t* source, int32_t size, char* output) {
    int32_t saved = fState;
    int32_t n = NqTextTranscoder::convertToUTF8(source, size, output);
    if (!output && saved == kUnknownEndian) fState = kUnknownEndian;
    return n;
}

int32_t NqUTF32Transcoder::convertFromUTF8(const char* source, int32_t size, uint8_t* output) {
    if (fState != kUnknownEndian) return NqTextTranscoder::convertFromUTF8(source, size, output);
    if (!source || size <= 0) return 0; // no text, no mark
    if (output) output[0] = 0xFF, output[1] = 0xFE, output[2] = 0, output[3] = 0;
    fState = kLEndian;
    int32_t n = NqTextTranscoder::convertFromUTF8(source, size, output ? output + 4 : nullptr);
    if (!output) fState = kUnknownEndian;
    return n < 0 ? n : n + 4;
}
