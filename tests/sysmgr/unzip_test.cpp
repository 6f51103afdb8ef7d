// The zip reader over archives made by zip and jar, held in memory or in a FAT file, and over
// damaged archives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/unzip.h"
#include "tests/support/archive_files.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

using namespace archive_files;

namespace {

u32 get16(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
u32 get32(const Bytes& b, size_t at) {
    return get16(b, at) | get16(b, at + 2) << 16;
}
void put16(Bytes& b, size_t at, u32 v) {
    b[at] = u8(v);
    b[at + 1] = u8(v >> 8);
}
void put32(Bytes& b, size_t at, u32 v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// An archive copied into a heap block that ends at an unmapped page.
struct Loaded {
    explicit Loaded(const Bytes& data) : size(u32(data.size())) {
        block = static_cast<u8*>(emalloc(size ? size : 1));
        if (size) memcpy(block, data.data(), size);
    }
    ~Loaded() { efree(block); }
    u8* block;
    u32 size;
};

const u16* units(const char16_t* s) {
    return reinterpret_cast<const u16*>(s);
}

enum class Source { Memory, Fat };
const Source kSources[] = {Source::Memory, Source::Fat};

// The archive over the loaded bytes, held in memory or as the file "dir/a.zip" of the FAT
// volume (mounted until the next call).
void mount_archive(const Loaded& l) {
    static FatTestFile file;
    file = {"dir/a.zip", l.block, l.size};
    ASSERT_EQ(fat_test_volume(&file, 1), 0u);
}

ZipArchive* parse_mounted(const Loaded& l, Source source) {
    if (source == Source::Memory) return parseZipFromMem(l.block, l.size);
    return parseZipFromFAT(units(u"dir/a.zip"));
}

ZipArchive* parse(const Loaded& l, Source source) {
    if (source == Source::Fat) mount_archive(l);
    return parse_mounted(l, source);
}

// Parses, then extracts every member; the first error code met, or 0.
u32 read_everything(const Bytes& data, Source source = Source::Memory) {
    Loaded l(data);
    ZipArchive* a = parse(l, source);
    if (is_error_ptr(a)) return ptr_word(a);
    a = zipFindEND(a);
    if (is_error_ptr(a)) return ptr_word(a);
    u32 rc = 0;
    for (u32 i = 0; i < a->member_count && !rc; i++) {
        s32 n;
        void* p = extractFromZip(a, i, &n);
        if (is_error_ptr(p))
            rc = ptr_word(p);
        else
            efree(p);
    }
    zipFreeArchive(a);
    return rc;
}

std::map<std::string, Bytes> extract_all(const Bytes& data, int* directories, Source source) {
    std::map<std::string, Bytes> out;
    Loaded l(data);
    ZipArchive* a = zipFindEND(parse(l, source));
    EXPECT_FALSE(is_error_ptr(a)) << std::hex << ptr_word(a) << host_kernel::take_output();
    if (is_error_ptr(a)) return out;
    *directories = 0;
    for (u32 i = 0; i < a->member_count; i++) {
        u32 len;
        const char* name = zipMemberName(a, i, &len);
        s32 n = 0;
        void* p = extractFromZip(a, i, &n);
        EXPECT_FALSE(is_error_ptr(p)) << std::string(name, len);
        if (n == -1) {
            ++*directories;
            continue;
        }
        std::string path(name, len);
        if (path.back() == '/') { // jar marks directories by their name alone: empty members
            EXPECT_EQ(n, 0) << path;
            continue;
        }
        const u8* bytes = static_cast<const u8*>(p);
        out[path] = Bytes(bytes, bytes + n);
        efree(p);
    }
    zipFreeArchive(a);
    return out;
}

class ZipReaderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        src_ = new std::string(temp_dir());
        files_ = new std::map<std::string, Bytes>(make_tree(*src_));
    }
    Bytes make(const std::string& command, const std::string& out = "a.zip") {
        EXPECT_TRUE(run_in(*src_, "rm -f " + out + " && " + command)) << command;
        Bytes b = read_file(*src_ + "/" + out);
        run_in(*src_, "rm -f " + out);
        return b;
    }
    Bytes plain_zip() { return make("zip -q -r a.zip hello.txt sub empty.dat"); }
    static std::string* src_;
    static std::map<std::string, Bytes>* files_;
};
std::string* ZipReaderTest::src_;
std::map<std::string, Bytes>* ZipReaderTest::files_;

TEST_F(ZipReaderTest, EveryMemberReadsBackEqualToItsSource) {
    std::string comment(65513, 'c');
    write_file(*src_ + "/comment.txt", Bytes(comment.begin(), comment.end()));
    struct Case {
        const char* what;
        std::string command;
        std::string out;
        int directories;
    } cases[] = {
        {"deflated, with directories", "zip -q -r a.zip hello.txt sub empty.dat", "a.zip", 2},
        {"stored", "zip -q -0 -r a.zip hello.txt sub empty.dat", "a.zip", 2},
        {"jar", "jar cfM a.jar hello.txt sub empty.dat", "a.jar", 0},
        {"65,513-byte comment",
         "zip -q -r a.zip hello.txt sub empty.dat && zip -q -z a.zip < comment.txt", "a.zip", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes zip = make(c.command, c.out);
        ASSERT_FALSE(zip.empty());
        if (std::string(c.what).find("comment") != std::string::npos) {
            ASSERT_GE(zip.size(), 65513u + 22);
        }
        for (Source source : kSources) {
            int directories = -1;
            auto got = extract_all(zip, &directories, source);
            EXPECT_EQ(got, *files_);
            EXPECT_EQ(directories, c.directories);
        }
    }
    run_in(*src_, "rm -f comment.txt");
}

TEST_F(ZipReaderTest, RefusedArchives) {
    EXPECT_EQ(read_everything(make("zip -q -e -P secret a.zip hello.txt")), kZipEncrypted);
    host_kernel::take_output();
    Bytes bz = make("zip -q -Z bzip2 a.zip sub/repeat.bin");
    if (!bz.empty()) {
        EXPECT_EQ(read_everything(bz), kZipDamaged);
        EXPECT_NE(host_kernel::take_output().find("Unsupported compression<12>"),
                  std::string::npos);
    }
}

TEST_F(ZipReaderTest, EveryTruncationIsAnError) {
    Bytes zip = make("zip -q -r a.zip hello.txt sub/repeat.bin empty.dat");
    for (size_t len = 0; len < zip.size(); len++) {
        Bytes cut(zip.begin(), zip.begin() + long(len));
        for (Source source : kSources)
            ASSERT_TRUE(is_error(read_everything(cut, source))) << "length " << len;
    }
    host_kernel::take_output();
}

TEST_F(ZipReaderTest, DamagedRecordsGiveClearCodes) {
    const Bytes good = plain_zip();
    const size_t end = good.size() - 22;
    const size_t dir = get32(good, end + 16);
    auto entry_of = [&](const Bytes& z, const std::string& name) {
        size_t e = dir;
        for (u32 i = 0; i < get16(z, end + 10); i++) {
            u32 n = get16(z, e + 28);
            if (std::string(z.begin() + long(e) + 46, z.begin() + long(e) + 46 + n) == name)
                return e;
            e += 46 + n + get16(z, e + 30) + get16(z, e + 32);
        }
        ADD_FAILURE() << name;
        return e;
    };
    const size_t hello = entry_of(good, "hello.txt");
    const size_t repeat = entry_of(good, "sub/repeat.bin");
    const size_t second =
        dir + 46 + get16(good, dir + 28) + get16(good, dir + 30) + get16(good, dir + 32);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        u32 code;
    } cases[] = {
        {"no end record", [&](Bytes& z) { z[end] = 0; }, kZipDamaged},
        {"bad first directory signature", [&](Bytes& z) { z[dir] ^= 0xFF; }, kZipDamaged},
        {"bad later directory signature", [&](Bytes& z) { z[second + 1] ^= 0xFF; }, kZipDamaged},
        {"count of 65535",
         [&](Bytes& z) {
             put16(z, end + 10, 0xFFFF);
             put16(z, end + 8, 0xFFFF);
         },
         kZipDamaged},
        {"count beyond the directory's entries",
         [&](Bytes& z) { put16(z, end + 10, get32(z, end + 12) / 46); }, kZipDamaged},
        {"name runs past the directory", [&](Bytes& z) { put16(z, dir + 28, 0xFFFF); },
         kZipDamaged},
        {"comment runs past the directory", [&](Bytes& z) { put16(z, second + 32, 0xFFF0); },
         kZipDamaged},
        {"directory beyond the archive", [&](Bytes& z) { put32(z, end + 16, u32(z.size())); },
         kZipDamaged},
        {"directory range wraps", [&](Bytes& z) { put32(z, end + 16, 0xFFFFFFF0u); }, kZipDamaged},
        {"local header beyond the archive", [&](Bytes& z) { put32(z, hello + 42, 0xFFFFFFF0u); },
         kZipMemberFailed},
        {"bad local signature", [&](Bytes& z) { z[get32(z, hello + 42)] ^= 1; }, kZipBadLocal},
        {"compressed size beyond the archive", [&](Bytes& z) { put32(z, repeat + 20, 0x7FFFFFFF); },
         kZipMemberFailed},
        {"uncompressed size too large", [&](Bytes& z) { put32(z, repeat + 24, 20001); },
         kZipMemberFailed},
        {"member data corrupted",
         [&](Bytes& z) {
             size_t local = get32(z, hello + 42);
             z[local + 30 + get16(z, local + 26) + get16(z, local + 28) + 3] ^= 0x20;
         },
         kZipMemberFailed},
        {"CRC wrong", [&](Bytes& z) { z[repeat + 16] ^= 1; }, kZipMemberFailed},
        {"unknown method after parsing", [&](Bytes& z) { z[hello + 10] = 12; }, kZipDamaged},
    };
    ASSERT_EQ(read_everything(good), 0u);
    for (const Case& c : cases) {
        Bytes z = good;
        c.damage(z);
        EXPECT_EQ(read_everything(z), c.code) << c.what;
    }
    host_kernel::take_output();
}

TEST_F(ZipReaderTest, IndexAtTheCountIsRefused) {
    Bytes zip = plain_zip();
    Loaded l(zip);
    ZipArchive* a = zipFindEND(parseZipFromMem(l.block, l.size));
    ASSERT_FALSE(is_error_ptr(a));
    host_kernel::take_output();
    s32 n = 7;
    EXPECT_EQ(ptr_word(extractFromZip(a, a->member_count, &n)), kZipMemberFailed);
    EXPECT_EQ(host_kernel::take_output(), "extractFromZip: invalid file index. Want <" +
                                              std::to_string(a->member_count) + "> Have <" +
                                              std::to_string(a->member_count) + ">\n");
    zipFreeArchive(a);
}

// A member whose directory entry claims 2 GB or more cannot have its size told in the signed
// count the caller gets: it is refused with its own code and message before any buffer is
// taken, stored or deflated, and the other members still read.
TEST_F(ZipReaderTest, MembersOf2GBOrMoreAreRefusedBeforeAnyBuffer) {
    for (const char* level : {"-0", "-6"}) {
        SCOPED_TRACE(level);
        Bytes z = make(std::string("zip -q ") + level + " a.zip hello.txt sub/repeat.bin");
        const size_t end = z.size() - 22, dir = get32(z, end + 16);
        const size_t second =
            dir + 46 + get16(z, dir + 28) + get16(z, dir + 30) + get16(z, dir + 32);
        for (u32 claimed : {0x80000000u, 0xFFFFFFFFu}) {
            Bytes damaged = z;
            put32(damaged, second + 24, claimed);
            Loaded l(damaged);
            ZipArchive* a = zipFindEND(parseZipFromMem(l.block, l.size));
            ASSERT_FALSE(is_error_ptr(a));
            host_kernel::take_output();
            long blocks = host_kernel::live_blocks();
            s32 n = 7;
            void* p = extractFromZip(a, 1, &n);
            EXPECT_EQ(ptr_word(p), kZipMemberTooLarge) << std::hex << claimed;
            EXPECT_EQ(n, 0);
            EXPECT_EQ(host_kernel::live_blocks(), blocks);
            EXPECT_EQ(host_kernel::take_output(),
                      "extractFromZip: member 1 claims " + std::to_string(claimed) +
                          " bytes, more than 2 GB\n");
            p = extractFromZip(a, 0, &n);
            ASSERT_FALSE(is_error_ptr(p));
            EXPECT_EQ(Bytes(static_cast<u8*>(p), static_cast<u8*>(p) + n), (*files_)["hello.txt"]);
            efree(p);
            zipFreeArchive(a);
        }
    }
}

// A FAT archive that cannot be opened gives the lookup's or the open's code with its message;
// one without an end record is named in the message; closing releases the file and its entry.
TEST_F(ZipReaderTest, FatArchivesOpenAndCloseTheirFile) {
    Bytes zip = plain_zip();
    Loaded l(zip);
    FatTestFile files[] = {{"dir/a.zip", l.block, l.size}, {"dir/bad.zip", l.block, 100}};
    fat_test_volume(nullptr, 0);
    host_kernel::take_output();
    EXPECT_EQ(ptr_word(parseZipFromFAT(units(u"dir/a.zip"))), kFatNoVolume);
    fat_test_volume(files, 2);
    struct Case {
        const char16_t* path;
        u32 code;
        const char* message;
    } cases[] = {
        {u"dir/nope.zip", kFatNotFound,
         "parseZipFromFAT Error 0x80720000 opening file dir/nope.zip\n"},
        {u"", kFatIsDirectory, "parseZipFromFAT Error 0x80730000 opening file \n"},
    };
    long before = host_kernel::live_blocks();
    for (const Case& c : cases) {
        host_kernel::take_output();
        EXPECT_EQ(ptr_word(parseZipFromFAT(units(c.path))), c.code);
        EXPECT_EQ(host_kernel::take_output(), c.message);
    }
    EXPECT_EQ(ptr_word(zipFindEND(parseZipFromFAT(units(u"dir/bad.zip")))), kZipDamaged);
    EXPECT_EQ(host_kernel::take_output(), "could not find END in archive dir/bad.zip 0x807f1000\n");
    EXPECT_EQ(host_kernel::live_blocks(), before);

    ZipArchive* a = zipFindEND(parseZipFromFAT(units(u"dir/a.zip")));
    ASSERT_FALSE(is_error_ptr(a));
    EXPECT_EQ(a->reader->size, l.size);
    FatFile* file = a->file;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(fat_tell(file),
              s32(get32(zip, zip.size() - 22 + 16) + get32(zip, zip.size() - 22 + 12)));
    closeZip(a);
    EXPECT_EQ(a->file, nullptr);
    zipFreeArchive(a);
    EXPECT_EQ(host_kernel::live_blocks(), before);
}

// Every allocation of a parse and an extraction failing in turn: an error, never a crash, and
// nothing left allocated.
void allocation_failures_leave_nothing(const Bytes& zip, Source source) {
    bool succeeded = false;
    for (long k = 0; k < 200 && !succeeded; k++) {
        Loaded l(zip);
        if (source == Source::Fat) mount_archive(l); // the volume's own blocks stay
        long before = host_kernel::live_blocks();
        host_kernel::fail_allocations_from(k);
        u32 rc = 0;
        ZipArchive* a = zipFindEND(parse_mounted(l, source));
        if (is_error_ptr(a)) rc = ptr_word(a);
        for (u32 i = 0; !rc && i < a->member_count; i++) {
            s32 n;
            void* p = extractFromZip(a, i, &n);
            if (is_error_ptr(p))
                rc = ptr_word(p);
            else
                efree(p);
        }
        if (!is_error_ptr(a)) zipFreeArchive(a);
        host_kernel::fail_allocations_from(-1);
        succeeded = rc == 0;
        if (!succeeded) {
            EXPECT_EQ(u32(rc) >> 16 & 0xFFF0, 0x8010u) << std::hex << rc << " at " << k;
        }
        EXPECT_EQ(host_kernel::live_blocks(), before) << "allocation " << k;
    }
    EXPECT_TRUE(succeeded);
}

TEST_F(ZipReaderTest, AllocationFailuresLeaveNothingBehind) {
    Bytes zip = plain_zip();
    ASSERT_EQ(read_everything(zip), 0u); // sets the shared inflate stream up
    for (Source source : kSources) {
        SCOPED_TRACE(source == Source::Fat ? "FAT" : "memory");
        allocation_failures_leave_nothing(zip, source);
    }
    host_kernel::take_output();
}

} // namespace
