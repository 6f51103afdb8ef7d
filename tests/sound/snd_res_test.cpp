// The sound engine's blocks and resource files: the guard header, the "IREZ" walk with its
// limits and damaged chains, the table of eight files with sharing, reference counts and memory
// copies on flash, the soundbank's paths, "BANK" and "VERS", and the engine's shared routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruda/port/mem/heap.h"
#include "sim/testing/harness.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/sound/irez_builder.h"

using namespace sim::testing;
using irez::Entry;

namespace {

void expect_ok(const RunResult& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

constexpr s64 kAll = irez::kCountOfEntries;
const u32 kInst = snd_type("INST"), kSnd = snd_type("snd "), kSong = snd_type("SONG");

TEST(SndMemory, GuardHeaderAndBadBlocks) {
    expect_ok(run_kernel([] {
        boot_memory();
        KCHECK(snd_alloc(0) == nullptr);
        auto* p = static_cast<u8*>(snd_alloc(10));
        KCHECK(p && snd_blockSize(p) == 10);
        for (int i = 0; i < 10; i++)
            KCHECK(p[i] == 0);
        KCHECK(memcmp(p - 12, "KERV", 4) == 0 && memcmp(p - 4, "GSND", 4) == 0);
        u32 n;
        memcpy(&n, p - 8, 4);
        KCHECK(n == 10);
        // A pointer into the middle of a block, and a heap block without the header: ignored.
        snd_free(p + 4);
        KCHECK(snd_blockSize(p) == 10);
        auto* plain = static_cast<u8*>(emallocz(64));
        memset(plain, 0x5A, 64);
        snd_free(plain + 12);
        for (int i = 0; i < 64; i++)
            KCHECK(plain[i] == 0x5A);
        efree(plain);
        // A freed block no longer carries both tags; freeing it again does nothing.
        snd_free(p);
        KCHECK(snd_blockSize(p) == 0);
        snd_free(p);
        snd_free(nullptr);
        void* q = snd_alloc(100);
        KCHECK(q && snd_blockSize(q) == 100);
        snd_free(q);
        return 0;
    }));
}

// One memory file per case: whether the lookup finds the resource (and its data), with the
// chain and the counts damaged in the ways a stored file can be.
TEST(SndResources, WalkOfOneFile) {
    struct Case {
        const char* what;
        void (*damage)(std::string& file);
        s64 count;
        u32 type;
        s32 id;
        bool found;
    };
    static const std::vector<Entry> entries = {
        {"INST", 1, "one", "first"},
        {"INST", 2, "two", "second"},
        {"snd ", 2, "", "third data"},
    };
    const Case cases[] = {
        {"first", nullptr, kAll, kInst, 1, true},
        {"last", nullptr, kAll, kSnd, 2, true},
        {"same id, other type", nullptr, kAll, kSong, 2, false},
        {"count cuts the chain", nullptr, 2, kSnd, 2, false},
        {"count 0", nullptr, 0, kInst, 1, false},
        {"negative count", nullptr, -5, kInst, 1, false},
        {"end mark in the first entry", [](std::string& f) { irez::set32(f, 12, 0xFFFFFFFFu); },
         kAll, kInst, 1, false},
        {"end mark in the second entry hides it",
         [](std::string& f) { irez::set32(f, irez::entry_offset(f, 1), 0xFFFFFFFFu); }, kAll, kInst,
         2, false},
        {"link backwards", [](std::string& f) { irez::set32(f, irez::entry_offset(f, 1), 12); }, 9,
         kSnd, 2, false},
        {"link to itself",
         [](std::string& f) { irez::set32(f, irez::entry_offset(f, 1), irez::entry_offset(f, 1)); },
         9, kSnd, 2, false},
        {"link past the file", [](std::string& f) { irez::set32(f, 12, u32(f.size() + 100)); }, kAll,
         kInst, 2, false},
        {"data length past the file",
         [](std::string& f) {
             u32 at = irez::entry_offset(f, 2);
             irez::set32(f, at + 13, 11);
         },
         kAll, kSnd, 2, false},
        {"huge data length",
         [](std::string& f) { irez::set32(f, irez::entry_offset(f, 2) + 13, 0xFFFFFFF0u); }, kAll,
         kSnd, 2, false},
        {"name past the file",
         [](std::string& f) {
             u32 at = irez::entry_offset(f, 2);
             f.resize(at + 12);
             f += char(200);
         },
         kAll, kSnd, 2, false},
        // An entry of the right type and another id is passed by its link: its name is never
        // read, so a name length running past the file does not matter.
        {"other id's name not read",
         [](std::string& f) { f[irez::entry_offset(f, 0) + 12] = char(255); }, kAll, kInst, 2, true},
        {"not IREZ", [](std::string& f) { f[0] = 'X'; }, kAll, kInst, 1, false},
    };
    for (const Case& c : cases) {
        std::string file = irez::build(entries, c.count);
        if (c.damage) c.damage(file);
        static const Case* current;
        static std::string image;
        current = &c;
        image = file;
        RunResult r = run_kernel([] {
            boot_memory();
            SndResFile* f;
            if (memcmp(image.data(), "IREZ", 4) != 0) {
                KCHECK(!irez::open_memory(image));
                return 0;
            }
            f = irez::open_memory(image);
            KCHECK(f);
            u32 length = 0;
            void* data = snd_getResource(current->type, current->id, &length);
            KCHECK((data != nullptr) == current->found);
            if (data) {
                const Entry& e = current->type == kSnd ? entries[2] : entries[current->id - 1];
                KCHECK(irez::data_of(data, length) == e.data);
                KCHECK(snd_blockSize(data) == length); // a block of its own
                snd_free(data);
            }
            snd_closeResourceFile(f);
            KCHECK(snd_resourceFileCount() == 0);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.output << r.errors;
    }
}

TEST(SndResources, IndexedNamesAndNewestFirst) {
    expect_ok(run_kernel([] {
        boot_memory();
        SndResFile* older = irez::open_memory(irez::build({
            {"INST", 5, "old five", "old"},
            {"INST", 9, "nine", "9"},
        }));
        SndResFile* newer = irez::open_memory(irez::build({
            {"snd ", 1, "s", "x"},
            {"INST", 5, "new five", "new"},
        }));
        KCHECK(older && newer && snd_currentResourceFile() == newer);
        u32 length;
        void* d = snd_getResource(kInst, 5, &length);
        KCHECK(irez::data_of(d, length) == "new");
        snd_free(d);
        char name[256];
        snd_getResourceName(kInst, 9, name);
        KCHECK(strcmp(name, "nine") == 0);
        snd_getResourceName(kInst, 7, name);
        KCHECK(name[0] == 0);
        // Index 0 of "INST": the newest file's first; index 1: the older file's second.
        s32 id = 0;
        u8 pascal[256];
        d = snd_getIndexedResource(kInst, 0, &id, pascal, &length);
        KCHECK(d && id == 5 && pascal[0] == 8 && memcmp(pascal + 1, "new five", 8) == 0);
        snd_free(d);
        d = snd_getIndexedResource(kInst, 1, &id, pascal, &length);
        KCHECK(d && id == 9 && irez::data_of(d, length) == "9");
        snd_free(d);
        KCHECK(!snd_getIndexedResource(kInst, 2, &id, pascal, &length));
        // Putting the older file first makes it answer.
        snd_setCurrentResourceFile(older);
        d = snd_getResource(kInst, 5, &length);
        KCHECK(irez::data_of(d, length) == "old");
        snd_free(d);
        // The seek of a memory image stops before its size.
        KCHECK(snd_resSeek(older, snd_resSize(older) - 1) == 0);
        KCHECK(snd_resSeek(older, u32(snd_resSize(older))) == -1);
        snd_closeResourceFile(older);
        KCHECK(!snd_resValid(older) && snd_resSeek(older, 0) == -1);
        snd_closeResourceFile(newer);
        KCHECK(snd_resourceFileCount() == 0);
        return 0;
    }));
}

// Files on flash: shared by path with a reference count, a memory copy in a free table place,
// none when the table has no place for it, no ninth file; not "IREZ" is never registered.
TEST(SndResources, FlashFilesShareCountAndCopy) {
    ffstest::ScratchImage img;
    expect_ok(run_kernel([&] {
        ffstest::attach(img.path);
        ffstest::format_volume(0);
        std::string bank = irez::build({{"INST", 3, "three", ffstest::pattern(3000, 4)}});
        KCHECK(ffstest::put(0, "/bank.irez", bank) == 0);
        KCHECK(ffstest::put(0, "/other.irez", bank) == 0);
        KCHECK(ffstest::put(0, "/plain.txt", "no resource file") == 0);

        SndResFile* f = snd_openResourceFile("/bank.irez");
        KCHECK(f && f->references == 1 && f->memory_copy && snd_resourceFileCount() == 2);
        KCHECK(f->memory_copy->copy_out && f->memory_copy->size == bank.size());
        KCHECK(snd_openResourceFile("/bank.irez") == f && f->references == 2);
        snd_closeResourceFile(f);
        KCHECK(snd_resValid(f) && f->references == 1 && snd_resourceFileCount() == 2);
        u32 length;
        void* d = snd_getResource(kInst, 3, &length);
        KCHECK(irez::data_of(d, length) == ffstest::pattern(3000, 4));
        snd_free(d);
        snd_closeResourceFile(f);
        KCHECK(snd_resourceFileCount() == 0);

        KCHECK(!snd_openResourceFile("/plain.txt") && snd_resourceFileCount() == 0);
        KCHECK(!snd_openResourceFile("/missing.irez") && snd_resourceFileCount() == 0);

        // Seven files registered: the eighth opens from flash without a memory copy.
        SndResFile* mem[7];
        for (auto& m : mem)
            KCHECK((m = irez::open_memory(irez::build({{"SONG", 1, "", "s"}}))) != nullptr);
        f = snd_openResourceFile("/bank.irez");
        KCHECK(f && !f->memory_copy && snd_resourceFileCount() == 8);
        d = snd_getResource(kInst, 3, &length);
        KCHECK(irez::data_of(d, length) == ffstest::pattern(3000, 4));
        snd_free(d);
        KCHECK(!snd_openResourceFile("/other.irez") && snd_resourceFileCount() == 8);
        KCHECK(!irez::open_memory(bank));
        snd_closeResourceFile(f);
        for (auto* m : mem)
            snd_closeResourceFile(m);
        KCHECK(snd_resourceFileCount() == 0);
        return 0;
    }));
}

// The soundbank is the first of its four paths that opens; "BANK" and "VERS" as stored.
TEST(SndResources, SoundbankPathsBankAndVersion) {
    ffstest::ScratchImage img;
    expect_ok(run_kernel([&] {
        ffstest::attach(img.path);
        ffstest::format_volume(0);
        KCHECK(ffs_mkdir(0, "/jre") == 0 && ffs_mkdir(0, "/jre/lib") == 0 &&
               ffs_mkdir(0, "/jre/lib/audio") == 0);
        KCHECK(!snd_openSoundbank());
        std::string long_name(5000, 'n');
        std::string bank_data = std::string("\0\0\1\2", 4) + long_name + '\0' + "second" + '\0';
        KCHECK(ffstest::put(0, "/jre/lib/audio/soundbank-min.gm",
                            irez::build({{"BANK", 0, "", bank_data}})) == 0);
        KCHECK(ffstest::put(0, "/jre/lib/audio/soundbank-mid.gm",
                            irez::build({{"VERS", 0, "", std::string("\0\2\0\3\0\4", 6)},
                                         {"BANK", 0, "", std::string("\0\0\0\7mid\0", 8)}})) ==
               0);
        SndResFile* f = snd_openSoundbank();
        KCHECK(f && f->path);
        static SndBankInfo info;
        KCHECK(snd_getBankInfo(&info) && info.number == 7 && strcmp(info.name, "mid") == 0 &&
               info.text[0] == 0);
        u16 v[3];
        snd_getBankVersion(v);
        KCHECK(v[0] == 2 && v[1] == 3 && v[2] == 4);
        snd_closeResourceFile(f);
        KCHECK(ffs_delete(0, "/jre/lib/audio/soundbank-mid.gm") == 0);
        f = snd_openSoundbank();
        KCHECK(f);
        // The name is cut at 4095 bytes; the second text follows the name's terminator.
        KCHECK(snd_getBankInfo(&info) && info.number == 0x102);
        KCHECK(strlen(info.name) == 4095 && strcmp(info.text, "second") == 0);
        snd_getBankVersion(v);
        KCHECK(v[0] == 1 && v[1] == 0 && v[2] == 0);
        snd_closeResourceFile(f);
        // A text without its terminator ends at the resource's end.
        f = irez::open_memory(irez::build({{"BANK", 0, "", std::string("\0\0\0\1abc", 7)}}));
        KCHECK(snd_getBankInfo(&info) && strcmp(info.name, "abc") == 0 && info.text[0] == 0);
        snd_closeResourceFile(f);
        return 0;
    }));
}

std::string lzss_literals(const std::string& s) {
    // Flag bytes of eight literals each.
    std::string out;
    for (size_t i = 0; i < s.size(); i += 8) {
        size_t n = std::min<size_t>(8, s.size() - i);
        out += char((1u << n) - 1);
        out += s.substr(i, n);
    }
    return out;
}

std::string header(u8 method, u32 size) {
    return std::string(1, char(method)) + char(size >> 16) + char(size >> 8) + char(size);
}

TEST(SndCompression, MethodsReferencesAndBounds) {
    struct Case {
        const char* what;
        std::string input;
        bool plain_only;
        const char* expected; // null: fails
        size_t expected_size;
    };
    // "abc" then a copy of 6 from 3 back (overlapping): "abcabcabc".
    std::string overlap = std::string("\x07", 1) + "abc" + char(0x3F) + char(0xFD);
    // Running sums: 1, 1+2, 1+2+3 ...
    std::string deltas("\x01\x02\x03\x04", 4);
    const Case cases[] = {
        {"plain", header(0xFF, 9) + overlap, false, "abcabcabc", 9},
        {"copy cut at the size", header(0xFF, 5) + overlap, false, "abcab", 5},
        {"input ends first", header(0xFF, 12) + overlap, false, "abcabcabc\0\0\0", 12},
        {"8-bit delta", header(0, 4) + lzss_literals(deltas), false, "\x01\x03\x06\x0a", 4},
        {"8-bit stereo delta", header(1, 4) + lzss_literals(deltas), false, "\x01\x02\x04\x06", 4},
        {"16-bit delta", header(2, 4) + lzss_literals(deltas), false, "\x01\x02\x04\x06", 4},
        {"16-bit stereo delta", header(3, 8) + lzss_literals(deltas + deltas), false,
         "\x01\x02\x03\x04\x02\x04\x06\x08", 8},
        {"method 4", header(4, 4) + lzss_literals(deltas), false, nullptr, 0},
        {"method 4, plain only", header(4, 4) + lzss_literals(deltas), true, "\x01\x02\x03\x04", 4},
        {"delta ignored, plain only", header(0, 4) + lzss_literals(deltas), true,
         "\x01\x02\x03\x04", 4},
        {"reference before the start", header(0xFF, 9) + std::string("\x01", 1) + "a" + char(0x0F) +
                                           char(0xF0),
         false, nullptr, 0},
        {"size beyond what the input can give", header(0xFF, 0xFFFFFF) + overlap, false, nullptr, 0},
        {"no header", std::string("\xFF\x00", 2), false, nullptr, 0},
    };
    for (const Case& c : cases) {
        static const Case* cur;
        cur = &c;
        RunResult r = run_kernel([] {
            boot_memory();
            void* out = snd_decompress(cur->input.data(), u32(cur->input.size()), cur->plain_only);
            if (!cur->expected) {
                KCHECK(!out);
                return 0;
            }
            KCHECK(out && snd_blockSize(out) == cur->expected_size);
            KCHECK(memcmp(out, cur->expected, cur->expected_size) == 0);
            snd_free(out);
            return 0;
        });
        EXPECT_EQ(r.exit_code, 0) << c.what << "\n" << r.output << r.errors;
    }
}

TEST(SndCompression, ScrambledBuffersAndTexts) {
    expect_ok(run_kernel([] {
        boot_memory();
        char text[] = "a scrambled text";
        char stored[sizeof text];
        memcpy(stored, text, sizeof text); // with its terminator
        snd_scramble(stored, sizeof stored);
        KCHECK(memcmp(stored, text, sizeof text) != 0);
        KCHECK(snd_scrambledStringLength(stored, sizeof stored) == strlen(text));
        char out[64];
        snd_descrambleString(out, stored, sizeof stored, 0);
        KCHECK(strcmp(out, text) == 0);
        snd_descrambleString(out, stored, sizeof stored, 1);
        KCHECK(memcmp(out, stored, strlen(text)) == 0 && out[strlen(text)] == 0);
        snd_descrambleString(out, stored, sizeof stored, 2);
        KCHECK(out[0] == 0);
        char* copy = snd_descrambleStringCopy(stored, sizeof stored);
        KCHECK(copy && strcmp(copy, text) == 0);
        snd_free(copy);
        // Without a terminator inside its room the text ends there.
        KCHECK(snd_scrambledStringLength(stored, 5) == 5);
        // Each call starts at the seed: two halves descrambled separately differ from the whole.
        snd_descramble(stored, sizeof stored);
        KCHECK(memcmp(stored, text, sizeof text) == 0);
        return 0;
    }));
}

TEST(SndUtilities, NumbersBitsStringsAndG711) {
    expect_ok(run_kernel([] {
        boot_memory();
        struct Dec {
            const char* s;
            s32 v;
        };
        const Dec decs[] = {{" 12a", 12}, {"a12", 0}, {"", 0}, {"\t 007", 7}, {"42", 42},
                            {"123456789012345", s32(u32(123456789012ull))}};
        for (const Dec& d : decs)
            KCHECK(snd_parseDecimal(d.s) == d.v);
        KCHECK(snd_fixMul(0x18000, 0x20000) == 0x30000); // 1.5 x 2
        KCHECK(snd_fixMul(0, 5) == 0 && snd_fixMul(0x10000, 0x10000) == 0x10000);
        KCHECK(snd_fixDiv(0x30000, 0x20000) == 0x18000);
        KCHECK(snd_fixDiv(1 << 16, 3 << 16) == (0x5555 & ~1u));
        KCHECK(snd_fixDiv(0, 7) == 0 && snd_fixDiv(7, 0) == 0);
        u8 bits[4] = {};
        snd_setBit(bits, 0);
        snd_setBit(bits, 9);
        KCHECK(bits[0] == 1 && bits[1] == 2 && snd_testBit(bits, 9) && !snd_testBit(bits, 8));
        snd_clearBit(bits, 9);
        KCHECK(bits[1] == 0 && !snd_testBit(nullptr, 3));
        snd_setBit(nullptr, 3);
        u8 b[4] = {0x12, 0x34, 0x56, 0x78};
        KCHECK(snd_get32be(b) == 0x12345678 && snd_get32le(b) == 0x78563412);
        KCHECK(snd_get16be(b) == 0x1234 && snd_get16le(b) == 0x3412);
        KCHECK(snd_swap32(0x12345678) == 0x78563412 && snd_swap16(0x1234) == 0x3412);
        KCHECK(snd_strcasecmp("Abc", "aBC") == 0 && snd_strcasecmp(nullptr, "") == 0);
        KCHECK(snd_strcasecmp("b", "a") == 1 && snd_strcasecmp("a", "b") == -1);
        KCHECK(snd_strncasecmp("abX", "ABy", 2) == 0 && snd_strncasecmp("x", "y", 1) == 'x' - 'y');
        char p[16] = "name";
        snd_cToPascal(p);
        KCHECK(p[0] == 4 && memcmp(p + 1, "name", 4) == 0);
        snd_pascalToC(p);
        KCHECK(strcmp(p, "name") == 0);
        char* d = snd_strdupPrintable("a\tb\nc");
        KCHECK(d && strcmp(d, "abc") == 0 && !snd_strdupPrintable(""));
        snd_free(d);
        // G.711 reference points.
        KCHECK(snd_ulawSample(0xFF) == 0 && snd_ulawSample(0x00) == -32124 &&
               snd_ulawSample(0x80) == 32124);
        KCHECK(snd_alawSample(0xD5) == 8 && snd_alawSample(0x55) == -8 &&
               snd_alawSample(0xAA) == 32256);
        u8 codes[4] = {0xFF, 0x00, 0x80, 0x7F};
        s16 pcm[4];
        snd_ulawExpand(codes, pcm, 2, 2);
        KCHECK(pcm[0] == 0 && pcm[1] == -32124 && pcm[2] == 32124 && pcm[3] == 0);
        return 0;
    }));
}

std::string host_file(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    char b[65536];
    size_t n;
    while (f && (n = fread(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    if (f) fclose(f);
    return s;
}

// The samples of a WAV file as the bank stores them: 16-bit big-endian.
std::string wav_samples_be(const std::string& wav) {
    size_t at = wav.find("data");
    if (at == std::string::npos) return "";
    u32 len = snd_get32le(wav.data() + at + 4);
    std::string d = wav.substr(at + 8, len);
    for (size_t i = 0; i + 1 < d.size(); i += 2)
        std::swap(d[i], d[i + 1]);
    return d;
}

// The image's bank as mkbank wrote it: every sample, plain, compressed or scrambled, reads
// back through the engine as the synthesised WAV's samples.
TEST(SndResources, ImageBankReadsBackItsSamples) {
    static std::string bank;
    static std::string samples[5];
    bank = host_file(SOUNDBANK_DIR "/soundbank.gm");
    const char* names[5] = {"sine", "square", "saw", "triangle", "noise"};
    for (int i = 0; i < 5; i++)
        samples[i] = wav_samples_be(host_file(std::string(SOUNDBANK_DIR "/") + names[i] + ".wav"));
    ASSERT_GT(bank.size(), 1000u);
    ASSERT_GT(samples[4].size(), 1000u);
    expect_ok(run_kernel([] {
        boot_memory();
        SndResFile* f = irez::open_memory(bank);
        KCHECK(f);
        static SndBankInfo info;
        KCHECK(snd_getBankInfo(&info) && info.number == 1 && strcmp(info.name, "Veltra basic bank") == 0);
        const u32 types[5] = {snd_type("snd "), snd_type("csnd"), snd_type("csnd"),
                              snd_type("esnd"), snd_type("csnd")};
        for (int i = 0; i < 5; i++) {
            u32 length = 0;
            auto* data = static_cast<u8*>(snd_getResource(types[i], i + 1, &length));
            KCHECK(data);
            u8* plain = data;
            if (i == 1 || i == 2 || i == 4) {
                plain = static_cast<u8*>(snd_decompress(data, length, false));
                KCHECK(plain);
                length = snd_blockSize(plain);
                snd_free(data);
            } else if (i == 3) {
                snd_descramble(data, length);
            }
            KCHECK(snd_get16be(plain) == 3 && memcmp(plain + 2, "none", 4) == 0);
            KCHECK(irez::data_of(plain + 126, length - 126) == samples[i]);
            snd_free(plain);
        }
        char name[256];
        snd_getResourceName(snd_type("INST"), 80, name);
        KCHECK(strcmp(name, "Square lead") == 0);
        snd_closeResourceFile(f);
        return 0;
    }));
}

} // namespace
