// The class archive repository over jar, zip and packed archives, the class path of flash
// volumes (a directory of the host per volume), and damaged archives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <functional>
#include <thread>

#include "jvm/veltra/vrep.h"
#include "jvm/veltra/vrep_volume.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/archive_files.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

using namespace archive_files;
namespace fs = std::filesystem;

namespace {

u32 get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | u32(b[at + 3]) << 24;
}
void put32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = u8(v >> (8 * i));
}

// Flash volumes as host directories: volume i is root/vol<i>; listings come in the order that
// the test gives (or sorted).
struct FakeVolumes {
    std::string root;
    std::map<std::string, std::vector<std::string>> order; // directory -> names in listing order
    int opendirs = 0;
    int open_files = 0;
};
FakeVolumes* g_volumes;

struct Listing {
    std::vector<std::string> names;
    size_t next = 0;
};

std::string utf8(const u16* s) {
    std::string out;
    for (; *s; s++)
        out += char(*s);
    return out;
}

void* fake_opendir(u32 volume, const char* path) {
    g_volumes->opendirs++;
    std::string dir = g_volumes->root + "/vol" + std::to_string(volume) + "/" + path;
    if (!fs::is_directory(dir)) return nullptr;
    auto* l = new Listing;
    auto it = g_volumes->order.find(dir);
    if (it != g_volumes->order.end()) {
        l->names = it->second;
    } else {
        for (auto& e : fs::directory_iterator(dir))
            l->names.push_back(e.path().filename());
        std::sort(l->names.begin(), l->names.end());
    }
    return l;
}
s32 fake_readdir(void* listing, u16* name, s32 units) {
    auto* l = static_cast<Listing*>(listing);
    if (l->next >= l->names.size()) return -1;
    const std::string& n = l->names[l->next++];
    s32 len = std::min<s32>(s32(n.size()), units - 1);
    for (s32 i = 0; i < len; i++)
        name[i] = u8(n[i]);
    name[len] = 0;
    return len;
}
void fake_closedir(void* listing) {
    delete static_cast<Listing*>(listing);
}
void* fake_open(u32 volume, const u16* path, const char* mode) {
    std::string p = g_volumes->root + "/vol" + std::to_string(volume) + "/" + utf8(path);
    if (!fs::is_regular_file(p)) return nullptr;
    FILE* f = fopen(p.c_str(), mode);
    if (f) g_volumes->open_files++;
    return f;
}
u32 fake_size(void* file) {
    FILE* f = static_cast<FILE*>(file);
    fseek(f, 0, SEEK_END);
    return u32(ftell(f));
}
s32 fake_read(void* file, u32 offset, void* buffer, u32 length) {
    FILE* f = static_cast<FILE*>(file);
    if (fseek(f, long(offset), SEEK_SET) != 0) return -1;
    return fread(buffer, 1, length, f) == length ? 0 : -1;
}
void fake_close(void* file) {
    g_volumes->open_files--;
    fclose(static_cast<FILE*>(file));
}
const VrepVolumeOps kFakeVolumes = {fake_opendir, fake_readdir, fake_closedir, fake_open,
                                    fake_size,    fake_read,    fake_close};

// A built-in archive over a copy of the bytes (in a block that ends at an unmapped page).
struct BuiltIn {
    explicit BuiltIn(const Bytes& data) {
        block = static_cast<u8*>(emalloc(u32(data.size())));
        memcpy(block, data.data(), data.size());
        registered = vrep_initImageFrom(block, u32(data.size())) == 0;
    }
    ~BuiltIn() {
        vrep_shutdown();
        efree(block);
    }
    u8* block;
    bool registered;
};

// A memory archive outside the lists, for the internal steps.
struct Loose {
    explicit Loose(const Bytes& data) {
        block = static_cast<u8*>(emalloc(u32(data.size() ? data.size() : 1)));
        if (!data.empty()) memcpy(block, data.data(), data.size());
        static const u16 name[] = {'t', 0};
        archive = vrep_newArchive(name, &vrep_archive_ops[kVrepBuiltIn - 1], block);
        archive->size = u32(data.size());
    }
    ~Loose() {
        archive->ops->close(archive, 3);
        vrep_freeArchive(archive);
        efree(block);
    }
    ErrorCode read(const std::string& path, Bytes* out = nullptr) {
        u8 digest[16];
        vrep_digestPath(path.data(), u32(path.size()), digest);
        VrepMember m{};
        ErrorCode rc = vrep_readMember(archive, digest, &m);
        if (!rc) {
            const u8* p = static_cast<const u8*>(m.buffer);
            if (out) *out = Bytes(p, p + m.length);
            efree(m.buffer);
        }
        return rc;
    }
    u8* block;
    VrepArchive* archive;
};

Bytes open_file(const std::string& path, ErrorCode* rc, bool extension = false) {
    VrepMember m{reinterpret_cast<void*>(1), 99};
    *rc = extension ? vrep_openExtensionFile(path.c_str(), &m) : vrep_openFile(path.c_str(), &m);
    if (*rc) {
        EXPECT_EQ(m.buffer, nullptr);
        EXPECT_EQ(m.length, 0u);
        return {};
    }
    const u8* p = static_cast<const u8*>(m.buffer);
    Bytes out(p, p + m.length);
    efree(m.buffer);
    return out;
}

class VrepTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        classes_ = new std::map<std::string, Bytes>;
        dir_ = new std::string(temp_dir());
        std::string src = *dir_ + "/src";
        write_file(src + "/com/example/Hello.java", Bytes(kHello, kHello + strlen(kHello)));
        write_file(src + "/com/example/Other.java", Bytes(kOther, kOther + strlen(kOther)));
        ASSERT_TRUE(run_in(*dir_, "javac -d classes src/com/example/*.java"));
        for (auto& e : fs::recursive_directory_iterator(*dir_ + "/classes"))
            if (e.is_regular_file())
                (*classes_)[fs::relative(e.path(), *dir_ + "/classes").generic_string()] =
                    read_file(e.path());
        ASSERT_GE(classes_->size(), 3u);
        vpk_ = new std::string(bin_dir() + "/vpk");
    }
    void TearDown() override {
        vrep_shutdown();
        vrep_set_volume_ops(nullptr);
        EXPECT_EQ(volumes_.open_files, 0);
        g_volumes = nullptr;
        host_kernel::take_output();
    }
    FakeVolumes& use_volumes(const std::string& root) {
        volumes_.root = root;
        g_volumes = &volumes_;
        vrep_set_volume_ops(&kFakeVolumes);
        return volumes_;
    }
    FakeVolumes volumes_;
    static std::string bin_dir() { return fs::canonical("/proc/self/exe").parent_path(); }
    static Bytes jar() {
        EXPECT_TRUE(run_in(*dir_, "rm -f c.jar && jar cf c.jar -C classes ."));
        return read_file(*dir_ + "/c.jar");
    }
    static Bytes vpk(const std::string& source) {
        EXPECT_TRUE(run_in(*dir_, "rm -f c.vpk && " + *vpk_ + " pack c.vpk " + source));
        return read_file(*dir_ + "/c.vpk");
    }
    static constexpr const char* kHello =
        "package com.example;\npublic class Hello { class Inner {} public static void main("
        "String[] a) { System.out.println(\"hello\"); } }\n";
    static constexpr const char* kOther =
        "package com.example;\nclass Other { int x = 42; long y = 7L; String s = \"other\"; }\n";
    static std::map<std::string, Bytes>* classes_;
    static std::string* dir_;
    static std::string* vpk_;
};
std::map<std::string, Bytes>* VrepTest::classes_;
std::string* VrepTest::dir_;
std::string* VrepTest::vpk_;

TEST_F(VrepTest, EveryClassReadsBackFromJarAndPackedArchives) {
    struct Case {
        const char* what;
        std::function<Bytes()> make;
    } cases[] = {
        {"jar cf", [] { return jar(); }},
        {"vpk from a directory", [] { return vpk("classes"); }},
        {"vpk from a jar",
         [] {
             jar();
             return vpk("c.jar");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltIn image(c.make());
        ASSERT_TRUE(image.registered);
        for (auto& [path, data] : *classes_) {
            ErrorCode rc;
            EXPECT_EQ(open_file(path, &rc), data) << path;
            EXPECT_EQ(rc, 0u);
            EXPECT_EQ(open_file("/" + path, &rc), data) << path;
            EXPECT_EQ(vrep_hasEntry(path.c_str()), 1);
            EXPECT_EQ(vrep_hasEntry(("/" + path).c_str()), 1);
        }
        ErrorCode rc;
        open_file("com/example/Missing.class", &rc);
        EXPECT_EQ(rc, kVrepNotFound);
        EXPECT_EQ(vrep_hasEntry("com/example/Missing.class"), 0);
        EXPECT_EQ(vrep_hasEntry("com/example"), 0);
    }
}

TEST_F(VrepTest, RuntimeArchiveOfTheBuildHoldsEveryLibraryClass) {
    const Bytes rt = read_file(RT_VPK);
    ASSERT_GE(rt.size(), 12u);
    BuiltIn image(rt);
    ASSERT_TRUE(image.registered);
    size_t members = 0;
    for (auto& e : fs::recursive_directory_iterator(JAVALIB_CLASSES_DIR)) {
        if (!e.is_regular_file()) continue;
        std::string path = fs::relative(e.path(), JAVALIB_CLASSES_DIR).generic_string();
        ErrorCode rc;
        EXPECT_EQ(open_file(path, &rc), read_file(e.path())) << path;
        EXPECT_EQ(rc, 0u) << path;
        members++;
    }
    EXPECT_GE(members, 100u);
    EXPECT_EQ(get32(rt, 0), kVrepPackedMagic);
    EXPECT_EQ(get32(rt, 8), members); // nothing but the library's class files
    for (const char* path :
         {"java/lang/Object.class", "java/lang/String.class", "com/veltra/core/Init.class"})
        EXPECT_EQ(vrep_hasEntry(path), 1) << path;
}

TEST_F(VrepTest, ImagePlaceholderIsNotRegistered) {
    vrep_initImage();
    ErrorCode rc;
    open_file("empty.member", &rc);
    EXPECT_EQ(rc, kVrepNotFound);
}

TEST_F(VrepTest, ClassPathSearchOrderAndNames) {
    FakeVolumes& v = use_volumes(temp_dir());
    auto add = [&](int volume, const std::string& name, bool packed) {
        std::string work = temp_dir();
        std::string label = "vol" + std::to_string(volume) + "/" + name;
        write_file(work + "/who.txt", Bytes(label.begin(), label.end()));
        write_file(work + "/only/" + name + ".txt", Bytes(label.begin(), label.end()));
        std::string out = v.root + "/vol" + std::to_string(volume) + "/jre/lib/ext/" + name;
        fs::create_directories(fs::path(out).parent_path());
        ASSERT_TRUE(run_in(work, packed ? *vpk_ + " pack '" + out + "' ."
                                        : "zip -q -r '" + out + "' who.txt only"));
    };
    add(0, "rt.vpk", true);
    add(0, "a.jar", false);
    add(0, "b.jar", false);
    add(0, "e.JAR", false);
    add(0, "f.ZIP", false);
    add(0, "g.Jar", false);
    add(0, "h.vpk", true);
    add(0, "nodot", false);
    add(1, "rt.vpk", true);
    add(1, "c.jar", false);
    add(3, "d.zip", false);
    v.order[v.root + "/vol0/jre/lib/ext"] = {"a.jar", "rt.vpk", "b.jar", "g.Jar",
                                             "h.vpk", "nodot",  "e.JAR", "f.ZIP"};
    v.order[v.root + "/vol1/jre/lib/ext"] = {"rt.vpk", "c.jar"};
    fs::create_directories(v.root + "/vol2/jre/lib"); // no ext directory

    EXPECT_EQ(vrep_setupClassPath(), 0);
    // the boot class path: the system volume's archives only
    std::vector<std::string> order;
    for (VrepArchive* a = vrep_firstArchive(); a; a = a->next)
        order.push_back(utf8(a->name));
    const std::vector<std::string> expected = {"jre/lib/ext/rt.vpk", "jre/lib/ext/f.ZIP",
                                               "jre/lib/ext/e.JAR", "jre/lib/ext/b.jar",
                                               "jre/lib/ext/a.jar"};
    EXPECT_EQ(order, expected);
    // the user-writable volumes' archives, in the same order rule, apart from it
    order.clear();
    for (VrepArchive* a = vrep_firstExtensionArchive(); a; a = a->next)
        order.push_back(utf8(a->name));
    const std::vector<std::string> extensions = {"jre/lib/ext/rt.vpk", "jre/lib/ext/d.zip",
                                                 "jre/lib/ext/c.jar"};
    EXPECT_EQ(order, extensions);

    ErrorCode rc;
    Bytes who = open_file("who.txt", &rc);
    EXPECT_EQ(std::string(who.begin(), who.end()), "vol0/rt.vpk");
    who = open_file("who.txt", &rc, true);
    EXPECT_EQ(std::string(who.begin(), who.end()), "vol1/rt.vpk");
    struct Lookup {
        const char* path;
        const char* from; // null: absent
        bool extension;   // found only among the extension archives
    } lookups[] = {
        {"only/a.jar.txt", "vol0/a.jar", false}, {"/only/c.jar.txt", "vol1/c.jar", true},
        {"only/d.zip.txt", "vol3/d.zip", true},  {"only/e.JAR.txt", "vol0/e.JAR", false},
        {"only/f.ZIP.txt", "vol0/f.ZIP", false}, {"only/g.Jar.txt", nullptr, false},
        {"only/h.vpk.txt", nullptr, false},      {"only/nodot.txt", nullptr, false},
    };
    for (const Lookup& l : lookups) {
        Bytes boot = open_file(l.path, &rc);
        ErrorCode boot_rc = rc;
        Bytes ext = open_file(l.path, &rc, true);
        ErrorCode ext_rc = rc;
        EXPECT_EQ(vrep_hasEntry(l.path), l.from && !l.extension ? 1 : 0) << l.path;
        if (l.from && !l.extension) {
            EXPECT_EQ(std::string(boot.begin(), boot.end()), l.from) << l.path;
            EXPECT_EQ(ext_rc, kVrepNotFound) << l.path;
        } else if (l.from) {
            EXPECT_EQ(boot_rc, kVrepNotFound) << l.path;
            EXPECT_EQ(std::string(ext.begin(), ext.end()), l.from) << l.path;
        } else {
            EXPECT_EQ(boot_rc, kVrepNotFound) << l.path;
            EXPECT_EQ(ext_rc, kVrepNotFound) << l.path;
        }
    }
    EXPECT_EQ(v.opendirs, 5);
    vrep_shutdown();
    EXPECT_EQ(v.open_files, 0);
}

TEST_F(VrepTest, NoListableVolumeMeansAnEmptyClassPathBuiltOnce) {
    FakeVolumes& v = use_volumes(temp_dir());
    fs::create_directories(v.root + "/vol0/jre/lib");
    write_file(v.root + "/vol0/jre/lib/rt.vpk", read_file(*dir_ + "/c.vpk"));
    ErrorCode rc;
    open_file("who.txt", &rc);
    EXPECT_EQ(rc, kVrepNotFound);
    EXPECT_EQ(vrep_hasEntry("who.txt"), 0);
    EXPECT_EQ(vrep_setupClassPath(), -1);
    EXPECT_EQ(v.opendirs, 5);
    EXPECT_EQ(v.open_files, 0);
}

TEST_F(VrepTest, UnsupportedMethodIsAbsentAndTheNextArchiveAnswers) {
    std::string work = temp_dir();
    write_file(work + "/x/y.bin", Bytes(5000, 'y'));
    ASSERT_TRUE(run_in(work, "zip -q -Z bzip2 bz.zip x/y.bin && zip -q -r plain.zip x"));
    Loose bz(read_file(work + "/bz.zip"));
    EXPECT_EQ(bz.read("x/y.bin"), kVrepNotFound);

    FakeVolumes& v = use_volumes(work + "/vols");
    fs::create_directories(v.root + "/vol0/jre/lib/ext");
    fs::copy_file(work + "/bz.zip", v.root + "/vol0/jre/lib/ext/a.zip");
    fs::copy_file(work + "/plain.zip", v.root + "/vol0/jre/lib/ext/b.zip");
    v.order[v.root + "/vol0/jre/lib/ext"] = {"b.zip", "a.zip"}; // search order: b, a
    ErrorCode rc;
    EXPECT_EQ(open_file("x/y.bin", &rc), Bytes(5000, 'y'));
}

TEST_F(VrepTest, PackedArchiveEdges) {
    std::string work = temp_dir();
    fs::create_directories(work + "/empty");
    ASSERT_TRUE(run_in(work, *vpk_ + " pack none.vpk empty"));
    Loose none(read_file(work + "/none.vpk"));
    EXPECT_EQ(none.read("anything"), kVrepNotFound);
    EXPECT_EQ(none.read(""), kVrepNotFound);

    // Many members, so that the binary search runs every branch; the last member by key order
    // reads up to the end of the file.
    for (int i = 0; i < 40; i++) {
        std::string body(size_t(i * 37), char('a' + i % 26));
        write_file(work + "/many/m" + std::to_string(i), Bytes(body.begin(), body.end()));
    }
    ASSERT_TRUE(run_in(work, *vpk_ + " pack many.vpk many"));
    Loose many(read_file(work + "/many.vpk"));
    for (int i = 0; i < 40; i++) {
        Bytes got;
        ASSERT_EQ(many.read("m" + std::to_string(i), &got), 0u) << i;
        EXPECT_EQ(got, Bytes(size_t(i * 37), u8('a' + i % 26))) << i;
        EXPECT_EQ(many.read("m" + std::to_string(i) + "x"), kVrepNotFound);
    }
}

// Damaged packed archives: the index or the member read fails with a clear code.
TEST_F(VrepTest, DamagedPackedArchivesAreRefused) {
    const Bytes good = vpk("classes");
    const u32 n = get32(good, 8);
    const size_t records = 12 + 8 * n;
    const std::string first_path = classes_->begin()->first;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"count runs past the file", [](Bytes& b) { put32(b, 8, 0x10000000); }},
        {"count wraps", [](Bytes& b) { put32(b, 8, 0xFFFFFFFF); }},
        {"offset inside the tables",
         [&](Bytes& b) {
             for (u32 i = 0; i < n; i++)
                 put32(b, records + 8 * i + 4, 4);
         }},
        {"offsets descend",
         [&](Bytes& b) {
             for (u32 i = 0; i < n; i++)
                 put32(b, records + 8 * i + 4, u32(b.size() - i));
         }},
        {"offsets past the end",
         [&](Bytes& b) {
             for (u32 i = 0; i < n; i++)
                 put32(b, records + 8 * i + 4, 0xFFFFFFF0u);
         }},
        {"lengths too large",
         [&](Bytes& b) {
             for (u32 i = 0; i < n; i++)
                 put32(b, records + 8 * i, 0x7FFFFFFF);
         }},
        {"data damaged",
         [&](Bytes& b) {
             for (size_t i = records + 8 * n; i < b.size(); i += 7)
                 b[i] ^= 0x5A;
         }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        Loose l(b);
        for (auto& [path, data] : *classes_) {
            Bytes got;
            ErrorCode rc = l.read(path, &got);
            if (rc == 0) { // an untouched member may still read
                EXPECT_EQ(got, data) << c.what;
            } else {
                EXPECT_TRUE(rc == kVrepMisc || rc == kVrepNoMemory) << c.what << std::hex << rc;
            }
        }
    }
    // Every truncation: never a crash, never wrong data.
    for (size_t len = 0; len < good.size(); len++) {
        Loose l(Bytes(good.begin(), good.begin() + long(len)));
        Bytes got;
        ErrorCode rc = l.read(first_path, &got);
        if (rc == 0) {
            EXPECT_EQ(got, classes_->at(first_path)) << len;
        } else {
            EXPECT_TRUE(is_error(rc)) << len;
        }
    }
}

TEST_F(VrepTest, DamagedZipArchivesAreRefused) {
    const Bytes good = jar();
    const std::string path = classes_->begin()->first;
    for (size_t len = 0; len < good.size(); len++) {
        Loose l(Bytes(good.begin(), good.begin() + long(len)));
        Bytes got;
        ErrorCode rc = l.read(path, &got);
        if (rc == 0) {
            EXPECT_EQ(got, classes_->at(path)) << len;
        } else {
            EXPECT_TRUE(is_error(rc)) << len;
        }
    }
    // Flipping each byte of the archive in turn: when the member reads, it is the right one.
    for (size_t at = 0; at < good.size(); at++) {
        Bytes b = good;
        b[at] ^= 0xFF;
        Loose l(b);
        Bytes got;
        if (l.read(path, &got) == 0) {
            EXPECT_EQ(got, classes_->at(path)) << " byte " << at;
        }
    }
}

// No memory for the index: the archive stays without one and answers "not found"; the next
// search builds it. No memory for the member itself: the out-of-memory code comes back.
TEST_F(VrepTest, OutOfMemoryIsReportedAndTheIndexBuiltLater) {
    BuiltIn image(vpk("classes"));
    const std::string path = classes_->begin()->first;
    ErrorCode rc;
    host_kernel::fail_allocations_from(0);
    open_file(path, &rc);
    host_kernel::fail_allocations_from(-1);
    EXPECT_EQ(rc, kVrepNotFound);
    EXPECT_EQ(open_file(path, &rc), classes_->at(path));
    host_kernel::fail_allocations_from(0);
    open_file(path, &rc);
    host_kernel::fail_allocations_from(-1);
    EXPECT_EQ(rc >> 16 & 0xFF, 0x11u) << std::hex << rc;
}

TEST_F(VrepTest, UnalignedLongPathsDigestAsAligned) {
    std::string text(700, 'q');
    text[0] = 'x';
    u8 aligned[16], unaligned[16];
    char* buf = static_cast<char*>(emalloc(1024));
    memcpy(buf + 4, text.data(), text.size());
    ASSERT_EQ(vrep_digestPath(buf + 4, u32(text.size()), aligned), 0u);
    for (u32 len : {1u, 3u, 255u, 256u, 257u, 700u}) {
        vrep_digestPath(buf + 4, len, aligned);
        memmove(buf + 5, buf + 4, text.size());
        vrep_digestPath(buf + 5, len, unaligned);
        memmove(buf + 4, buf + 5, text.size());
        EXPECT_EQ(memcmp(aligned, unaligned, 16), 0) << len;
    }
    efree(buf);
}

// Lookups from several threads at once: the shared inflater and the digests of unaligned paths.
TEST_F(VrepTest, ConcurrentLookupsReadTheRightMembers) {
    FakeVolumes& v = use_volumes(temp_dir());
    fs::create_directories(v.root + "/vol0/jre/lib/ext");
    write_file(v.root + "/vol0/jre/lib/ext/rt.vpk", vpk("classes"));
    write_file(v.root + "/vol0/jre/lib/ext/c.jar", jar());
    ASSERT_EQ(vrep_setupClassPath(), 0);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; round++) {
                for (auto& [path, data] : *classes_) {
                    std::string shifted = std::string(size_t(1 + (t + round) % 3), '/') + path;
                    const char* p = shifted.c_str() + shifted.size() - path.size() - 1;
                    VrepMember m{};
                    if (vrep_openFile(p, &m) != 0) {
                        wrong++;
                        continue;
                    }
                    const u8* b = static_cast<const u8*>(m.buffer);
                    if (Bytes(b, b + m.length) != data) wrong++;
                    efree(m.buffer);
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

// An archive in a FAT file: registered on the FAT list, which no lookup searches, and read
// through the FAT layer member by member; closing with both flags ends the file.
TEST_F(VrepTest, FatArchiveReadsThroughTheFatLayer) {
    const Bytes data = jar();
    FatTestFile file{"c.jar", data.data(), u32(data.size())};
    fat_test_volume(&file, 1);
    static const u16 kPath[] = {'c', '.', 'j', 'a', 'r'};
    auto open_jar = [] {
        FatEntry* e = fat_lookup(nullptr, kPath, 5);
        EXPECT_FALSE(is_error_ptr(e));
        FatFile* f = fat_entry_open(e, 1);
        fat_entry_put(e);
        return f;
    };
    static const u16 kName[] = {'c', '.', 'j', 'a', 'r', 0};
    VrepArchive* a = vrep_newArchive(kName, &vrep_archive_ops[kVrepFat - 1], open_jar());
    ASSERT_EQ(a->ops->open(a), 0u);
    EXPECT_EQ(a->size, data.size());
    for (auto& [path, bytes] : *classes_) {
        u8 digest[16];
        vrep_digestPath(path.data(), u32(path.size()), digest);
        VrepMember m{};
        ASSERT_EQ(vrep_readMember(a, digest, &m), 0u) << path;
        const u8* p = static_cast<const u8*>(m.buffer);
        EXPECT_EQ(Bytes(p, p + m.length), bytes) << path;
        efree(m.buffer);
    }
    EXPECT_EQ(a->ops->fill(a, a->size - 4, nullptr, 5), nullptr); // past the end
    a->ops->close(a, 3);
    EXPECT_EQ(a->handle, nullptr);
    vrep_freeArchive(a);

    EXPECT_EQ(vrep_registerArchive(kVrepFat, kName, open_jar()), 0u);
    ErrorCode rc;
    open_file(classes_->begin()->first, &rc);
    EXPECT_EQ(rc, kVrepNotFound);
    vrep_shutdown();
    fat_test_volume(nullptr, 0);
}
