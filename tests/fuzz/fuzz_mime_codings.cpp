// The inflating decoder and the quoted-printable decoder over any bytes. Inflation gives a body
// within its bound or null with 20 or 22, and agrees with zlib's own inflate of the same bytes
// when both succeed; quoted-printable decoding never grows the text, and the encoder's text
// decodes back to the bytes. The streaming inflater, fed the bytes in pieces of a size the
// first byte picks, agrees with the whole-body inflation.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "browser/engine/framework/mime/mime_body.h"
#include "tests/fuzz/fuzz_mime_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_mime_start();
    if (size < 1) return 0;
    int32_t limit = 1 + (data[0] & 0x3F) * 1024;
    const uint8_t* d = data + 1;
    int32_t n = int32_t(size - 1);
    int32_t complete = -1, failure = -1;
    NqMID* out = MimeInflateBytes(d, n, &complete, &failure, limit);
    std::vector<uint8_t> streamed;
    int32_t streamCode = 0;
    if (MimeInflater* f = MimeInflaterNew(limit)) {
        auto sink = [](void* context, NqMID* m) -> int32_t {
            auto* v = static_cast<std::vector<uint8_t>*>(context);
            auto* p = static_cast<const uint8_t*>(NqMidGetPtr(m));
            v->insert(v->end(), p, p + NqMidGetSize(m));
            NqMidUnref(m);
            return 0;
        };
        int32_t piece = 1 + (data[0] >> 6) * 97;
        for (int32_t at = 0; at < n && !streamCode; at += piece)
            streamCode = MimeInflaterFeed(f, d + at, n - at < piece ? n - at : piece, sink, &streamed);
        if (!streamCode) streamCode = MimeInflaterEnd(f, sink, &streamed);
        MimeInflaterFree(f);
        fuzz_mime_check(streamed.size() <= size_t(limit));
        fuzz_mime_check(streamCode == 0 || streamCode == kMimeBadBody || streamCode == kMimeTooLarge);
        // Both agree on whole bodies (the streamed one ignores bytes after the stream's end, as
        // the whole one does).
        if (out && !streamCode) {
            fuzz_mime_check(streamed.size() == size_t(NqMidGetSize(out)) &&
                            (streamed.empty() || !memcmp(streamed.data(), NqMidLock(out), streamed.size())));
            NqMidUnlock(out);
        }
    }
    if (out) {
        fuzz_mime_check(failure == 0 && complete == 1);
        int32_t got = NqMidGetSize(out);
        fuzz_mime_check(got >= 0 && got <= limit);
        // zlib's own inflate of a zlib-wrapped stream gives the same bytes.
        if (n >= 2 && d[0] == 0x78 && ((d[0] << 8 | d[1]) % 31) == 0) {
            std::vector<uint8_t> ref(size_t(limit) + 1);
            uLongf refLength = uLongf(ref.size());
            if (uncompress(ref.data(), &refLength, d, uLong(n)) == Z_OK) {
                fuzz_mime_check(int32_t(refLength) == got);
                fuzz_mime_check(!memcmp(ref.data(), NqMidLock(out), size_t(got)));
                NqMidUnlock(out);
            }
        }
        NqMidUnref(out);
    } else {
        fuzz_mime_check(failure == kMimeBadBody || failure == kMimeTooLarge);
    }
    std::vector<char> text(d, d + n);
    int32_t length = -1;
    MimeQuotedPrintableDecode(text.data(), n, &length);
    fuzz_mime_check(length >= 0 && length <= n);
    // Our own encoding of the bytes decodes back to them (without their CRs, which decoding
    // drops).
    int32_t codedLength = 0;
    char* coded = MimeQuotedPrintableEncode(d, n, 76, "=\r\n", nullptr, 0, &codedLength);
    fuzz_mime_check(coded != nullptr);
    int32_t back = -1;
    MimeQuotedPrintableDecode(coded, codedLength, &back);
    std::vector<uint8_t> plain;
    for (int32_t i = 0; i < n; i++)
        if (d[i] != '\r') plain.push_back(d[i]);
    fuzz_mime_check(size_t(back) == plain.size() &&
                    (plain.empty() || !memcmp(coded, plain.data(), plain.size())));
    NqFree(coded);
    return 0;
}
