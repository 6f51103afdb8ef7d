// Multipart bodies beside Python's email package: the flat list of parts with their levels and
// bodies as Python reads them, kannel's sample, lookups by cid:/seq:/location, the root choice,
// the WSP binary form, and bodies that are refused with nothing left behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "browser/engine/framework/mime/mime_multipart.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wsphttp/wsp_convert.h"
#include "tests/browser/mime/mime_fixture.h"

namespace {

std::string hex_of(const std::string& s) {
    std::string h;
    for (unsigned char c : s) {
        char x[3];
        snprintf(x, sizeof x, "%02x", c);
        h += x;
    }
    return h;
}

// The program with every PATH replaced by the quoted path.
std::string with_path(std::string program, const std::string& path) {
    for (size_t at; (at = program.find("PATH")) != std::string::npos;)
        program.replace(at, 4, "'" + path + "'");
    return program;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class Multipart : public Suite {
  protected:
    // "level:hexbody" for every entry (multipart entries: "level:-").
    std::string entries(MimeMultipart* m) {
        std::string s;
        for (int32_t i = 0; i < MimeMultipartCount(m); i++) {
            NqMID *h, *b;
            int32_t level = MimeMultipartGetPart(m, i, &h, &b, nullptr);
            s += std::to_string(level) + ":" + (i == 0 || MimeIsMultipart(h) ? "-" : hex_of(b ? bytes_of(b) : "")) + "\n";
            if (h) MimeHeaderFree(h);
            if (b) NqMidUnref(b);
        }
        return s;
    }
    // Parses a whole message (headers and body) as the request path does.
    MimeMultipart* parse(const std::string& message, int32_t* ok, NqMID* base = nullptr) {
        NqMID* h = MimeHeaderNew();
        int32_t taken = MimeHeaderParse(h, message.data(), int32_t(message.size()), 0, 0);
        MimeMultipart* m = MimeMultipartNew(h, base);
        NqMID* body = bytes_mid(message.substr(size_t(taken)));
        *ok = MimeMultipartParse(m, body, 0, 0);
        NqMidUnref(body);
        return m;
    }
    std::string part_body(MimeMultipart* m, int32_t index) {
        NqMID* b = nullptr;
        MimeMultipartGetPart(m, index, nullptr, &b, nullptr);
        std::string s = b ? bytes_of(b) : "<none>";
        if (b) NqMidUnref(b);
        return s;
    }
};

// Python's walk of a message file: the same "level:hexbody" lines.
const char kWalk[] = R"(
import email, sys
def walk(p, level):
    out = '%d:' % level
    if p.is_multipart():
        out += '-\n'
        for c in p.get_payload(): out += walk(c, level + 1)
    else:
        data = p.get_payload(decode=True) or b''
        # Quoted-printable text decodes with LF line ends (its CRs are dropped).
        if p.get('Content-Transfer-Encoding', '').lower() == 'quoted-printable':
            data = data.replace(b'\r\n', b'\n')
        out += data.hex() + '\n'
    return out
sys.stdout.write(walk(email.message_from_bytes(open(PATH, 'rb').read()), 0))
)";

TEST_F(Multipart, NestedPartsComeOutAsPythonReadsThem) {
    // Python writes the message: a text part, then a multipart/mixed of a base64 part and a
    // quoted-printable one, in CR LF lines.
    std::string path = testing::TempDir() + "nested." + std::to_string(getpid()) + ".eml";
    std::string made = python(with_path(R"(
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.mime.application import MIMEApplication
from email import policy
import quopri
outer = MIMEMultipart('mixed')
outer.attach(MIMEText('first part\nwith two lines\n', 'plain', 'utf-8'))
inner = MIMEMultipart('mixed')
inner.attach(MIMEApplication(bytes(range(256)) * 3))
q = MIMEText('', 'plain', 'latin-1')
del q['Content-Transfer-Encoding']
q.set_payload(quopri.encodestring(('caf\u00e9 = 1\n' * 30).encode('latin-1')))
q['Content-Transfer-Encoding'] = 'quoted-printable'
inner.attach(q)
outer.attach(inner)
open(PATH, 'wb').write(outer.as_bytes(policy=policy.SMTP))
print('ok'))", path));
    if (made.empty()) GTEST_SKIP() << "python3 not available";
    std::string peer = python(with_path(kWalk, path));
    std::string message = read_file(path);
    remove(path.c_str());
    int32_t ok = 0;
    MimeMultipart* m = parse(message, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(entries(m), peer);
    EXPECT_EQ(MimeMultipartCount(m), 5);
    EXPECT_EQ(MimeMultipartParent(m, 4), 2);
    EXPECT_EQ(MimeMultipartLastChild(m, 0), 2);
    EXPECT_EQ(MimeMultipartLastChild(m, 2), 4);
    MimeMultipartFree(m);
}

TEST_F(Multipart, KannelsSampleReadsAsPythonReadsIt) {
    const std::string path = "/usr/lib/kannel/test/mime-multipart.txt";
    std::string message = read_file(path);
    if (message.empty()) GTEST_SKIP() << "kannel-extras' sample is not installed";
    std::string peer = python(with_path(kWalk, path));
    if (peer.empty()) GTEST_SKIP() << "python3 not available";
    int32_t ok = 0;
    MimeMultipart* m = parse(message, &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(entries(m), peer);
    MimeMultipartFree(m);
}

const char kRelated[] =
    "Content-Type: multipart/related; boundary=\"b1\"; start=\"<root@x>\"\r\n"
    "Content-Location: http://host/dir/\r\n"
    "\r\n"
    "preamble\r\n"
    "--b1\r\n"
    "Content-Type: image/gif\r\n"
    "Content-ID: <logo@x>\r\n"
    "\r\n"
    "GIF89a\r\n"
    "--b1\r\n"
    "Content-Type: text/html\r\n"
    "Content-ID: \"root@x\"\r\n"
    "\r\n"
    "<p>root</p>\r\n"
    "--b1\r\n"
    "Content-Type: text/plain\r\n"
    "Content-Location: notes/a%20b.txt\r\n"
    "\r\n"
    "notes\r\n"
    "--b1--\r\n";

TEST_F(Multipart, PartsAreFoundByCidSeqAndLocationAndTheStartPartIsTheRoot) {
    int32_t ok = 0;
    NqMID* base = mid_of("http://origin/page");
    MimeMultipart* m = parse(kRelated, &ok, base);
    NqMidUnref(base);
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(MimeMultipartCount(m), 4);
    struct Case {
        const char* uri;
        int32_t index;
        const char* responseUri;
    } cases[] = {
        {"cid:logo@x", 1, "http://host/dir/"},          // angle brackets in the part header
        {"<cid:ROOT@x>", 2, "http://host/dir/"},        // quotes there, case ignored here
        {"seq:2", 2, "http://host/dir/"},
        {"seq:9", -1, ""},
        {"notes/a b.txt", 3, "http://host/dir/notes/a%20b.txt"},
        {"http://host/dir/notes/a b.txt", 3, "http://host/dir/notes/a%20b.txt"},
        {"cid:nothing", -1, ""},
        {"thismessage:/", 2, "http://host/dir/"},       // the start part
    };
    for (const Case& c : cases) {
        NqMID* uri = mid_of(c.uri);
        NqMID *response = nullptr, *h = nullptr, *b = nullptr;
        EXPECT_EQ(MimeMultipartResolve(m, uri, &response, &h, &b, nullptr), c.index) << c.uri;
        if (c.index >= 0) {
            EXPECT_EQ(text_of(response), c.responseUri) << c.uri;
            EXPECT_EQ(bytes_of(b), part_body(m, c.index)) << c.uri;
        }
        for (NqMID* x : {uri, response, b})
            if (x) NqMidUnref(x);
        if (h) MimeHeaderFree(h);
    }
    NqMID *h = nullptr, *b = nullptr, *response = nullptr;
    EXPECT_EQ(MimeMultipartGetRoot(m, &response, &h, &b, nullptr, nullptr), 2);
    EXPECT_EQ(bytes_of(b), "<p>root</p>");
    NqMidUnref(b);
    NqMidUnref(response);
    MimeHeaderFree(h);
    MimeMultipartFree(m);
}

TEST_F(Multipart, PartsWithoutLocationsGetCidOrSeqBaseUris) {
    int32_t ok = 0;
    MimeMultipart* m = parse("Content-Type: multipart/mixed; boundary=z\r\n\r\n"
                             "--z\r\nContent-ID: <a@b>\r\n\r\none\r\n"
                             "--z\r\n\r\ntwo\r\n--z--", &ok);
    ASSERT_EQ(ok, 1);
    NqMID* u1 = MimeMultipartBaseUri(m, 1, false);
    NqMID* u2 = MimeMultipartBaseUri(m, 2, false);
    NqMID* r2 = MimeMultipartBaseUri(m, 2, true);
    EXPECT_EQ(text_of(u1), "cid:a@b");
    EXPECT_EQ(text_of(u2), "seq:2");
    EXPECT_EQ(text_of(r2), "thismessage:/");
    EXPECT_EQ(part_body(m, 2), "two"); // a part without headers: its body after the empty line
    for (NqMID* x : {u1, u2, r2}) NqMidUnref(x);
    // A mixed root is the whole message: index 0, no body.
    NqMID* b = nullptr;
    EXPECT_EQ(MimeMultipartGetRoot(m, nullptr, nullptr, &b, nullptr, nullptr), 0);
    EXPECT_EQ(b, nullptr);
    MimeMultipartFree(m);
}

TEST_F(Multipart, BadBodiesAreRefusedWithNothingKept) {
    std::string many = "Content-Type: multipart/mixed; boundary=q\r\n\r\n";
    for (int i = 0; i < 255; i++) many += "--q\r\n\r\nx\r\n";
    many += "--q--";
    std::string header(20000, 'h');
    const std::string cases[] = {
        "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\n\r\nno close\r\n",
        "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\n\r\none\r\n--q\r\n\r\ntwo",
        "Content-Type: multipart/mixed; boundary=q\r\n\r\nno delimiter at all",
        many, // 255 parts and the root
        "Content-Type: multipart/mixed; boundary=q\r\n\r\n--q\r\nX-Long: " + header + "\r\n\r\nbody\r\n--q--",
    };
    for (const std::string& c : cases) {
        int32_t ok = 1;
        MimeMultipart* m = parse(c, &ok);
        EXPECT_EQ(ok, 0) << c.substr(0, 80);
        EXPECT_EQ(MimeMultipartCount(m), 1) << c.substr(0, 80);
        MimeMultipartFree(m);
    }
    // 254 parts fit.
    std::string fits = "Content-Type: multipart/mixed; boundary=q\r\n\r\n";
    for (int i = 0; i < 254; i++) fits += "--q\r\n\r\nx\r\n";
    int32_t ok = 0;
    MimeMultipart* m = parse(fits + "--q--", &ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(MimeMultipartCount(m), 255);
    MimeMultipartFree(m);
}

TEST_F(Multipart, TextFormWrittenOutReadsBackInPython) {
    int32_t ok = 0;
    MimeMultipart* m = parse(kRelated, &ok);
    ASSERT_EQ(ok, 1);
    NqMID *root = nullptr, *body = nullptr;
    ASSERT_EQ(MimeMultipartSerialize(m, nullptr, &root, &body), 1);
    NqMID* text = MimeHeaderToText(root);
    std::string message = text_of(text) + bytes_of(body);
    NqMidUnref(text);
    NqMidUnref(body);
    MimeHeaderFree(root);
    std::string path = testing::TempDir() + "written." + std::to_string(getpid()) + ".eml";
    {
        std::ofstream f(path, std::ios::binary);
        f << message;
    }
    std::string peer = python(with_path(kWalk, path));
    remove(path.c_str());
    if (peer.empty()) GTEST_SKIP() << "python3 not available";
    EXPECT_EQ(peer, "0:-\n1:" + hex_of("GIF89a") + "\n1:" + hex_of("<p>root</p>") + "\n1:" +
                        hex_of("notes") + "\n")
        << message;
}

TEST_F(Multipart, WspFormCountsInAUintvarAndReadsBack) {
    // 130 parts: the count takes two octets (0x81 0x02).
    NqMID* h = headers_of("Content-Type: application/vnd.wap.multipart.mixed\r\n\r\n");
    MimeMultipart* m = MimeMultipartNew(h, nullptr);
    for (int i = 0; i < 130; i++) {
        NqMID* ph = headers_of("Content-Type: text/plain\r\n\r\n");
        ASSERT_TRUE(MimeMultipartAddPart(m, ph, bytes_mid("part " + std::to_string(i))));
    }
    NqMID *root = nullptr, *body = nullptr;
    ASSERT_EQ(MimeMultipartSerialize(m, nullptr, &root, &body), 1);
    std::string wire = bytes_of(body);
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(uint8_t(wire[0]), 0x81);
    EXPECT_EQ(uint8_t(wire[1]), 0x02);
    // The first entry: header length, data length, the content-type value, the data.
    uint32_t hl = 0, dl = 0;
    int32_t k = UintvarDecode(&hl, reinterpret_cast<const uint8_t*>(wire.data()) + 2, 5);
    UintvarDecode(&dl, reinterpret_cast<const uint8_t*>(wire.data()) + 2 + k, 5);
    EXPECT_EQ(dl, 6u);
    EXPECT_EQ(wire.substr(2 + size_t(k) + 1 + hl, 6), "part 0");
    MimeMultipart* back = MimeMultipartNew(root, nullptr);
    EXPECT_EQ(MimeMultipartParse(back, body, 0, 0), 1);
    EXPECT_EQ(MimeMultipartCount(back), 131);
    EXPECT_EQ(part_body(back, 130), "part 129");
    NqMID* ph = nullptr;
    MimeMultipartGetPart(back, 7, &ph, nullptr, nullptr);
    EXPECT_EQ(header(ph, 21), "text/plain");
    MimeHeaderFree(ph);
    NqMidUnref(body);
    MimeMultipartFree(back);
}

// The form after a prefix: the prefix, the count in one octet, then the parts as the uintvar
// form writes them, read back to the same parts; 128 parts or more never take that octet.
TEST_F(Multipart, WspFormAfterAPrefixCountsInOneOctet) {
    for (int parts : {2, 127, 128, 130}) {
        MimeMultipartWriter* w = MimeMultipartWriterNew(nullptr);
        for (int i = 0; i < parts; i++)
            MimeMultipartWriterAddPart(w, headers_of("Content-Type: text/plain\r\n\r\n"),
                                       bytes_mid("part " + std::to_string(i)));
        NqMID* text = MimeMultipartWriterFinish(w);
        NqMID* h = headers_of("Content-Type: multipart/mixed; boundary=\"--VU.Vovazav.Boundary\"\r\n\r\n");
        NqMID* prefix = bytes_mid("\x01\x60");
        NqMID* after = WspEncodeMultipartAfter(prefix, h, text);
        NqMID* plain = WspEncodeMultipart(h, text);
        ASSERT_NE(plain, nullptr) << parts;
        if (parts >= 128) {
            EXPECT_EQ(after, nullptr) << parts;
        } else {
            ASSERT_NE(after, nullptr) << parts;
            std::string got = bytes_of(after), uintvar = bytes_of(plain);
            EXPECT_EQ(got, "\x01\x60" + std::string(1, char(parts)) + uintvar.substr(1)) << parts;
            NqMID* wspHeaders = headers_of("Content-Type: application/vnd.wap.multipart.mixed\r\n\r\n");
            NqMID* back = bytes_mid(got.substr(2)); // the binary form after the prefix
            MimeMultipart* m = MimeMultipartNew(wspHeaders, nullptr);
            EXPECT_EQ(MimeMultipartParse(m, back, 0, 0), 1);
            EXPECT_EQ(MimeMultipartCount(m), parts + 1);
            EXPECT_EQ(part_body(m, parts), "part " + std::to_string(parts - 1));
            MimeMultipartFree(m);
            NqMidUnref(back);
            NqMidUnref(after);
        }
        NqMidUnref(plain);
        NqMidUnref(prefix);
        NqMidUnref(text);
        MimeHeaderFree(h);
    }
}

TEST_F(Multipart, WriterWritesTheDefaultBoundary) {
    MimeMultipartWriter* w = MimeMultipartWriterNew(nullptr);
    MimeMultipartWriterAddPart(w, headers_of("Content-Type: text/plain\r\n\r\n"), bytes_mid("hi"));
    NqMID* out = MimeMultipartWriterFinish(w);
    EXPECT_EQ(bytes_of(out), "----VU.Vovazav.Boundary\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
                             "----VU.Vovazav.Boundary--");
    NqMidUnref(out);
}

TEST_F(Multipart, PythonsMultipartGoesToWspAndBackWithItsPartsIntact) {
    // Python writes a two-part multipart/related (an image and a WML deck); it goes into the
    // binary form and back into text, which Python reads again to the same types and bytes.
    std::string path = testing::TempDir() + "related." + std::to_string(getpid()) + ".eml";
    std::string made = python(with_path(R"(
from email.mime.multipart import MIMEMultipart
from email.mime.application import MIMEApplication
from email.mime.text import MIMEText
from email import policy
m = MIMEMultipart('related')
m.attach(MIMEApplication(bytes(range(256)) * 2, 'octet-stream'))
m.attach(MIMEText('<wml><card><p>deck</p></card></wml>', 'vnd.wap.wml', 'utf-8'))
open(PATH, 'wb').write(m.as_bytes(policy=policy.SMTP))
print('ok'))", path));
    if (made.empty()) GTEST_SKIP() << "python3 not available";
    std::string message = read_file(path);
    NqMID* h = MimeHeaderNew();
    int32_t taken = MimeHeaderParse(h, message.data(), int32_t(message.size()), 0, 0);
    NqMID* body = bytes_mid(message.substr(size_t(taken)));
    NqMID* wsp = WspEncodeMultipart(h, body);
    NqMidUnref(body);
    ASSERT_NE(wsp, nullptr);
    EXPECT_EQ(uint8_t(bytes_of(wsp)[0]), 2); // two parts
    NqMID* wspHeaders = headers_of("Content-Type: application/vnd.wap.multipart.related\r\n\r\n");
    NqMID* text = WspDecodeMultipart(wspHeaders, wsp);
    NqMidUnref(wsp);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(header(wspHeaders, 116), "--VU.Vovazav.Boundary");
    std::string back = "Content-Type: multipart/related; boundary=\"--VU.Vovazav.Boundary\"\r\n\r\n" + bytes_of(text);
    NqMidUnref(text);
    MimeHeaderFree(wspHeaders);
    MimeHeaderFree(h);
    std::string again = testing::TempDir() + "back." + std::to_string(getpid()) + ".eml";
    {
        std::ofstream f(again, std::ios::binary);
        f << back;
    }
    const char* types = R"(
import email, sys
for p in email.message_from_bytes(open(PATH, 'rb').read()).walk():
    print(p.get_content_type(), (p.get_payload(decode=True) or b'').hex())
)";
    std::string before = python(with_path(types, path));
    std::string after = python(with_path(types, again));
    remove(path.c_str());
    remove(again.c_str());
    EXPECT_EQ(after, before) << back;
}

} // namespace
