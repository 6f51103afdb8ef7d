// The browser suite's text paths over outside input: UTF-8 decoding and case mapping, every
// transcoder in both directions (a counting pass sizes the buffer exactly, and a block cut at
// any point converts as the whole block), string bag serials, input streams, line breaking and
// collation. The first byte picks the path; the rest is the input.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_istream.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/text/nq_string_bag.h"
#include "browser/framework/text/nq_text.h"
#include "browser/framework/text/nq_transcoder.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

const int32_t kMibs[] = {3,    4,    5,    6,    10,   12,   57,   106,  113,  114,  1000, 1013,
                         1014, 1015, 1017, 1018, 1019, 2025, 2026, 2101, 2250, 2252, 2258, 9999};

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Converts in one block into an exactly sized buffer, then cut at split, and compares.
void transcode(int32_t mib, int32_t dir, const uint8_t* data, int32_t size, int32_t split) {
    NqTextTranscoder* whole = NqTextTranscoder::Create(mib, dir);
    const char* text = reinterpret_cast<const char*>(data);
    int32_t n = dir == kToUTF8 ? whole->convertToUTF8(data, size, nullptr)
                               : whole->convertFromUTF8(text, size, nullptr);
    std::vector<uint8_t> one(static_cast<size_t>(n > 0 ? n : 0) + 1);
    int32_t m = dir == kToUTF8
                    ? whole->convertToUTF8(data, size, reinterpret_cast<char*>(one.data()))
                    : whole->convertFromUTF8(text, size, one.data());
    check(m == n);
    delete whole;
    if (n < 0) return;
    NqTextTranscoder* parts = NqTextTranscoder::Create(mib, dir);
    std::vector<uint8_t> two;
    for (int32_t part = 0; part < 2; part++) {
        int32_t from = part == 0 ? 0 : split;
        int32_t len = part == 0 ? split : size - split;
        const uint8_t* p = data + from;
        int32_t bound = dir == kToUTF8 ? parts->toUTF8(nullptr, len, nullptr)
                                       : parts->fromUTF8(nullptr, len, nullptr);
        int32_t count =
            dir == kToUTF8 ? parts->convertToUTF8(p, len, nullptr)
                           : parts->convertFromUTF8(reinterpret_cast<const char*>(p), len, nullptr);
        std::vector<uint8_t> piece(static_cast<size_t>(count > 0 ? count : 0) + 1);
        int32_t got = dir == kToUTF8
                          ? parts->toUTF8(p, len, reinterpret_cast<char*>(piece.data()))
                          : parts->fromUTF8(reinterpret_cast<const char*>(p), len, piece.data());
        if (got < 0) break;
        check(got == count && got <= bound);
        two.insert(two.end(), piece.begin(), piece.begin() + got);
    }
    delete parts;
    // A cut leaves at most a held-back tail unconverted in both runs alike.
    check(two.size() == static_cast<size_t>(n) &&
          (two.empty() || std::memcmp(two.data(), one.data(), two.size()) == 0));
}

// A plain sequence-at-a-time UTF-8 check to compare the transcoder's runs with: a valid
// sequence is kept, a malformed one (up to the byte that broke it) becomes the replacement and
// the continuation bytes after it go with it; a sequence cut by the end is held back.
std::string reference_utf8(const uint8_t* p, int32_t n, const std::string& replacement) {
    std::string out;
    bool skipping = false;
    for (int32_t at = 0; at < n;) {
        if (skipping && (p[at] & 0xC0) == 0x80) {
            at++;
            continue;
        }
        skipping = false;
        uint8_t b0 = p[at];
        int32_t need = b0 < 0x80                  ? 1
                       : b0 >= 0xC2 && b0 <= 0xDF ? 2
                       : b0 >= 0xE0 && b0 <= 0xEF ? 3
                       : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                  : 0;
        int32_t len = 1;
        bool bad = need == 0;
        for (int32_t i = 1; !bad && i < need; i++, len++) {
            if (at + i >= n) return out; // cut by the end
            uint8_t lo = 0x80, hi = 0xBF;
            if (i == 1 && b0 == 0xE0) lo = 0xA0;
            if (i == 1 && b0 == 0xED) hi = 0x9F;
            if (i == 1 && b0 == 0xF0) lo = 0x90;
            if (i == 1 && b0 == 0xF4) hi = 0x8F;
            if (p[at + i] < lo || p[at + i] > hi) bad = true;
        }
        if (bad) {
            out += replacement;
            skipping = true;
            at += need == 0 ? 1 : len - 1;
        } else {
            out.append(reinterpret_cast<const char*>(p + at), size_t(need));
            at += need;
        }
    }
    return out;
}

void check_utf8_against_reference(const uint8_t* in, int32_t n) {
    static const uint8_t kBad = 0xFF;
    char buf[16];
    int32_t r = NqTextTranscoder::ConvertToUTF8(106, &kBad, 1, buf);
    check(r > 0 && r < int32_t(sizeof buf));
    std::string replacement(buf, size_t(r));
    std::string want = reference_utf8(in, n, replacement);
    int32_t size = NqTextTranscoder::ConvertToUTF8(106, in, n, nullptr);
    std::vector<char> got(static_cast<size_t>(size) + 1);
    check(NqTextTranscoder::ConvertToUTF8(106, in, n, got.data()) == size);
    check(want.size() == size_t(size) && std::memcmp(want.data(), got.data(), want.size()) == 0);
}

// A transcoder that copies ASCII runs gives what its character-at-a-time decoding gives.
void check_ascii_runs_against_decoding(int32_t mib, const uint8_t* in, int32_t n) {
    NqTextTranscoder* t = NqTextTranscoder::Create(mib, kToUTF8);
    if (!t->asciiTransparent()) {
        delete t;
        return;
    }
    std::string want;
    int32_t at = 0;
    while (at < n) {
        NqUnichar cp = 0;
        int32_t used = t->toUnichar(in + at, n - at, &cp);
        if (used <= 0) break; // a character cut by the end is held back
        char buf[8];
        want.append(buf, size_t(NqUnicharToUTF8(cp, buf)));
        at += used;
    }
    t->reset();
    int32_t size = t->convertToUTF8(in, n, nullptr);
    std::vector<char> got(static_cast<size_t>(size) + 1);
    t->reset();
    check(t->convertToUTF8(in, n, got.data()) == size);
    delete t;
    check(want.size() == size_t(size) && std::memcmp(want.data(), got.data(), want.size()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 3 || size > 4096) return 0;
    uint8_t pick = data[0];
    int32_t mib = kMibs[data[1] % (sizeof kMibs / sizeof kMibs[0])];
    const uint8_t* in = data + 3;
    int32_t n = static_cast<int32_t>(size - 3);
    int32_t split = n ? data[2] % (n + 1) : 0;
    switch (pick % 7) {
    case 0: {
        const char* p = reinterpret_cast<const char*>(in);
        const char* end = p + n;
        NqUnichar cp;
        while (int32_t k = NqUTF8DecodeBounded(p, end, &cp))
            p += k;
        int32_t lower = NqUTF8ToLower(reinterpret_cast<const char*>(in), n, nullptr);
        std::vector<char> out(static_cast<size_t>(lower) + 1);
        check(NqUTF8ToLower(reinterpret_cast<const char*>(in), n, out.data()) == lower);
        NqUTF8ToUCS2(reinterpret_cast<const char*>(in), n, nullptr);
        break;
    }
    case 1:
        transcode(mib, kToUTF8, in, n, split);
        if (mib == 106) check_utf8_against_reference(in, n);
        check_ascii_runs_against_decoding(mib, in, n);
        break;
    case 2:
        transcode(mib, kFromUTF8, in, n, split);
        break;
    case 3: {
        NqStringBag bag;
        const uint8_t* cursor = in;
        int32_t remaining = n;
        if (bag.readFrom(&cursor, &remaining)) {
            NqStringBag::Iterator it(bag);
            int32_t offset, length;
            while (const char* t = it.next(&offset, &length))
                check(t[length] == 0);
        }
        break;
    }
    case 4: {
        NqMemIStream stream(in, static_cast<uint32_t>(n), false);
        NqString s;
        while (!stream.atEnd()) {
            stream.readUintvar();
            stream.readString(&s);
            stream.readUTF8Char();
        }
        break;
    }
    case 5: {
        // Both modes over UTF-8 and over the same bytes as UTF-16 units: the result lies in the
        // range, and without opportunities a mandatory break or the end is the answer.
        const char* text = reinterpret_cast<const char*>(in);
        int32_t start = split;
        int32_t any = NqUTF8LineBreakFind(text, start, n, 1);
        int32_t hard = NqUTF8LineBreakFind(text, start, n, 0);
        check(any >= start && any <= n && hard >= start && hard <= n && any <= hard);
        std::vector<uint16_t> units(static_cast<size_t>(n / 2) + 1);
        std::memcpy(units.data(), in, static_cast<size_t>(n / 2) * 2);
        int32_t count = n / 2;
        int32_t from = count ? split % (count + 1) : 0;
        any = NqUTF16LineBreakFind(units.data(), from, count, 1);
        hard = NqUTF16LineBreakFind(units.data(), from, count, 0);
        check(any >= from && any <= count && hard >= from && hard <= count && any <= hard);
        NqLineBreakState state;
        state.init();
        NqUnichar cp;
        int32_t fed = 0;
        for (const char* p = text; int32_t k = NqUTF8DecodeBounded(p, text + n, &cp); p += k) {
            check(state.feed(cp) <= 2);
            fed++;
        }
        check(state.result() >= 0 && state.result() <= fed);
        break;
    }
    case 6: {
        // The input cut in two strings: collation is antisymmetric, and a sort keeps equal
        // strings in their input order.
        std::string a(reinterpret_cast<const char*>(in), static_cast<size_t>(split));
        std::string b(reinterpret_cast<const char*>(in) + split, static_cast<size_t>(n - split));
        a = a.c_str();
        b = b.c_str();
        // A key the suite's memory cannot hold throws out of memory, which the event that
        // sorts catches; here the input is then left alone.
        int32_t ab = 0, ba = 0;
        if (!NqTryRun([&] {
                ab = NqUTF8Collate(a.c_str(), b.c_str());
                ba = NqUTF8Collate(b.c_str(), a.c_str());
            }))
            break;
        check((ab < 0) == (ba > 0) && (ab == 0) == (ba == 0));
        NqUTF8CollateNoCase(a.c_str(), b.c_str());
        const char* list[] = {b.c_str(), a.c_str(), b.c_str()};
        int32_t order[3];
        NqUTF8SortIndexes(list, 3, order);
        int32_t first = 0, second = 0;
        for (int32_t i = 0; i < 3; i++) {
            if (order[i] == 0) first = i;
            if (order[i] == 2) second = i;
        }
        check(first < second); // the first b stays before the second
        NqUTF8SortStrings(list, 3);
        break;
    }
    }
    check(NqHeapCheck());
    return 0;
}
