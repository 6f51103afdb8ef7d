// The engine's text codecs beside Python: Base64 beside the base64 module (RFC 4648's vectors
// and 2000 seeded random inputs, with line feeds inside for the partial count), uintvars beside
// a Python mb_u_int32 encoder at every group boundary, septets beside Python bit strings,
// dotted quads beside ipaddress; the common name of certificate subjects and hex text. Inputs
// lie at the end of their heap blocks, so that a read past the given length shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/util/strutil.h"
#include "tests/browser/engine/engine_fixture.h"

namespace {

std::string python(const std::string& program) {
    return run_command("python3 -c '" + program + "'");
}

std::vector<uint8_t> from_hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// A text in a block of exactly its length.
std::vector<char> exact(const std::string& s) {
    return std::vector<char>(s.begin(), s.end());
}

std::string decode(const std::string& text, int32_t* partial, int32_t* valid, int32_t* n) {
    std::vector<char> in = exact(text);
    std::vector<uint8_t> out(size_t(Base64DecodedSize(int32_t(text.size()))), 0xEE);
    *n = Base64DecodeEx(in.data(), int32_t(in.size()), out.data(), int32_t(out.size()), partial,
                        valid);
    EXPECT_EQ(out[size_t(*n)], 0) << "the output ends with a NUL";
    return std::string(out.begin(), out.begin() + *n);
}

TEST(Base64, RfcVectorsAndTheEdges) {
    struct Case {
        std::string plain, encoded;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"},
                   {"abc", "YWJj"},
                   {"ab", "YWI="}};
    for (const Case& c : vectors) {
        std::vector<char> out(c.encoded.size());
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(c.plain.data()),
                               int32_t(c.plain.size()), out.data(), int32_t(out.size())),
                  int32_t(c.encoded.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.encoded);
        if (!c.encoded.empty()) { // one byte short: refused, nothing written
            EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(c.plain.data()),
                                   int32_t(c.plain.size()), out.data(), int32_t(out.size()) - 1),
                      0);
        }
        int32_t partial = -1, valid = -1, n = 0;
        EXPECT_EQ(decode(c.encoded, &partial, &valid, &n), c.plain);
        EXPECT_EQ(partial, 0);
        EXPECT_EQ(valid, 1);
    }
    // A final line feed ends the text inside a group: without a partial pointer nothing, with
    // one the bytes before it and one character kept.
    std::vector<char> in = exact("YWJj\n");
    uint8_t out[8];
    int32_t valid = -1, partial = -1;
    EXPECT_EQ(Base64DecodeEx(in.data(), 5, out, 8, nullptr, &valid), 0);
    EXPECT_EQ(Base64DecodeEx(in.data(), 5, out, 8, &partial, &valid), 3);
    EXPECT_EQ(partial, 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "abc");
    // A buffer smaller than length * 3 / 4 + 1: 0, valid, nothing written.
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(Base64DecodeEx(in.data(), 4, out, 3, &partial, &valid), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(out[0], 0xEE);
}

// A length near 2^31 with a small buffer is refused before anything is read: the size test is
// not made in 32 bits (where 0x60000000 * 3 wraps to a small number).
TEST(Base64, AHugeLengthIsRefusedUnread) {
    std::vector<char> in = exact("YWJj");
    uint8_t out[16];
    memset(out, 0xEE, sizeof out);
    for (int32_t length : {0x60000000, 0x7FFFFFFF, 0x55555556}) {
        int32_t valid = -1;
        EXPECT_EQ(Base64DecodeEx(in.data(), length, out, 16, nullptr, &valid), 0) << length;
        EXPECT_EQ(valid, 1);
        EXPECT_EQ(out[0], 0xEE);
    }
}

TEST(Base64, BesidePythonOn2000RandomInputs) {
    std::string lines =
        python("import base64, random\n"
               "r = random.Random(137)\n"
               "for i in range(2000):\n"
               "    data = bytes(r.randrange(256) for _ in range(r.randrange(0, 120)))\n"
               "    enc = base64.b64encode(data).decode()\n"
               "    cuts = sorted(r.randrange(0, len(enc) + 1) for _ in range(r.randrange(1, 4)))\n"
               "    text = enc\n"
               "    for c in reversed(cuts): text = text[:c] + \"\\n\" + text[c:]\n"
               "    assert base64.b64decode(text) == data\n"
               "    print(data.hex() or \"-\", enc or \"-\", \",\".join(map(str, cuts)))\n");
    std::istringstream in(lines);
    std::string hex, enc, cuts;
    int32_t count = 0;
    while (in >> hex >> enc >> cuts) {
        if (hex == "-") hex.clear();
        if (enc == "-") enc.clear();
        std::vector<uint8_t> data = from_hex(hex);
        std::string plain(data.begin(), data.end());
        std::vector<char> out(enc.size());
        ASSERT_EQ(Base64Encode(data.data(), int32_t(data.size()), out.data(), int32_t(out.size())),
                  int32_t(enc.size()));
        ASSERT_EQ(std::string(out.begin(), out.end()), enc);
        // The line feeds: skipped and reported as not valid, the bytes as Python's.
        std::string text = enc;
        std::vector<size_t> at;
        std::stringstream cs(cuts);
        for (std::string c; std::getline(cs, c, ',');)
            at.push_back(size_t(std::stoul(c)));
        for (size_t k = at.size(); k-- > 0;)
            text.insert(at[k], "\n");
        int32_t partial = -1, valid = -1, n = 0;
        std::string got = decode(text, &partial, &valid, &n);
        // Final line feeds end the text inside a group: they are the characters kept.
        int32_t trailing = int32_t(std::count(at.begin(), at.end(), enc.size()));
        ASSERT_EQ(partial, trailing) << text;
        ASSERT_EQ(got, plain) << text;
        ASSERT_EQ(valid, 0);
        // Split at the first line feed, carrying the partial group over to the second call.
        size_t split = at.front() + 1;
        std::string first = decode(text.substr(0, split), &partial, &valid, &n);
        std::string rest = text.substr(split - size_t(partial));
        std::string second = decode(rest, &partial, &valid, &n);
        ASSERT_EQ(first + second, plain) << text;
        count++;
    }
    EXPECT_EQ(count, 2000);
}

TEST(Uintvar, BesideAPythonEncoderAtEveryBoundary) {
    std::string lines =
        python("def mb(v):\n"
               "    out = [v & 0x7f]\n"
               "    v >>= 7\n"
               "    while v:\n"
               "        out.append(0x80 | (v & 0x7f))\n"
               "        v >>= 7\n"
               "    return bytes(reversed(out))\n"
               "vals = {0, 0xFFFFFFFF}\n"
               "for k in range(1, 33): vals |= {(1 << k) - 1, 1 << k if k < 32 else 0}\n"
               "for v in sorted(vals): print(v, mb(v).hex())\n");
    std::istringstream in(lines);
    uint64_t value;
    std::string hex;
    int32_t count = 0;
    while (in >> value >> hex) {
        std::vector<uint8_t> want = from_hex(hex);
        uint8_t out[5];
        int32_t n = UintvarEncode(uint32_t(value), out, 5);
        ASSERT_EQ(std::vector<uint8_t>(out, out + n), want) << value;
        EXPECT_EQ(UintvarEncode(uint32_t(value), nullptr, 0), n);
        EXPECT_EQ(UintvarEncode(uint32_t(value), out, n - 1), 0);
        uint32_t back = 0;
        EXPECT_EQ(UintvarDecode(&back, want.data(), int32_t(want.size())), n);
        EXPECT_EQ(back, uint32_t(value));
        EXPECT_EQ(UintvarDecode(nullptr, want.data(), int32_t(want.size())), n);
        if (n > 1) { // cut short: no last octet within the length
            EXPECT_EQ(UintvarDecode(&back, want.data(), n - 1), 0);
        }
        count++;
    }
    EXPECT_GE(count, 60);
}

// Refused: empty, a leading 0x80, no last octet within five, and more than 32 bits (five
// octets carry 35).
TEST(Uintvar, MalformedIsZero) {
    struct Case {
        std::vector<uint8_t> bytes;
        int32_t length;
    } cases[] = {
        {{0x81, 0x00}, 2},
        {{0x80, 0x01}, 0},
        {{0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, 0},
        {{0x90, 0x80, 0x80, 0x80, 0x00}, 0}, // 2^32
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0}, // 2^35 - 1
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 5}, // 2^32 - 1
        {{0x81}, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> in = c.bytes; // exactly its length
        uint32_t value = 0;
        EXPECT_EQ(UintvarDecode(&value, in.data(), int32_t(in.size())), c.length);
    }
    uint32_t value = 7;
    EXPECT_EQ(UintvarDecode(&value, nullptr, 3), 0);
    EXPECT_EQ(value, 7u);
}

// Septets beside Python's bit strings: every count from 0 to 40 (a partial last octet at each
// of its seven fills) over seeded values, packed into a block of exactly the packed size and
// unpacked from one, so that a write or read past either shows.
TEST(Septet, BesidePythonBitStrings) {
    std::string lines =
        python("import random\n"
               "rng = random.Random(145)\n"
               "for n in range(41):\n"
               "    v = [rng.randrange(128) for _ in range(n)]\n"
               "    if n == 8: v = [0x7F] * 8\n"
               "    bits = \"\".join(format(x, \"07b\") for x in v)\n"
               "    bits += \"0\" * (-len(bits) % 8)\n"
               "    packed = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))\n"
               "    print(n, bytes(v).hex() or \"-\", packed.hex() or \"-\")\n");
    std::istringstream in(lines);
    int32_t n;
    std::string vhex, phex;
    int32_t count = 0;
    while (in >> n >> vhex >> phex) {
        std::vector<uint8_t> values = from_hex(vhex == "-" ? "" : vhex);
        std::vector<uint8_t> want = from_hex(phex == "-" ? "" : phex);
        ASSERT_EQ(values.size(), size_t(n));
        EXPECT_EQ(Septet8PackedSize(n), int32_t(want.size())) << n;
        std::vector<uint8_t> packed(want.size());
        EXPECT_EQ(Septet8Pack(values.data(), n, packed.data()), int32_t(want.size())) << n;
        EXPECT_EQ(packed, want) << n;
        std::vector<uint8_t> back(size_t(n), 0xEE);
        EXPECT_EQ(Septet8Unpack(back.data(), n, want.data()), int32_t(want.size())) << n;
        EXPECT_EQ(back, values) << n;
        count++;
    }
    EXPECT_EQ(count, 41);
    // Eight 0x7F values fill seven octets exactly.
    uint8_t ones[8] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F}, out[7];
    EXPECT_EQ(Septet8Pack(ones, 8, out), 7);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 7), std::vector<uint8_t>(7, 0xFF));
}

// A value wider than seven bits or a negative count is refused with nothing written.
TEST(Septet, BadInputIsRefusedWhole) {
    uint8_t values[3] = {0x01, 0x80, 0x02}, out[3] = {0xAA, 0xAA, 0xAA};
    EXPECT_EQ(Septet8Pack(values, 3, out), -1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 3), std::vector<uint8_t>(3, 0xAA));
    EXPECT_EQ(Septet8Pack(values, -1, out), -1);
    EXPECT_EQ(Septet8Unpack(values, -1, out), -1);
    EXPECT_EQ(Septet8PackedSize(-1), -1);
    EXPECT_EQ(Septet8Pack(nullptr, 0, nullptr), 0);
    EXPECT_EQ(Septet8Unpack(nullptr, 0, nullptr), 0);
    EXPECT_EQ(Septet8Pack(nullptr, 2, out), -1);
}

// The one-to-three-digit rule holds where Python's ipaddress differs: it refuses leading zeros
// ("010.0.0.1"), which here read as decimal.
TEST(InetAddr, BesidePythonsIpaddress) {
    const char* texts[] = {"10.0.0.1",  "0.0.0.0",    "255.255.255.255", "192.168.1.254",
                           "256.1.1.1", "1.2.3",      "1.2.3.4.5",       "1..2.3",
                           "",          "1.2.3.4 ",   " 1.2.3.4",        "1.2.3.-4",
                           "1.2.3.a",   "1234.1.1.1", ".1.2.3",          "1.2.3.",
                           "+1.2.3.4",  "1.2.3.4\n"};
    std::string program = "import ipaddress\nfor t in [";
    for (const char* t : texts) {
        std::string s = t;
        program += "\"";
        for (char c : s)
            program += c == '\n' ? std::string("\\n") : std::string(1, c);
        program += "\",";
    }
    program += "]:\n    try: print(int(ipaddress.IPv4Address(t)))\n    except ValueError: "
               "print(-1)\n";
    std::istringstream in(python(program));
    for (const char* t : texts) {
        int64_t want = -2;
        in >> want;
        std::vector<char> text(t, t + strlen(t) + 1);
        uint32_t address = 0xDEADBEEF;
        int32_t ok = InetAddrParse(text.data(), &address);
        EXPECT_EQ(ok, want >= 0 ? 1 : 0) << '"' << t << '"';
        EXPECT_EQ(address, want >= 0 ? uint32_t(want) : 0xDEADBEEFu) << t;
    }
    struct Own {
        const char* text;
        uint32_t address;
    } own[] = {{"010.0.0.1", 0x0A000001}, {"1.2.3.04", 0x01020304}, {"000.000.000.000", 0}};
    for (const Own& o : own) {
        uint32_t address = 1;
        EXPECT_EQ(InetAddrParse(o.text, &address), 1) << o.text;
        EXPECT_EQ(address, o.address);
    }
}

// A token cursor steps past empty tokens to the next non-empty one and past its delimiter; the
// text is read, never cut.
TEST(Tokens, EmptyTokensAreSkipped) {
    struct Case {
        const char* text;
        char delimiter;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,,b,,,c,", ',', {"a", "b", "c"}},
        {",,x", ',', {"x"}},
        {"abc", ',', {"abc"}},
        {",,,", ',', {}},
        {"", ',', {}},
        {"a b  c", ' ', {"a", "b", "c"}},
        {"a;b,c", ';', {"a", "b,c"}},
    };
    for (const Case& c : cases) {
        std::string copy = c.text;
        const char* cursor = copy.c_str();
        std::vector<std::string> got;
        int32_t length = -1;
        while (const char* token = StrSkipEmptyTokens(&cursor, c.delimiter, &length)) {
            ASSERT_TRUE(token >= copy.c_str() && token + length <= copy.c_str() + copy.size());
            got.emplace_back(token, size_t(length));
            ASSERT_LE(got.size(), 8u) << c.text; // the cursor always moves on
        }
        EXPECT_EQ(got, c.tokens) << c.text;
        EXPECT_EQ(length, 0);
        EXPECT_EQ(cursor, copy.c_str() + copy.size()) << "on the NUL: " << c.text;
        EXPECT_EQ(copy, c.text);
    }
    // The cursor stops just past the token's delimiter, so the next empty tokens are still there.
    const char* text = ",,ab,,c";
    const char* cursor = text;
    int32_t length = 0;
    EXPECT_EQ(StrSkipEmptyTokens(&cursor, ',', &length), text + 2);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(cursor, text + 5);
    const char* none = nullptr;
    EXPECT_EQ(StrSkipEmptyTokens(&none, ',', &length), nullptr);
    EXPECT_EQ(StrSkipEmptyTokens(nullptr, ',', &length), nullptr);
    cursor = text;
    EXPECT_EQ(StrSkipEmptyTokens(&cursor, '\0', &length), nullptr);
    EXPECT_EQ(cursor, text);
}

TEST(CertName, TheCommonNameOfASubject) {
    struct Case {
        std::string subject;
        const char* want; // null: none
    } cases[] = {
        {"/C=DE/CN=host/O=x", "host"},
        {"/CN=a/b/O=x", "a/b"}, // a slash that begins no attribute stays
        {"/CN=a/1=x/OU=y", "a/1=x"},
        {"/CN=a/=x", "a/=x"},
        {"/CN=last", "last"},
        {"/CN=", ""},
        {"/C=DE/O=x", nullptr},
        {"CN=host", nullptr},
        {"/O=x/CN=one/CN=two", "one"},
        {"/CN=a/OU", "a/OU"},                    // letters without "=" at the end
        {std::string("/CN=ab\0/O=x", 11), "ab"}, // a NUL ends the subject
    };
    for (const Case& c : cases) {
        std::vector<char> in = exact(c.subject);
        int32_t length = -1;
        const char* got = CertSubjectCommonName(in.data(), int32_t(in.size()), &length);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << c.subject;
            EXPECT_EQ(length, 0);
        } else {
            ASSERT_NE(got, nullptr) << c.subject;
            EXPECT_EQ(std::string(got, size_t(length)), c.want) << c.subject;
        }
    }
    std::vector<char> cut = exact("/CN=abcdef");
    int32_t length = 0;
    const char* value = CertSubjectCommonName(cut.data(), 6, &length); // "/CN=ab" only
    EXPECT_EQ(std::string(value, size_t(length)), "ab");
}

TEST(HexText, PairsAndFailures) {
    uint8_t out[4];
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(StrHexDecode("0a0B", 4, out, 4), 2);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x0B);
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(StrHexDecode("4g", 2, out, 4), -1);
    EXPECT_EQ(out[0], 0x04); // the byte begun is stored
    EXPECT_EQ(out[1], 0xEE);
    memset(out, 0xEE, sizeof out);
    EXPECT_EQ(StrHexDecode("0102030405", 10, out, 4), -1); // longer than twice the buffer
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(StrHexDecode("abc", 3, out, 2), 2); // a lone last digit
    EXPECT_EQ(out[1], 0x0C);
    char hex[8];
    const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
    StrHexEncode(bytes, 3, hex);
    EXPECT_EQ(std::string(hex, 6), "00ab7f");
}

} // namespace
