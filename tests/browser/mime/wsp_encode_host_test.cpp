// The WSP header encoder: the vectors of binary values, the measuring pass equal to the filling
// pass, and tshark's WSP dissector reading a Get and a Reply that carry our headers back to the
// names and values we started from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

class WspEncode : public Suite {
  protected:
    // The encoding of a header block, in hex.
    std::string encode(const std::string& block) {
        NqMID* h = headers_of(block + "\r\n");
        int32_t measured = WspEncodeHeadersInto(nullptr, 0, 0, h);
        NqMID* e = WspEncodeHeaders(h);
        MimeHeaderFree(h);
        std::string hex;
        if (!e) return measured == 0 ? "" : "<null>";
        EXPECT_EQ(NqMidGetSize(e), measured) << block;
        for (unsigned char c : bytes_of(e)) {
            char x[3];
            snprintf(x, sizeof x, "%02x", c);
            hex += x;
        }
        NqMidUnref(e);
        return hex;
    }
};

std::string hex_text(const std::string& s) {
    std::string h;
    for (unsigned char c : s) {
        char x[3];
        snprintf(x, sizeof x, "%02x", c);
        h += x;
    }
    return h + "00";
}

TEST_F(WspEncode, ValuesTakeTheirBinaryForms) {
    struct Case {
        const char* block;
        std::string hex;
    } cases[] = {
        {"Content-Type: application/vnd.wap.wmlc", "9194"},
        {"Accept-Charset: utf-8;q=0.5", "8102ea33"},
        {"Accept-Charset: *, big5, x-unknown", "8180810302" "07ea" "81" + hex_text("x-unknown")},
        {"Accept-Charset: iso-8859-1;q=0.123", "810384815f"},  // q 223 as a uintvar
        {"Cache-Control: max-age=60", "bd0282bc"},
        {"Cache-Control: no-store", ""},
        {"Cache-Control: no-cache, must-revalidate, private", "bd80bd89"},
        {"Accept-Encoding: gzip, deflate, *", "bc80bc82bc0183"},
        {"Content-Type: text/html; charset=utf-8", "910382" "81ea"},
        {"Content-Type: text/x-unknown; charset=koi8-r",
         "911e" + hex_text("text/x-unknown") + hex_text("charset") + hex_text("koi8-r")},
        {"Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==",
         "871580" + hex_text("Aladdin") + hex_text("open sesame")},
        {"If-Modified-Since: Thu, 01 Jan 1970 00:01:40 GMT", "970164"},
        {"If-Modified-Since: yesterday", "9700"},
        {"Host: h.test", "96" + hex_text("h.test")},
        {"X-Foo: bar", hex_text("X-Foo") + hex_text("bar")},
        {"Content-ID: \"<a@b>\"", "c022" + hex_text("<a@b>")},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.block), c.hex) << c.block;
    // Content-Type goes first wherever it stands in the list.
    EXPECT_EQ(encode("Host: h\r\nContent-Type: image/gif").substr(0, 4), "919d");
}

// A Get and a Reply on UDP 9201 in a pcap, written by Python, dissected by tshark (-V).
const char kPeer[] = R"(
import struct, subprocess, sys, tempfile, os, shutil
if not shutil.which('tshark'):
    sys.stdout.write('no tshark'); sys.exit(0)
def pcap(payloads):
    out = struct.pack('<IHHiIII', 0xa1b2c3d4, 2, 4, 0, 0, 65535, 101)
    for i, (sport, dport, data) in enumerate(payloads):
        udp = struct.pack('>HHHH', sport, dport, 8 + len(data), 0) + data
        ip = struct.pack('>BBHHHBBH4s4s', 0x45, 0, 20 + len(udp), i + 1, 0, 64, 17, 0,
                         bytes([127, 0, 0, 1]), bytes([127, 0, 0, 1]))
        s = sum(struct.unpack('>10H', ip)); s = (s & 0xffff) + (s >> 16); s = (s & 0xffff) + (s >> 16)
        ip = ip[:10] + struct.pack('>H', ~s & 0xffff) + ip[12:]
        out += struct.pack('<IIII', 1, i, len(ip + udp), len(ip + udp)) + ip + udp
    return out
def uintvar(n):
    b = [n & 0x7f]; n >>= 7
    while n: b.insert(0, 0x80 | (n & 0x7f)); n >>= 7
    return bytes(b)
headers = bytes.fromhex(HEX)
uri = b'http://example.test/page.wml'
get = bytes([0x0E, 0x00, 0x01, 0x12, 0x40]) + uintvar(len(uri)) + uri + headers
# A Reply carries its content type without the header code.
rest = headers[1:]
reply = bytes([0x16, 0x80, 0x01, 0x04, 0x20]) + uintvar(len(rest)) + rest + b'body'
path = tempfile.mktemp(suffix='.pcap')
open(path, 'wb').write(pcap([(50000, 9201, get), (9201, 50000, reply)]))
r = subprocess.run(['tshark', '-r', path, '-V'], capture_output=True, text=True)
os.remove(path)
sys.stdout.write(r.stdout)
)";

TEST_F(WspEncode, TsharkReadsOurHeadersBackInAGetAndAReply) {
    const char* block =
        "Content-Type: text/html; charset=utf-8\r\n"
        "Accept-Charset: utf-8;q=0.5, iso-8859-1\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "Accept-Language: en\r\n"
        "Cache-Control: max-age=60, no-cache\r\n"
        "User-Agent: Handset/1.0\r\n"
        "Referer: http://example.test/\r\n"
        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
        "If-Modified-Since: Fri, 02 Jan 1970 00:00:00 GMT\r\n"
        "Content-Location: /here\r\n"
        "X-Foo: bar\r\n";
    std::string hex = encode(block);
    ASSERT_FALSE(hex.empty());
    std::string program = kPeer;
    program.replace(program.find("HEX"), 3, "'" + hex + "'");
    std::string out = python(program);
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    if (out == "no tshark") GTEST_SKIP() << "tshark not installed";
    EXPECT_EQ(out.find("Malformed"), std::string::npos) << out;
    EXPECT_EQ(out.find("Invalid"), std::string::npos) << out;
    size_t reply = out.find("Method: Reply");
    ASSERT_NE(reply, std::string::npos) << out;
    const char* expected[] = {
        "Content-Type: text/html; charset=utf-8",
        "Accept-Charset: utf-8; q=0.50",
        "Accept-Charset: iso-8859-1",
        "Accept-Encoding: gzip",
        "Accept-Encoding: deflate",
        "Accept-Language: en",
        "Cache-Control: max-age=60 seconds",
        "Cache-Control: no-cache",
        "User-Agent: Handset/1.0",
        "Referer: http://example.test/",
        "Aladdin",
        "open sesame",
        "If-Modified-Since: Jan  2, 1970 00:00:00",
        "Content-Location: /here",
        "X-Foo: bar",
    };
    std::string lower;
    for (char c : out) lower += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const char* e : expected) {
        std::string l;
        for (const char* c = e; *c; c++) l += char(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
        size_t get = lower.find(l);
        EXPECT_LT(get, reply) << e << " in the Get\n" << out;
        if (std::string(e) != "Content-Type: text/html; charset=utf-8") {
            EXPECT_NE(lower.find(l, reply), std::string::npos) << e << " in the Reply\n" << out;
        }
    }
}

} // namespace
