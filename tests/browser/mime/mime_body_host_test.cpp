// Transfer and content codings against Python's zlib, gzip and quopri: bodies decode to what
// Python encoded, broken and oversized streams fail with their codes, never a partial body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser/engine/framework/mime/mime_body.h"
#include "browser/framework/memory/nq_heap.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

class MimeBody : public Suite {
  protected:
    // Inflates the bytes: the output, or "<fail N>".
    std::string inflate(const std::string& coded, int32_t limit = 0) {
        NqMID* in = bytes_mid(coded);
        int32_t complete = -1, failure = -1;
        NqMID* out = MimeInflate(in, 0, 0, &complete, &failure, limit);
        NqMidUnref(in);
        if (!out) return "<fail " + std::to_string(failure) + ">";
        EXPECT_EQ(complete, 1);
        EXPECT_EQ(failure, 0);
        std::string s = bytes_of(out);
        NqMidUnref(out);
        return s;
    }
};

// Python's codings of one text: gzip with a file name, extra field and comment; zlib-wrapped;
// raw deflate; and the broken forms.
const char kCodings[] = R"(
import gzip, zlib, io, struct
text = (b'<html><body>' + ''.join('caf\u00e9 %d ' % i for i in range(3000)).encode('latin-1') +
        b'</body></html>')
def raw(d):
    c = zlib.compressobj(6, zlib.DEFLATED, -15); return c.compress(d) + c.flush()
def gz(d, flags):
    head = b'\x1f\x8b\x08' + bytes([flags]) + b'\0\0\0\0\0\xff'
    if flags & 4: head += struct.pack('<H', 5) + b'xtra!'
    if flags & 8: head += b'page.html\0'
    if flags & 16: head += b'a comment\0'
    if flags & 2: head += struct.pack('<H', zlib.crc32(head) & 0xffff)
    return head + raw(d) + struct.pack('<II', zlib.crc32(d), len(d))
print(text.hex())
print(gzip.compress(text).hex())
print(gz(text, 4 | 8 | 16 | 2).hex())
print(zlib.compress(text).hex())
print(raw(text).hex())
g = gzip.compress(text)
print(g[:len(g) // 2].hex())                       # cut in the deflate data
print(g[:-4].hex())                                 # cut in the trailer
print((g[:-8] + bytes([g[-8] ^ 1]) + g[-7:]).hex()) # wrong CRC
print((g[:3] + b'\x20' + g[4:]).hex())              # a reserved flag bit
print(zlib.compress(text)[:-1].hex())               # zlib without its last check byte
print(gz(text, 8)[:14].hex())                       # a file name running past the data
)";

TEST_F(MimeBody, CodingsDecodeAsPythonWroteThemAndBrokenOnesFailWith20) {
    std::string out = python(kCodings);
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::vector<std::string> v = lines_of(out);
    ASSERT_EQ(v.size(), 11u);
    std::string text = from_hex(v[0]);
    for (int i = 1; i <= 4; i++) EXPECT_EQ(inflate(from_hex(v[i])), text) << "form " << i;
    for (int i = 5; i <= 10; i++) EXPECT_EQ(inflate(from_hex(v[i])), "<fail 20>") << "broken " << i;
    // The same data with and without its zlib header: both forms are recognised.
    std::string z = from_hex(v[3]);
    EXPECT_EQ(uint8_t(z[0]), 0x78);
    EXPECT_EQ(inflate(z.substr(2, z.size() - 6)), text);
}

// The streaming inflater over the same bytes in pieces of a given size: the output, or
// "<fail N>" with the first failure (of a piece or of the end).
std::string inflate_in_pieces(const std::string& coded, size_t piece, int32_t limit = 0) {
    MimeInflater* f = MimeInflaterNew(limit);
    if (!f) return "<no inflater>";
    std::string out;
    auto sink = [](void* context, NqMID* m) -> int32_t {
        static_cast<std::string*>(context)->append(bytes_of(m));
        NqMidUnref(m);
        return 0;
    };
    int32_t code = 0;
    for (size_t at = 0; at < coded.size() && !code; at += piece) {
        std::string p = coded.substr(at, piece);
        code = MimeInflaterFeed(f, reinterpret_cast<const uint8_t*>(p.data()), int32_t(p.size()), sink, &out);
    }
    if (!code) code = MimeInflaterEnd(f, sink, &out);
    MimeInflaterFree(f);
    return code ? "<fail " + std::to_string(code) + ">" : out;
}

TEST_F(MimeBody, StreamedCodingsDecodeInAnyPiecesAndBrokenOnesFailWith20) {
    std::string out = python(kCodings);
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::vector<std::string> v = lines_of(out);
    ASSERT_EQ(v.size(), 11u);
    std::string text = from_hex(v[0]);
    // One byte at a time splits every gzip header field and the trailer.
    for (size_t piece : {size_t(1), size_t(7), size_t(1000), size_t(1) << 20}) {
        for (int i = 1; i <= 4; i++)
            EXPECT_EQ(inflate_in_pieces(from_hex(v[i]), piece), text) << "form " << i << " piece " << piece;
        for (int i = 5; i <= 10; i++)
            EXPECT_EQ(inflate_in_pieces(from_hex(v[i]), piece), "<fail 20>") << "broken " << i << " piece " << piece;
    }
    // No body at all is 22; bytes after the end of the stream are left out.
    EXPECT_EQ(inflate_in_pieces("", 1), "<fail 22>");
    EXPECT_EQ(inflate_in_pieces(from_hex(v[1]) + "trailing", 100), text);
    std::string small = python("import zlib,sys\nsys.stdout.write(zlib.compress(bytes(50000)).hex())");
    EXPECT_EQ(inflate_in_pieces(from_hex(small), 10, 49999), "<fail 22>");
    EXPECT_EQ(inflate_in_pieces(from_hex(small), 10, 50000), std::string(50000, '\0'));
}

TEST_F(MimeBody, ABombStopsAtTheBoundWith22) {
    // 1 GB of zeros, deflated by Python in pieces (about 1 MB of input).
    std::string out = python(R"(
import zlib, sys
c = zlib.compressobj(9)
block = bytes(1 << 20)
parts = [c.compress(block) for i in range(1024)]
sys.stdout.write((b''.join(parts) + c.flush()).hex()))");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::string bomb = from_hex(out);
    EXPECT_LT(bomb.size(), 2u << 20);
    std::string r = inflate(bomb);
    EXPECT_EQ(r.substr(0, 20), "<fail 22>") << r.size() << " bytes";
    // A lower bound (the maximum PDU size) is kept too, and one byte under it passes.
    std::string small = python("import zlib,sys\nsys.stdout.write(zlib.compress(bytes(5000)).hex())");
    EXPECT_EQ(inflate(from_hex(small), 4999), "<fail 22>");
    EXPECT_EQ(inflate(from_hex(small), 5000), std::string(5000, '\0'));
}

TEST_F(MimeBody, EntityDecodeTakesTheTransferCodingThenTheContentCoding) {
    std::string out = python(R"(
import gzip, base64, quopri
t = b'line one\nline two = caf\xe9\n' * 40
print(t.hex())
print(base64.encodebytes(gzip.compress(t)).hex())
print(quopri.encodestring(t).hex()))");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::vector<std::string> v = lines_of(out);
    ASSERT_EQ(v.size(), 3u);
    std::string text = from_hex(v[0]);
    {
        NqMID* h = headers_of("Content-Transfer-Encoding: BASE64\r\nContent-Encoding: gzip\r\n\r\n");
        NqMID* body = bytes_mid("preamble" + from_hex(v[1]));
        int32_t complete = 0, failure = -1;
        NqMID* d = MimeEntityDecode(h, body, 8, 0, &complete, &failure);
        EXPECT_EQ(bytes_of(d), text);
        EXPECT_EQ(complete, 1);
        EXPECT_EQ(header(h, 20), "<none>"); // the transfer coding is gone
        EXPECT_EQ(header(h, 13), "gzip");
        NqMidUnref(d);
        NqMidUnref(body);
        MimeHeaderFree(h);
    }
    {
        NqMID* h = headers_of("Content-Transfer-Encoding: quoted-printable\r\n\r\n");
        NqMID* body = bytes_mid(from_hex(v[2]));
        NqMID* d = MimeEntityDecode(h, body, 0, 0, nullptr);
        EXPECT_EQ(bytes_of(d), text);
        NqMidUnref(d);
        NqMidUnref(body);
        MimeHeaderFree(h);
    }
    {
        // A gzip body whose stream is cut: null with 20, no partial body.
        NqMID* h = headers_of("Content-Encoding: x-gzip\r\n\r\n");
        NqMID* body = bytes_mid(std::string("\x1f\x8b\x08\0\0\0\0\0\0\xff\x4b\x4c", 12));
        int32_t failure = 0;
        EXPECT_EQ(MimeEntityDecode(h, body, 0, 0, nullptr, &failure), nullptr);
        EXPECT_EQ(failure, 20);
        NqMidUnref(body);
        MimeHeaderFree(h);
    }
    {
        // No coding: a range is copied out, the whole handle comes back with a reference.
        NqMID* h = MimeHeaderNew();
        NqMID* body = bytes_mid("0123456789");
        NqMID* part = MimeEntityDecode(h, body, 2, 5, nullptr);
        EXPECT_EQ(bytes_of(part), "234");
        NqMID* whole = MimeEntityDecode(h, body, 0, 0, nullptr);
        EXPECT_EQ(whole, body);
        NqMidUnref(whole);
        NqMidUnref(part);
        NqMidUnref(body);
        MimeHeaderFree(h);
    }
}

TEST_F(MimeBody, QuotedPrintableDecodesInPlace) {
    struct Case {
        const char* coded;
        const char* plain;
    } cases[] = {
        {"a=3Db=\r\nc", "a=bc"},     // a soft line break
        {"x=3dy", "x=3dy"},          // lower-case hex is not a code
        {"1=\n2=\r3", "123"},        // LF and CR soft breaks
        {"p\r\nq", "p\nq"},          // other CRs are dropped
        {"end=", "end="},            // "=" at the end stays
        {"=4=41", "=4A"},            // a short code stays with what follows
    };
    for (const Case& c : cases) {
        char buffer[64];
        int32_t n = int32_t(strlen(c.coded));
        memcpy(buffer, c.coded, size_t(n));
        int32_t out = -1;
        MimeQuotedPrintableDecode(buffer, n, &out);
        EXPECT_EQ(std::string(buffer, size_t(out)), c.plain) << c.coded;
    }
    EXPECT_EQ(MimeHexValue('F'), 15);
    EXPECT_EQ(MimeHexValue('f'), -1);
}

TEST_F(MimeBody, QuotedPrintableEncodingReadsBackInPython) {
    std::string data = "caf\xe9 = 100%\tend \nnext line\t\r\n" + std::string(200, 'x') + "\n";
    auto heap = [](int32_t n) { return NqMallocEx(n, 2); };
    int32_t n = 0;
    char* coded = MimeQuotedPrintableEncode(reinterpret_cast<const uint8_t*>(data.data()),
                                            int32_t(data.size()), 76, "=\r\n", heap, 0, &n);
    ASSERT_NE(coded, nullptr);
    std::string c(coded, size_t(n));
    NqFree(coded);
    EXPECT_EQ(c.find(" \n"), std::string::npos);  // a blank before a line end is coded
    EXPECT_NE(c.find("=E9"), std::string::npos);
    for (size_t at = 0; at < c.size();) {
        size_t nl = c.find('\n', at);
        if (nl == std::string::npos) nl = c.size();
        EXPECT_LE(nl - at, 80u) << "line at " << at;
        at = nl + 1;
    }
    std::string hex;
    for (unsigned char ch : c) {
        char b[3];
        snprintf(b, sizeof b, "%02x", ch);
        hex += b;
    }
    std::string out = python("import quopri,sys\nsys.stdout.write(quopri.decodestring(bytes.fromhex('" +
                             hex + "')).hex())");
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(from_hex(out), data);
    // Mode 2 (header words): blanks become "_", "?" and "_" are coded.
    const char* word = "a b?_";
    char* w = MimeQuotedPrintableEncode(reinterpret_cast<const uint8_t*>(word), 5, 0, nullptr, heap, 2, &n);
    EXPECT_STREQ(w, "a_b=3F=5F");
    NqFree(w);
}

} // namespace
