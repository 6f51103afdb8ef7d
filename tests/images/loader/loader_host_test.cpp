// What the loader reads of a boot image, on the host: the boot URL, gzip members made by Debian's
// gzip and by python3's zlib (gzip -t says which are sound), the inflate into a bounded buffer,
// the image starts, ELF files made by gcc and patched, and signatures made by openssl.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/loader/boot_image.h"
#include "images/loader/sig_check.h"
#include "images/loader/tee.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/archive_files.h"

namespace {

using archive_files::Bytes;
using archive_files::read_file;
using archive_files::write_file;

// A shell command in dir (its own redirections kept); true when it exits 0.
bool run_in(const std::string& dir, const std::string& command) {
    return archive_files::run_in(dir, "(" + command + ")");
}

TEST(LoaderUrl, Table) {
    struct Case {
        const char* url;
        BootUrlKind kind;
        const char* path;
        u32 address;
    } cases[] = {
        {"file:///ucrvl.image", kBootUrlFile, "ucrvl.image", 0},
        {"file:ucrvl.image", kBootUrlFile, "ucrvl.image", 0},
        {"file://////ucrvl.image", kBootUrlFile, "ucrvl.image", 0},
        {"file:///dir/a.img", kBootUrlFile, "dir/a.img", 0},
        {"file:///", kBootUrlBad, nullptr, 0},
        {"file:", kBootUrlBad, nullptr, 0},
        {"fil:///ucrvl.image", kBootUrlBad, nullptr, 0},
        {"files:///ucrvl.image", kBootUrlBad, nullptr, 0},
        {"http:///ucrvl.image", kBootUrlBad, nullptr, 0},
        {"FILE:///ucrvl.image", kBootUrlBad, nullptr, 0},
        {"file", kBootUrlBad, nullptr, 0},
        {"", kBootUrlBad, nullptr, 0},
        {"tftp://10.0.0.2/boot/ucrvl.image", kBootUrlTftp, "/boot/ucrvl.image", 0x0200000Au},
        {"tftp:10.0.0.2/x", kBootUrlTftp, "/x", 0x0200000Au},
        {"tftp://10.0.0.2", kBootUrlBad, nullptr, 0},
        {"tftp://host/x", kBootUrlBad, nullptr, 0},
        {"tftp://10.0.0.256/x", kBootUrlBad, nullptr, 0},
    };
    for (const Case& c : cases) {
        BootUrl u = bootUrlParse(c.url);
        EXPECT_EQ(u.kind, c.kind) << c.url;
        if (c.kind == kBootUrlBad) continue;
        EXPECT_STREQ(u.path, c.path) << c.url;
        if (c.kind == kBootUrlTftp) {
            // parse_dotted_quad's word: the first part in the low byte.
            u32 want = c.address, got = u.address;
            EXPECT_TRUE(got == want || __builtin_bswap32(got) == want) << c.url;
        }
    }
}

TEST(LoaderImage, Starts) {
    struct Case {
        Bytes data;
        BootImageKind kind;
    } cases[] = {
        {Bytes{'E', 'P', 'O', 'C', 'A', 'R', 'M', ' ', 'R', 'O', 'M', ' ', ' ', ' ', ' ', ' ', 1},
         kBootImageRom},
        {Bytes{'E', 'P', 'O', 'C', 'A', 'R', 'M', ' ', 'R', 'O', 'M', ' ', ' ', ' ', ' '},
         kBootImageUnknown},
        {Bytes{0x00, 0x00, 0xA0, 0xE1, 5}, kBootImageNop},
        {Bytes{0xE1, 0xA0, 0x00, 0x00}, kBootImageUnknown},
        {Bytes{0x7F, 'E', 'L', 'F'}, kBootImageElf},
        {Bytes{0x7F, 'E', 'L'}, kBootImageUnknown},
        {Bytes{0x1F, 0x00, 0xA0, 0xE1}, kBootImageUnknown},
        {Bytes{}, kBootImageUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bootImageKind(c.data.data(), u32(c.data.size())), c.kind) << c.data.size();
}

// Some data that compresses, some that does not.
Bytes payload(u32 size, u32 seed) {
    Bytes b(size);
    u32 x = seed;
    for (u32 i = 0; i < size; i++) {
        x = x * 1103515245u + 12345u;
        b[i] = i % 3000 < 1500 ? u8('a' + i % 7) : u8(x >> 16);
    }
    return b;
}

struct Inflated {
    s32 state;
    Bytes out;
};

// The member through the header check and the inflate in pieces of piece bytes, as the loader
// reads clusters.
Inflated inflate_member(const Bytes& gz, u32 room, u32 piece) {
    Inflated r{-1, {}};
    u32 header = 0;
    u32 first = u32(gz.size()) < piece ? u32(gz.size()) : piece;
    s32 h = gzipHeaderLength(gz.data(), first, &header);
    if (h != kGzipHeaderOk) {
        r.state = -10 - h;
        return r;
    }
    r.out.assign(room, 0);
    BootInflate inf{};
    EXPECT_EQ(bootInflateStart(&inf, r.out.data(), room), Z_OK);
    s32 state = bootInflateFeed(&inf, gz.data() + header, first - header);
    for (u32 at = first; state == kInflateMore && at < gz.size(); at += piece) {
        u32 n = u32(gz.size()) - at < piece ? u32(gz.size()) - at : piece;
        state = bootInflateFeed(&inf, gz.data() + at, n);
    }
    r.state = bootInflateAtEnd(&inf);
    r.out.resize(bootInflateOutput(&inf));
    bootInflateEnd(&inf);
    return r;
}

// A gzip member written by python3's zlib and struct with the header fields asked for.
Bytes python_member(const std::string& dir, const Bytes& data, const std::string& flags) {
    write_file(dir + "/in", data);
    std::string script =
        "import struct,sys,zlib\n"
        "d=open('in','rb').read()\n"
        "f=" + flags + "\n"
        "h=bytearray(b'\\x1f\\x8b\\x08'+bytes([f])+b'\\0\\0\\0\\0\\0\\3')\n"
        "if f&4: h+=struct.pack('<H',5)+b'extra'\n"
        "if f&8: h+=b'name.bin\\0'\n"
        "if f&16: h+=b'a comment\\0'\n"
        "if f&2: h+=struct.pack('<H',zlib.crc32(bytes(h))&0xffff)\n"
        "c=zlib.compressobj(9,zlib.DEFLATED,-15)\n"
        "b=c.compress(d)+c.flush()\n"
        "open('out.gz','wb').write(bytes(h)+b+struct.pack('<II',zlib.crc32(d),len(d)))\n";
    write_file(dir + "/mk.py", Bytes(script.begin(), script.end()));
    EXPECT_TRUE(run_in(dir, "python3 mk.py"));
    return read_file(dir + "/out.gz");
}

TEST(LoaderGzip, HeadersAgainstGzip) {
    std::string dir = archive_files::temp_dir();
    Bytes data = payload(100000, 1);
    write_file(dir + "/image.bin", data);
    ASSERT_TRUE(run_in(dir, "gzip -n -c image.bin > plain.gz && gzip -c image.bin > named.gz"));
    struct Case {
        const char* name;
        Bytes gz;
    } cases[] = {
        {"gzip -n", read_file(dir + "/plain.gz")},
        {"gzip with FNAME", read_file(dir + "/named.gz")},
        {"FEXTRA", python_member(dir, data, "4")},
        {"FCOMMENT", python_member(dir, data, "16")},
        {"FHCRC", python_member(dir, data, "2")},
        {"all four", python_member(dir, data, "2|4|8|16")},
        {"reserved 0x20", python_member(dir, data, "0x20")},
        {"reserved 0x80 with FNAME", python_member(dir, data, "0x88")},
    };
    for (const Case& c : cases) {
        write_file(dir + "/t.gz", c.gz);
        bool sound = run_in(dir, "gzip -t t.gz 2>/dev/null");
        Inflated r = inflate_member(c.gz, 200000, 512);
        if (sound) {
            EXPECT_EQ(r.state, kInflateDone) << c.name;
            EXPECT_EQ(r.out, data) << c.name;
        } else {
            EXPECT_EQ(r.state, -10 - kGzipBadFlags) << c.name;
        }
    }
    // The header check alone: the named member's flag, method 7, and a name running past the
    // first cluster.
    Bytes named = read_file(dir + "/named.gz");
    EXPECT_EQ(named[3] & 8, 8);
    u32 header = 0;
    Bytes method7 = named;
    method7[2] = 7;
    EXPECT_EQ(gzipHeaderLength(method7.data(), 512, &header), kGzipBadMethod);
    EXPECT_STREQ(gzipHeaderText(kGzipBadMethod), "Unsupported gzip compression type");
    EXPECT_STREQ(gzipHeaderText(kGzipBadFlags), "Unsupported gzip header options");
    EXPECT_EQ(gzipHeaderLength(named.data(), 14, &header), kGzipHeaderLong);
    EXPECT_EQ(gzipHeaderLength(named.data(), 512, &header), kGzipHeaderOk);
    EXPECT_EQ(header, 10u + sizeof "image.bin");
}

TEST(LoaderGzip, DamagedStreamsAreNeverDone) {
    std::string dir = archive_files::temp_dir();
    Bytes data = payload(60000, 2);
    write_file(dir + "/image.bin", data);
    ASSERT_TRUE(run_in(dir, "gzip -n -c image.bin > a.gz"));
    Bytes gz = read_file(dir + "/a.gz");
    // Cut anywhere past the header: short, never started.
    for (size_t cut : {size_t(30), gz.size() / 2, gz.size() - 9, gz.size() - 4, gz.size() - 1}) {
        Bytes part(gz.begin(), gz.begin() + long(cut));
        EXPECT_EQ(inflate_member(part, 100000, 512).state, kInflateShort) << cut;
    }
    // The trailer's CRC-32 and length.
    Bytes crc = gz;
    crc[gz.size() - 8] ^= 1;
    EXPECT_EQ(inflate_member(crc, 100000, 512).state, kInflateTrailer);
    Bytes isize = gz;
    isize[gz.size() - 1] ^= 1;
    EXPECT_EQ(inflate_member(isize, 100000, 512).state, kInflateTrailer);
    // A flipped byte inside the deflate data: gzip -t refuses it, so must the loader.
    for (size_t at : {size_t(40), gz.size() / 3, gz.size() - 20}) {
        Bytes bad = gz;
        bad[at] ^= 0x55;
        write_file(dir + "/t.gz", bad);
        ASSERT_FALSE(run_in(dir, "gzip -t t.gz 2>/dev/null")) << at;
        s32 state = inflate_member(bad, 100000, 512).state;
        EXPECT_TRUE(state == kInflateBad || state == kInflateTrailer || state == kInflateShort ||
                    state == kInflateFull)
            << at << " " << state;
    }
    // Pieces of any size give the same.
    for (u32 piece : {11u, 512u, 4096u, 1u << 20})
        EXPECT_EQ(inflate_member(gz, 100000, piece).out, data) << piece;
}

TEST(LoaderGzip, BufferFilledExactly) {
    std::string dir = archive_files::temp_dir();
    Bytes data = payload(50000, 3);
    write_file(dir + "/image.bin", data);
    ASSERT_TRUE(run_in(dir, "gzip -n -c image.bin > a.gz"));
    Bytes gz = read_file(dir + "/a.gz");
    // The room is the buffer less its last page: an image of exactly that size starts.
    const u32 buffer = 50000 + 4096;
    Inflated exact = inflate_member(gz, buffer - 4096, 512);
    EXPECT_EQ(exact.state, kInflateDone);
    EXPECT_EQ(exact.out, data);
    EXPECT_EQ(inflate_member(gz, buffer - 4096 - 1, 512).state, kInflateFull);
    EXPECT_EQ(inflate_member(gz, 1000, 512).state, kInflateFull);
}

// ELF files made by gcc, linked where the images are, then patched.
struct ElfFixture {
    std::string dir = archive_files::temp_dir();
    Bytes elf;
    ElfFixture() {
        write_file(dir + "/m.c", Bytes{'i', 'n', 't', ' ', 'm', 'a', 'i', 'n', '(', ')', '{',
                                       'r', 'e', 't', 'u', 'r', 'n', ' ', '0', ';', '}', '\n'});
        EXPECT_TRUE(run_in(dir, "gcc -static -no-pie -Wl,-Ttext-segment=0x10400000 -o m m.c"));
        elf = read_file(dir + "/m");
    }
};

u64 get(const Bytes& b, size_t at, unsigned n) {
    u64 v = 0;
    memcpy(&v, b.data() + at, n);
    return v;
}
void put(Bytes& b, size_t at, u64 v, unsigned n) {
    memcpy(b.data() + at, &v, n);
}

TEST(LoaderElf, ProgramHeaderWalk) {
    ElfFixture f;
    ASSERT_GT(f.elf.size(), 64u);
    const ElfBootLimits limits{0x10000000u, 0x14000000u, 0x12000000u, 0x12400000u,
                               4096 - 0x11C};
    ElfBootInfo info{};
    ASSERT_EQ(elfBootCheck(f.elf.data(), u32(f.elf.size()), limits, &info), nullptr);
    EXPECT_EQ(info.entry, u32(get(f.elf, 24, 8)));
    EXPECT_EQ(info.phnum, u32(get(f.elf, 56, 2)));
    EXPECT_GE(info.segments, 2u);
    u64 phoff = get(f.elf, 32, 8);
    // The first loadable program header with file bytes.
    size_t ph = 0;
    for (u32 i = 0; i < info.phnum; i++) {
        size_t at = phoff + 56 * i;
        if (get(f.elf, at, 4) == 1 && get(f.elf, at + 32, 8) > 0) {
            ph = at;
            break;
        }
    }
    ASSERT_NE(ph, 0u);
    struct Case {
        const char* name;
        size_t at;
        u64 value;
        unsigned size;
    } cases[] = {
        {"phnum 1000", 56, 1000, 2},
        {"phentsize 32", 54, 32, 2},
        {"program headers past the file", 32, f.elf.size() - 8, 8},
        {"a segment below SDRAM", ph + 16, 0x0F000000u, 8},
        {"a segment above SDRAM", ph + 16, 0x14000000u - 16, 8},
        {"a segment past 4 GB", ph + 16, 0x110400000ull, 8},
        {"a segment over the boot buffer", ph + 16, 0x123FF000u, 8},
        {"a segment past the file", ph + 8, f.elf.size(), 8},
        {"a segment whose size wraps", ph + 32, ~0ull - 8, 8},
    };
    for (const Case& c : cases) {
        Bytes bad = f.elf;
        put(bad, c.at, c.value, c.size);
        if (c.at == ph + 16) put(bad, ph + 24, c.value, 8); // virtual = physical
        EXPECT_NE(elfBootCheck(bad.data(), u32(bad.size()), limits, &info), nullptr) << c.name;
    }
    Bytes split = f.elf;
    put(split, ph + 24, get(split, ph + 24, 8) + 0x1000, 8);
    EXPECT_NE(elfBootCheck(split.data(), u32(split.size()), limits, &info), nullptr)
        << "virtual and physical differ";
    // A shorter file than the header says.
    EXPECT_NE(elfBootCheck(f.elf.data(), 40, limits, &info), nullptr);
}

// Keys and signatures made by openssl; the loader only verifies.
struct Signer {
    std::string dir = archive_files::temp_dir();
    Bytes modulus, exponent;
    explicit Signer(const char* name = "k") {
        std::string k = name;
        EXPECT_TRUE(run_in(dir, "openssl genrsa -out " + k + ".pem 512 2>/dev/null"));
        EXPECT_TRUE(run_in(dir, "openssl rsa -in " + k + ".pem -modulus -noout | "
                                "sed 's/^Modulus=/00/' | tr -d '\\n' > " + k + ".n"));
        modulus = hex(read_file(dir + "/" + k + ".n"));
        exponent = {0x01, 0x00, 0x01};
    }
    static Bytes hex(const Bytes& text) {
        Bytes out;
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            out.push_back(u8(std::stoi(std::string(text.begin() + long(i), text.begin() + long(i) + 2), nullptr, 16)));
        return out;
    }
    SigPublicKey key() const {
        return {modulus.data(), u32(modulus.size()), exponent.data(), u32(exponent.size())};
    }
    // The ".sig" of a file: its MD5 and the PKCS#1 v1.5 signature of those 16 bytes.
    Bytes sign(const std::string& file, const char* key = "k", const char* dgst = "md5") {
        EXPECT_TRUE(run_in(dir, std::string("openssl dgst -") + dgst + " -binary " + file +
                                    " > d.bin && openssl pkeyutl -sign -inkey " + key +
                                    ".pem -pkeyopt rsa_padding_mode:pkcs1 -in d.bin -out s.bin"));
        Bytes d = read_file(dir + "/d.bin"), s = read_file(dir + "/s.bin");
        d.insert(d.end(), s.begin(), s.end());
        return d;
    }
};

Bytes md5_of(const Bytes& b) {
    std::string dir = archive_files::temp_dir();
    write_file(dir + "/f", b);
    EXPECT_TRUE(run_in(dir, "openssl dgst -md5 -binary f > d"));
    return read_file(dir + "/d");
}

TEST(LoaderSignature, OpensslSignatures) {
    Signer s;
    ASSERT_EQ(s.modulus.size(), kSigModulusBytes);
    Bytes image = payload(30000, 4);
    write_file(s.dir + "/ucrvl.image", image);
    Bytes sig = s.sign("ucrvl.image");
    ASSERT_EQ(sig.size(), kSigFileBytes);
    const u8* digest = sig.data();
    const u8* block = sig.data() + kSigDigestBytes;
    EXPECT_EQ(pkcs1CheckWith(s.key(), block, digest), 0);
    // The digest the loader computes of the bytes it loaded is what the signature must recover.
    EXPECT_EQ(pkcs1CheckWith(s.key(), block, md5_of(image).data()), 0);
    Bytes flipped_image = image;
    flipped_image[1234] ^= 1;
    EXPECT_EQ(pkcs1CheckWith(s.key(), block, md5_of(flipped_image).data()), 1);
    // Another key's signature.
    Signer other("other");
    EXPECT_EQ(pkcs1CheckWith(other.key(), block, digest), 1);
    // One flipped byte anywhere in the ".sig".
    for (u32 at : {0u, 7u, 15u, 16u, 40u, 79u}) {
        Bytes bad = sig;
        bad[at] ^= 0x10;
        EXPECT_EQ(pkcs1CheckWith(s.key(), bad.data() + kSigDigestBytes, bad.data()), 1) << at;
    }
    // A signature that recovers 20 bytes (a SHA-1 digest) whose first 16 are the digest.
    write_file(s.dir + "/d16", Bytes(digest, digest + 16));
    Bytes twenty(digest, digest + 16);
    twenty.insert(twenty.end(), {1, 2, 3, 4});
    write_file(s.dir + "/d20", twenty);
    ASSERT_TRUE(run_in(s.dir, "openssl pkeyutl -sign -inkey k.pem -pkeyopt rsa_padding_mode:pkcs1 "
                              "-in d20 -out s20"));
    Bytes s20 = read_file(s.dir + "/s20");
    ASSERT_EQ(s20.size(), kSigBlockBytes);
    EXPECT_EQ(pkcs1CheckWith(s.key(), s20.data(), digest), 1);
    // A raw RSA block without the padding.
    ASSERT_TRUE(run_in(s.dir, "head -c 63 /dev/zero > z && cat d16 z | head -c 64 > raw && "
                              "openssl pkeyutl -sign -inkey k.pem -pkeyopt rsa_padding_mode:none "
                              "-in raw -out sraw 2>/dev/null || true"));
    Bytes sraw = read_file(s.dir + "/sraw");
    if (sraw.size() == kSigBlockBytes) {
        EXPECT_EQ(pkcs1CheckWith(s.key(), sraw.data(), digest), 1);
    }
}

TEST(LoaderSignature, FileNames) {
    struct Case {
        const char* package;
        const char* sig;
    } cases[] = {
        {"ucrvl.image", "ucrvl.sig"},
        {"a.b.c", "a.sig"},
        {".hidden", ".sig"},
        {"noext", nullptr},
    };
    for (const Case& c : cases) {
        char out[64];
        ErrorCode e = sigFileName(out, sizeof out, c.package);
        if (c.sig) {
            EXPECT_EQ(e, 0u) << c.package;
            EXPECT_STREQ(out, c.sig) << c.package;
        } else {
            EXPECT_EQ(e, kSigNoName) << c.package;
        }
    }
    char small[6];
    EXPECT_EQ(sigFileName(small, sizeof small, "ucrvl.image"), kSigNoName);
}

// A device that keeps what it is given, taking at most `limit` bytes a write.
struct Sink {
    CharDevice device;
    std::string got;
    s32 limit;
};
s32 sink_write(CharDevice* d, u32, IoVector* out, IoVector*) {
    Sink* s = reinterpret_cast<Sink*>(d);
    s32 n = s32(out->length) < s->limit ? s32(out->length) : s->limit;
    s->got.append(word_ptr<const char>(out->buffer), size_t(n));
    out->buffer += u32(n); // a device may move the vector along
    out->length -= u32(n);
    return n;
}

TEST(LoaderTee, WritesBothSides) {
    // Device records are words: they live in the program's data, below 4 GB.
    static Sink a{{fn_word(sink_write)}, "", 1000}, b{{fn_word(sink_write)}, "", 3},
        c{{fn_word(sink_write)}, "", 1000}, d{{fn_word(sink_write)}, "", 1000};
    CharDevice* tee = teeCreate(&a.device, &b.device);
    ASSERT_NE(tee, nullptr);
    static char text[] = "dump line";
    static IoVector v;
    v = {ptr_word(text), 9, 0};
    EXPECT_EQ(chardev_transfer(tee, &v, nullptr), 3); // the smaller count
    EXPECT_EQ(a.got, "dump line");
    EXPECT_EQ(b.got, "dum");
    // Nested tees are looked through on both sides; another device is not in them.
    CharDevice* outer = teeCreate(&c.device, tee);
    EXPECT_TRUE(teeContains(outer, &a.device));
    EXPECT_TRUE(teeContains(outer, &b.device));
    EXPECT_TRUE(teeContains(outer, &c.device));
    EXPECT_TRUE(teeContains(&a.device, &a.device));
    EXPECT_FALSE(teeContains(&a.device, &b.device));
    EXPECT_FALSE(teeContains(outer, &d.device));
    EXPECT_FALSE(teeContains(nullptr, &d.device));
    teeFree(outer);
    teeFree(tee);
}

} // namespace
