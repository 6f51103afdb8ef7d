// The FAT layer over volumes in memory: files written and read back, names and short names,
// directories, deletion through the trash, lengths and seeking, the open rules, a medium that
// goes away, and the mount check's repairs and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ruda/port/block/partition.h"
#include "ruda/port/fat/fat_internal.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

namespace {

std::vector<u16> u(const std::string& s) {
    return std::vector<u16>(s.begin(), s.end());
}

std::vector<u8> pattern(u32 n, u32 seed) {
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; i++)
        v[i] = u8(i * 31 + seed + i / 251);
    return v;
}

class FatVolumeTest : public ::testing::Test {
  public:
    void SetUp() override { block_cache_reset(); }
    void TearDown() override {
        unmount();
        block_cache_reset();
    }
    void format(u32 sectors = 4096, bool wide = false) {
        sectors_ = sectors;
        data_.assign(size_t(sectors) * 512, 0);
        ramdisk_init(&disk_, data_.data(), sectors);
        ramdisk_format(&disk_, 0, sectors, wide);
    }
    ErrorCode mount() {
        ErrorCode e = fat_mount(&disk_.device, 0, sectors_, 1);
        mounted_ = !e;
        return e;
    }
    void unmount() {
        if (!mounted_) return;
        fat_lock_device(&disk_.device);
        fat_unmount_device(&disk_.device);
        block_device_gone(&disk_.device);
        mounted_ = false;
    }
    ErrorCode remount() {
        unmount();
        return mount();
    }
    FatVolume* vol() { return fat_volume_at(0); }
    FatEntry* root() { return fat_root(vol()); }
    FatEntry* look(FatEntry* dir, const std::string& path) {
        auto p = u(path);
        return fat_lookup(dir, p.data(), u32(p.size()));
    }
    FatEntry* look(const std::string& path) { return look(nullptr, path); }
    FatEntry* create(FatEntry* dir, const std::string& name) {
        auto n = u(name);
        return fat_create(dir, n.data(), u32(n.size()));
    }
    FatEntry* mkdir(FatEntry* dir, const std::string& name) {
        auto n = u(name);
        return fat_mkdir(dir, n.data(), u32(n.size()));
    }
    // A new file of the root with these bytes.
    void put(const std::string& name, const std::vector<u8>& bytes) {
        FatEntry* r = root();
        FatEntry* e = create(r, name);
        fat_entry_put(r);
        ASSERT_FALSE(is_error_ptr(e)) << std::hex << ptr_word(e);
        FatFile* f = fat_entry_open(e, kFatWrite);
        fat_entry_put(e);
        ASSERT_FALSE(is_error_ptr(f));
        if (!bytes.empty()) {
            ASSERT_EQ(fat_write(f, bytes.data(), s32(bytes.size())), s32(bytes.size()));
        }
        fat_file_release(f);
    }
    std::vector<u8> get(const std::string& path) {
        FatEntry* e = look(path);
        if (is_error_ptr(e)) return {};
        FatFile* f = fat_entry_open(e, kFatRead);
        fat_entry_put(e);
        if (is_error_ptr(f)) return {};
        std::vector<u8> out(u32(fat_size(f)));
        s32 n = fat_read_upto(f, out.data(), u32(out.size()));
        out.resize(n < 0 ? 0 : size_t(n));
        fat_file_release(f);
        return out;
    }
    // The names a directory lists, in order (dot entries left out).
    std::vector<std::string> names(const std::string& path) {
        FatEntry* d = path.empty() ? root() : look(path);
        std::vector<std::string> out;
        FatFile* h = fat_opendir(d, kFatRead);
        for (FatEntry* e; (e = fat_readdir(h)) && !is_error_ptr(e);) {
            u32 n;
            const u16* p = fat_entry_name(e, &n);
            if (!fat_entry_is_dot(e)) out.push_back(std::string(p, p + n));
            fat_entry_put(e);
        }
        fat_closedir(h);
        fat_entry_put(d);
        return out;
    }
    // A slot of the directory's first sector, through the cache.
    void patch(u32 sector, u32 offset, const void* bytes, u32 n) {
        u8* s = block_get(&disk_.device, sector, 1);
        memcpy(s + offset, bytes, n);
        block_put(s);
    }
    std::vector<u8> raw(u32 sector) {
        u8 s[512];
        block_read(&disk_.device, sector, s);
        return std::vector<u8>(s, s + 512);
    }
    u32 fat_entry_raw(u32 copy, u32 cluster) {
        FatVolume* v = vol();
        u32 base = (copy ? v->fat_mirror : v->fat_active) * 512;
        if (v->width == 12) {
            u32 at = base + cluster + cluster / 2, x = data_[at] | data_[at + 1] << 8;
            return cluster & 1 ? x >> 4 : x & 0xFFF;
        }
        return data_[base + 2 * cluster] | data_[base + 2 * cluster + 1] << 8;
    }
    // Sets an entry of both FAT copies on the medium (before a mount).
    void set_fat(u32 cluster, u32 value, u32 spf, bool wide = false, bool mirror = true) {
        for (u32 copy = 0; copy < (mirror ? 2u : 1u); copy++) {
            u8* fat = data_.data() + (1 + copy * spf) * 512;
            if (wide) {
                fat[2 * cluster] = u8(value);
                fat[2 * cluster + 1] = u8(value >> 8);
                continue;
            }
            u32 at = cluster + cluster / 2;
            if (cluster & 1) {
                fat[at] = u8((fat[at] & 0x0F) | (value & 0x0F) << 4);
                fat[at + 1] = u8(value >> 4);
            } else {
                fat[at] = u8(value);
                fat[at + 1] = u8((fat[at + 1] & 0xF0) | ((value >> 8) & 0x0F));
            }
        }
    }
    // A short entry written straight into the medium's root area (before a mount).
    void raw_entry(u32 index, const char* name11, u8 attr, u32 cluster, u32 size) {
        u32 spf = data_[22] | data_[23] << 8;
        u8* e = data_.data() + (1 + 2 * spf) * 512 + index * 32;
        memset(e, 0, 32);
        memcpy(e, name11, 11);
        e[11] = attr;
        e[26] = u8(cluster);
        e[27] = u8(cluster >> 8);
        memcpy(e + 28, &size, 4);
    }
    u32 spf() const { return data_[22] | data_[23] << 8; }
    u32 cluster_offset(u32 cluster) const { return (1 + 2 * spf() + 32 + cluster - 2) * 512; }

    std::vector<u8> data_;
    RamDisk disk_;
    u32 sectors_ = 0;
    bool mounted_ = false;
};

TEST_F(FatVolumeTest, FilesDirectoriesAndNamesSurviveARemount) {
    format();
    ASSERT_EQ(mount(), 0u);
    auto big = pattern(70000, 3), small = pattern(10, 4);
    put("Big File.bin", big);
    put("a.b.c.d", small);
    FatEntry* r = root();
    FatEntry* d = mkdir(r, "Sub Dir");
    ASSERT_FALSE(is_error_ptr(d));
    std::string n255(251, 'x');
    n255 += ".txt";
    FatEntry* deep = create(d, n255);
    ASSERT_FALSE(is_error_ptr(deep));
    EXPECT_EQ(ptr_word(create(d, n255 + "x")), kFatBadName);
    fat_entry_put(deep);
    fat_entry_put(d);
    fat_entry_put(r);
    u32 free_before = vol()->free_count;
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(vol()->free_count, free_before);
    EXPECT_EQ(get("Big File.bin"), big);
    EXPECT_EQ(get("a.b.c.d"), small);
    EXPECT_EQ(names(""), (std::vector<std::string>{"Big File.bin", "a.b.c.d", "Sub Dir"}));
    EXPECT_EQ(names("Sub Dir"), std::vector<std::string>{n255});
    EXPECT_EQ(get("BIG FILE.BIN"), big); // names match in any case
    EXPECT_EQ(ptr_word(look("a.b.c.d/x")), kFatNotDirectory);
}

TEST_F(FatVolumeTest, ShortNamesAreUniqueAndReservedNamesRefused) {
    format();
    ASSERT_EQ(mount(), 0u);
    FatEntry* r = root();
    for (const char* bad : {"aux.txt", "LPT5", "a/b", "con", "x\x01y", "..", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ptr_word(create(r, bad)), kFatBadName);
    }
    std::set<std::string> shorts;
    for (u32 i = 0; i < 14; i++) {
        FatEntry* e = create(r, "Report 20" + std::to_string(i + 5) + ".txt");
        ASSERT_FALSE(is_error_ptr(e)) << i;
        std::vector<u8> s = raw(e->short_sector);
        shorts.insert(std::string(s.begin() + e->short_offset, s.begin() + e->short_offset + 11));
        if (i == 0) {
            EXPECT_EQ(s[e->short_offset - 64], 0x42); // two long-name slots, the last first
            EXPECT_EQ(s[e->short_offset - 32], 0x01);
        }
        fat_entry_put(e);
    }
    EXPECT_EQ(shorts.size(), 14u); // no 8.3 name twice, past the ninth tail too
    EXPECT_TRUE(shorts.count("REPORT20TXT"));
    EXPECT_TRUE(shorts.count("REPORT~1TXT"));
    EXPECT_TRUE(shorts.count("REPORT~9TXT"));
    EXPECT_TRUE(shorts.count("REPOR~10TXT"));
    EXPECT_EQ(ptr_word(create(r, "Report 205.txt")), kFatExists);
    fat_entry_put(r);
}

// Short-only names list in lower case; every name is found whatever the case of its letters, as
// other systems find it, so no case of an existing name can make a second entry of it.
TEST_F(FatVolumeTest, ShortOnlyNamesReadLowerCaseAndNamesMatchInAnyCase) {
    format();
    raw_entry(0, "README  TXT", kFatAttrArchive, 0, 0);
    raw_entry(1, "NOEXT      ", kFatAttrArchive, 0, 0);
    ASSERT_EQ(mount(), 0u);
    EXPECT_EQ(names(""), (std::vector<std::string>{"readme.txt", "noext"}));
    FatEntry* lower = look("readme.txt");
    ASSERT_FALSE(is_error_ptr(lower));
    for (const char* name : {"README.TXT", "ReadMe.txt", "/NoExt"}) {
        SCOPED_TRACE(name);
        FatEntry* e = look(name);
        ASSERT_FALSE(is_error_ptr(e));
        if (name[0] == 'R') {
            EXPECT_EQ(e->short_sector, lower->short_sector);
            EXPECT_EQ(e->short_offset, lower->short_offset);
        }
        fat_entry_put(e);
    }
    fat_entry_put(lower);
    EXPECT_EQ(ptr_word(look("README.TXU")), kFatNotFound);
    FatEntry* r = root();
    EXPECT_EQ(ptr_word(create(r, "README.TXT")), kFatExists);
    EXPECT_EQ(ptr_word(mkdir(r, "NoExt")), kFatExists);
    FatEntry* mixed = create(r, "Mixed Case.Txt");
    ASSERT_FALSE(is_error_ptr(mixed));
    EXPECT_EQ(ptr_word(create(r, "MIXED CASE.TXT")), kFatExists);
    // A rename to another case of its own name is a rename, not a clash.
    auto upper = u("MIXED CASE.TXT");
    EXPECT_EQ(fat_move(r, upper.data(), u32(upper.size()), mixed), mixed);
    fat_entry_put(mixed);
    EXPECT_EQ(names(""), (std::vector<std::string>{"readme.txt", "noext", "MIXED CASE.TXT"}));
    // ...but not onto another entry's name.
    FatEntry* e = look("noext");
    auto taken = u("README.txt");
    EXPECT_EQ(ptr_word(fat_move(r, taken.data(), u32(taken.size()), e)), kFatExists);
    fat_entry_put(e);
    fat_entry_put(r);
    EXPECT_EQ(names(""), (std::vector<std::string>{"readme.txt", "noext", "MIXED CASE.TXT"}));
}

// A long name whose slots were deleted, or whose checksum does not match its short entry, is
// not taken: the short name stands.
TEST_F(FatVolumeTest, DeletedOrMismatchedLongNameSlotsAreSkipped) {
    format();
    ASSERT_EQ(mount(), 0u);
    FatEntry* r = root();
    FatEntry* e = create(r, "alpha long name.txt");
    u32 sector = e->short_sector, offset = e->short_offset;
    fat_entry_put(e);
    fat_entry_put(r);
    EXPECT_EQ(names(""), std::vector<std::string>{"alpha long name.txt"});
    std::vector<u8> s = raw(sector);
    u8 sum = s[offset - 32 + 13];
    u8 wrong = u8(sum + 1);
    patch(sector, offset - 32 + 13, &wrong, 1);
    EXPECT_EQ(names(""), std::vector<std::string>{"alphalon.txt"});
    patch(sector, offset - 32 + 13, &sum, 1);
    u8 deleted = 0xE5;
    patch(sector, offset - 64, &deleted, 1);
    EXPECT_EQ(names(""), std::vector<std::string>{"alphalon.txt"});
    patch(sector, offset - 32, &deleted, 1);
    EXPECT_EQ(names(""), std::vector<std::string>{"alphalon.txt"});
}

TEST_F(FatVolumeTest, OpenRulesAndReadEdges) {
    format();
    ASSERT_EQ(mount(), 0u);
    put("f", pattern(100, 1));
    FatEntry* e = look("f");
    FatFile* a = fat_entry_open(e, kFatRead);
    FatFile* b = fat_entry_open(e, kFatRead);
    EXPECT_EQ(ptr_word(fat_entry_open(e, kFatWrite)), kFatNoWrite);
    u8 buf[200];
    EXPECT_EQ(fat_read(a, buf, 0), 0);
    EXPECT_EQ(fat_read(a, buf, 200), 100);
    EXPECT_EQ(fat_read(a, buf, 200), -1);
    EXPECT_EQ(fat_write(a, buf, 1), s32(kFatNoWrite));
    EXPECT_EQ(fat_file_dup(a, 1), kFatNoWrite);
    fat_file_release(a);
    fat_file_release(b);
    FatFile* w = fat_entry_open(e, kFatWrite);
    ASSERT_FALSE(is_error_ptr(w));
    EXPECT_EQ(ptr_word(fat_entry_open(e, kFatRead)), kFatNoWrite);
    EXPECT_EQ(ptr_word(fat_entry_open(e, kFatWrite)), kFatNoWrite);
    EXPECT_EQ(fat_file_close(w), 0u);
    EXPECT_EQ(fat_read(w, buf, 1), s32(kFatNotOpen));
    EXPECT_EQ(fat_seek(w, 0), s32(kFatNotOpen));
    fat_file_release(w);
    EXPECT_EQ(fat_set_attr(e, kFatAttrReadOnly), 0u);
    EXPECT_EQ(ptr_word(fat_entry_open(e, kFatWrite)), kFatNoWrite);
    FatEntry* r = root();
    EXPECT_EQ(ptr_word(fat_entry_open(r, kFatRead)), kFatIsDirectory);
    fat_entry_put(r);
    fat_entry_put(e);
}

TEST_F(FatVolumeTest, SeekPastTheEndExtendsOnlyThroughAWriteHandle) {
    format();
    ASSERT_EQ(mount(), 0u);
    auto first = pattern(100, 9);
    put("f", first);
    FatEntry* e = look("f");
    FatFile* r = fat_entry_open(e, kFatRead);
    EXPECT_EQ(fat_seek(r, 20000), s32(kFatNotPermitted));
    EXPECT_EQ(fat_size(r), 100);
    EXPECT_EQ(fat_seek(r, 100), 100);
    EXPECT_EQ(fat_skip(r, 5), 0);
    fat_file_release(r);
    FatFile* w = fat_entry_open(e, kFatWrite);
    EXPECT_EQ(fat_seek(w, 10000), 10000);
    EXPECT_EQ(fat_size(w), 10000);
    EXPECT_EQ(fat_write(w, "end", 3), 3);
    fat_file_release(w);
    fat_entry_put(e);
    ASSERT_EQ(remount(), 0u);
    std::vector<u8> want = first;
    want.resize(10000, 0);
    want.insert(want.end(), {'e', 'n', 'd'});
    EXPECT_EQ(get("f"), want);
}

TEST_F(FatVolumeTest, TruncationFreesClusters) {
    format();
    ASSERT_EQ(mount(), 0u);
    u32 free0 = vol()->free_count;
    auto bytes = pattern(5000, 2);
    put("f", bytes);
    EXPECT_EQ(vol()->free_count, free0 - 10);
    FatEntry* e = look("f");
    FatFile* w = fat_entry_open(e, kFatWrite);
    EXPECT_EQ(fat_seek(w, 4000), 4000);
    EXPECT_EQ(fat_set_length(w, 1000), 0u);
    EXPECT_EQ(fat_tell(w), 1000);
    EXPECT_EQ(vol()->free_count, free0 - 2);
    EXPECT_EQ(fat_set_length(w, 0), 0u);
    EXPECT_EQ(vol()->free_count, free0);
    EXPECT_EQ(e->first_cluster, 0u);
    fat_file_release(w);
    FatFile* r = fat_entry_open(e, kFatRead);
    EXPECT_EQ(fat_set_length(r, 10), kFatNotPermitted);
    fat_file_release(r);
    fat_entry_put(e);
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(vol()->free_count, free0);
}

// A writer's chain and directory entry reach the medium when it closes: a medium that goes
// before then mounts clean with the file as it was; a cut before the close, and a delete while
// open, leave exact chains and free counts.
TEST_F(FatVolumeTest, AWritersChainReachesTheMediumAtClose) {
    format();
    ASSERT_EQ(mount(), 0u);
    u32 free0 = vol()->free_count;
    put("old", pattern(600, 3));
    FatEntry* r = root();
    FatEntry* e = create(r, "new");
    fat_entry_put(r);
    FatFile* w = fat_entry_open(e, kFatWrite);
    ASSERT_FALSE(is_error_ptr(w));
    auto bytes = pattern(5000, 4);
    ASSERT_EQ(fat_write(w, bytes.data(), 5000), 5000);
    std::vector<u32> chain;
    for (u32 i = 0; i < 10; i++)
        chain.push_back(fat_chain_cluster(e, i, nullptr));
    for (u32 c : chain) {
        ASSERT_NE(c, 0u);
        EXPECT_EQ(fat_entry_raw(0, c), 0u) << c;
        EXPECT_EQ(fat_entry_raw(1, c), 0u) << c;
    }
    unmount();
    fat_file_release(w);
    fat_entry_put(e);
    ASSERT_EQ(mount(), 0u);
    EXPECT_EQ(vol()->free_count, free0 - 2);
    EXPECT_TRUE(get("new").empty());
    EXPECT_EQ(get("old"), pattern(600, 3));

    e = look("new");
    w = fat_entry_open(e, kFatWrite);
    ASSERT_EQ(fat_write(w, bytes.data(), 5000), 5000);
    ASSERT_EQ(fat_set_length(w, 1500), 0u);
    ASSERT_EQ(fat_write(w, bytes.data(), 5000), 5000);
    EXPECT_EQ(fat_file_close(w), 0u);
    fat_file_release(w);
    std::vector<u8> want(bytes.begin(), bytes.begin() + 1500);
    want.insert(want.end(), bytes.begin(), bytes.end());
    EXPECT_EQ(get("new"), want);
    u32 clusters = 0, c = e->first_cluster;
    for (; c >= 2 && c < 0xFF8 && clusters < 100; clusters++) {
        EXPECT_EQ(fat_entry_raw(1, c), fat_entry_raw(0, c));
        c = fat_entry_raw(0, c);
    }
    EXPECT_EQ(clusters, 13u);
    EXPECT_GE(c, 0xFF8u);
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(get("new"), want);
    EXPECT_EQ(vol()->free_count, free0 - 2 - 13);
    fat_entry_put(e);

    e = look("new");
    w = fat_entry_open(e, kFatWrite);
    EXPECT_EQ(fat_seek(w, 6500), 6500);
    ASSERT_EQ(fat_write(w, bytes.data(), 3000), 3000);
    EXPECT_EQ(fat_remove(e), 0u);
    ASSERT_EQ(fat_write(w, bytes.data(), 600), 600);
    fat_file_release(w);
    fat_entry_put(e);
    EXPECT_EQ(vol()->free_count, free0 - 2 - 1); // "old" and the trash directory
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(vol()->free_count, free0 - 2 - 1);
    EXPECT_EQ(get("old"), pattern(600, 3));
}

// Runs of whole sectors the device moves in one call, recorded as (first sector, count).
std::vector<std::pair<u32, u32>> g_runs;
RamDisk* g_run_disk;
ErrorCode run_write(BlockDevice*, u32 sector, u32 count, const void* in) {
    g_runs.push_back({sector, count});
    memcpy(g_run_disk->data + u64(sector) * 512, in, count * 512);
    g_run_disk->writes += count;
    return 0;
}
ErrorCode run_read(BlockDevice*, u32 sector, u32 count, void* out) {
    g_runs.push_back({sector, count});
    memcpy(out, g_run_disk->data + u64(sector) * 512, count * 512);
    return 0;
}

// Whole sectors go to the device as one run across clusters that follow each other on the
// medium, and the run ends where the next cluster lies elsewhere; what is read back is what
// was written, and the volume remounts with it.
TEST_F(FatVolumeTest, WholeSectorsRunAcrossClustersThatFollowOnTheMedium) {
    format(); // one sector a cluster
    ASSERT_EQ(mount(), 0u);
    g_run_disk = &disk_;
    g_runs.clear();
    disk_.device.write_multi = run_write;
    disk_.device.read_multi = run_read;
    auto a = pattern(40 * 512 + 100, 5);
    put("a", std::vector<u8>(a.begin(), a.begin() + 2 * 512));
    put("b", pattern(512, 6)); // takes the cluster after a's two
    FatEntry* e = look("a");
    FatFile* w = fat_entry_open(e, kFatWrite);
    ASSERT_FALSE(is_error_ptr(w));
    ASSERT_EQ(fat_seek(w, 2 * 512), 2 * 512);
    g_runs.clear();
    ASSERT_EQ(fat_write(w, a.data() + 2 * 512, s32(a.size() - 2 * 512)), s32(a.size() - 2 * 512));
    // 38 whole sectors in clusters that follow b's: one run; the last 100 bytes on their own.
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_runs[0].second, 38u);
    u32 third = fat_chain_cluster(e, 2, nullptr), first = fat_chain_cluster(e, 0, nullptr);
    EXPECT_EQ(g_runs[0].first, fat_cluster_sector(vol(), third));
    EXPECT_EQ(fat_file_close(w), 0u);
    fat_file_release(w);
    fat_entry_put(e);
    block_cache_reset();
    g_runs.clear();
    EXPECT_EQ(get("a"), a);
    // Read: the first two clusters, then (b's cluster between) the 38 after them.
    ASSERT_EQ(g_runs.size(), 2u);
    EXPECT_EQ(g_runs[0], std::make_pair(fat_cluster_sector(vol(), first), 2u));
    EXPECT_EQ(g_runs[1], std::make_pair(fat_cluster_sector(vol(), third), 38u));
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(get("a"), a);
    EXPECT_EQ(get("b"), pattern(512, 6));
    disk_.device.write_multi = nullptr;
    disk_.device.read_multi = nullptr;
}

// Readers of a file share one chain table built at the first open and find every position's
// cluster in it, across its 128-item blocks, even where the FAT changed under them.
TEST_F(FatVolumeTest, ReadersShareOneChainTableAcrossItsBlocks) {
    format();
    ASSERT_EQ(mount(), 0u);
    auto bytes = pattern(300 * 512 + 77, 6);
    put("big", bytes);
    FatEntry* e = look("big");
    FatFile* a = fat_entry_open(e, kFatRead);
    FatFile* b = fat_entry_open(e, kFatRead);
    ASSERT_NE(e->chain, nullptr);
    EXPECT_EQ(e->chain_items, 301u);
    FatVolume* v = vol();
    u32 c5 = fat_chain_cluster(e, 5, nullptr), c6 = fat_entry_raw(0, c5);
    ASSERT_EQ(v->write_entry(v, nullptr, c5, v->end_of_chain), 0u);
    const u32 at[] = {0, 140 * 512 + 3, 129 * 512 - 5, 300 * 512, 7, 128 * 512, 255 * 512 + 511};
    for (u32 i = 0; i < sizeof at / sizeof at[0]; i++) {
        FatFile* f = i % 2 ? b : a;
        ASSERT_EQ(fat_seek(f, s32(at[i])), s32(at[i]));
        u8 buf[700];
        u32 n = u32(bytes.size()) - at[i] < 700 ? u32(bytes.size()) - at[i] : 700;
        ASSERT_EQ(fat_read_upto(f, buf, 700), s32(n)) << at[i];
        EXPECT_EQ(memcmp(buf, bytes.data() + at[i], n), 0) << at[i];
    }
    fat_file_release(a);
    EXPECT_NE(e->chain, nullptr);
    fat_file_release(b);
    EXPECT_EQ(e->chain, nullptr);
    ASSERT_EQ(v->write_entry(v, nullptr, c5, c6), 0u);
    fat_entry_put(e);
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(get("big"), bytes);
}

TEST_F(FatVolumeTest, DeletedFilesStayReadableInTheTrashUntilReleased) {
    format();
    ASSERT_EQ(mount(), 0u);
    u32 free0 = vol()->free_count;
    auto bytes = pattern(3000, 5);
    put("doomed", bytes);
    FatEntry* e = look("doomed");
    FatFile* f = fat_entry_open(e, kFatRead);
    EXPECT_EQ(fat_remove(e), 0u);
    EXPECT_EQ(ptr_word(look("doomed")), kFatNotFound);
    EXPECT_EQ(names("trash"), std::vector<std::string>{"deleted.000"});
    std::vector<u8> back(3000);
    EXPECT_EQ(fat_read_upto(f, back.data(), 3000), 3000);
    EXPECT_EQ(back, bytes);
    fat_file_release(f);
    fat_entry_put(e);
    EXPECT_TRUE(names("trash").empty());
    EXPECT_EQ(vol()->free_count, free0 - 1); // the trash directory's cluster
    FatEntry* r = root();
    FatEntry* d = mkdir(r, "full");
    FatEntry* inner = create(d, "x");
    EXPECT_EQ(fat_remove(d), kFatNotEmpty);
    EXPECT_EQ(fat_remove(r), kFatNotEmpty);
    EXPECT_EQ(fat_remove(inner), 0u);
    fat_entry_put(inner);
    EXPECT_EQ(fat_remove(d), 0u);
    fat_entry_put(d);
    fat_entry_put(r);
    EXPECT_EQ(names(""), std::vector<std::string>{"trash"});
    ASSERT_EQ(remount(), 0u);
    EXPECT_EQ(vol()->free_count, free0 - 1);
}

TEST_F(FatVolumeTest, MovesKeepTheObjectAndRepointDotDot) {
    format();
    ASSERT_EQ(mount(), 0u);
    FatEntry* r = root();
    FatEntry* a = mkdir(r, "a");
    FatEntry* b = mkdir(a, "b");
    EXPECT_EQ(ptr_word(fat_move(b, u("a2").data(), 2, a)), kFatInvalid); // into itself
    auto n = u("b moved");
    EXPECT_EQ(fat_move(r, n.data(), u32(n.size()), b), b);
    std::vector<u8> s = raw(fat_cluster_sector(vol(), b->first_cluster));
    EXPECT_EQ(s[32 + 26] | s[32 + 27] << 8, 0); // ".." of a child of the root
    fat_entry_put(b);
    fat_entry_put(a);
    fat_entry_put(r);
    EXPECT_EQ(names(""), (std::vector<std::string>{"a", "b moved"}));
    EXPECT_TRUE(names("a").empty());
    ASSERT_EQ(remount(), 0u);
}

TEST_F(FatVolumeTest, OperationsOnAVolumeWhoseMediumIsGoneFail) {
    format();
    ASSERT_EQ(mount(), 0u);
    put("f", pattern(600, 1));
    FatEntry* e = look("f");
    FatFile* f = fat_entry_open(e, kFatRead);
    unmount();
    u8 buf[10];
    EXPECT_EQ(fat_read(f, buf, 10), s32(kFatNoVolume));
    EXPECT_EQ(ptr_word(look("f")), kFatNoVolume);
    EXPECT_EQ(fat_remove(e), kFatNoVolume);
    long live = host_kernel::live_blocks();
    fat_file_release(f);
    fat_entry_put(e);
    EXPECT_EQ(host_kernel::live_blocks(), live - 4); // chain table, handle, entry, volume
}

TEST_F(FatVolumeTest, FullVolumeAndRootAreaRefuseMore) {
    format(300);
    ASSERT_EQ(mount(), 0u);
    FatEntry* r = root();
    FatEntry* e = create(r, "fill");
    FatFile* w = fat_entry_open(e, kFatWrite);
    auto big = pattern(300 * 512, 1);
    s32 n = fat_write(w, big.data(), s32(big.size()));
    EXPECT_EQ(u32(n), (vol()->cluster_count) * 512);
    EXPECT_EQ(fat_write(w, big.data(), 1), s32(kFatFull));
    EXPECT_EQ(fat_seek(w, 1 << 20), s32(kFatFull));
    fat_file_release(w);
    fat_entry_put(e);
    u32 made = 0;
    for (; made < 600; made++) {
        FatEntry* x = create(r, "n" + std::to_string(made));
        if (is_error_ptr(x)) {
            EXPECT_EQ(ptr_word(x), kFatFull);
            break;
        }
        fat_entry_put(x);
    }
    EXPECT_EQ(made, 255u); // 512 root slots, two per name, one taken by "fill"'s
    fat_entry_put(r);
    ASSERT_EQ(remount(), 0u);
}

// Damage that the mount check repairs.
TEST_F(FatVolumeTest, MountRepairsLostChainsBrokenChainsAndDotDot) {
    format();
    u32 f = spf();
    set_fat(100, 101, f); // a lost chain
    set_fat(101, 102, f);
    set_fat(102, 0xFFF, f);
    raw_entry(0, "SHORT   BIN", kFatAttrArchive, 10, 3 * 512); // chain ends after one cluster
    set_fat(10, 0xFFF, f);
    raw_entry(1, "FREE    BIN", kFatAttrArchive, 20, 100); // its cluster is free in the FAT
    raw_entry(2, "LONG    BIN", kFatAttrArchive, 30, 512); // chain longer than the size
    set_fat(30, 31, f);
    set_fat(31, 0xFFF, f);
    raw_entry(3, "EMPTY   BIN", kFatAttrArchive, 40, 0); // a cluster without length
    set_fat(40, 0xFFF, f);
    raw_entry(4, "SUB        ", kFatAttrDirectory, 50, 0);
    set_fat(50, 0xFFF, f);
    u8* sub = data_.data() + cluster_offset(50);
    memcpy(sub, ".          ", 11);
    sub[11] = kFatAttrDirectory;
    sub[26] = 50;
    memcpy(sub + 32, "..         ", 11);
    sub[32 + 11] = kFatAttrDirectory;
    sub[32 + 26] = 77; // wrong parent
    ASSERT_EQ(mount(), 0u);
    for (u32 c : {100u, 101u, 102u, 31u, 40u}) {
        EXPECT_EQ(fat_entry_raw(0, c), 0u) << c;
        EXPECT_EQ(fat_entry_raw(1, c), 0u) << c;
    }
    EXPECT_GE(fat_entry_raw(0, 20), 0xFF8u); // kept, never handed out
    EXPECT_GE(fat_entry_raw(0, 30), 0xFF8u);
    EXPECT_EQ(vol()->free_count, vol()->cluster_count - 4);
    EXPECT_EQ(data_[cluster_offset(50) + 32 + 26], 0);
    FatEntry* e = look("short.bin");
    EXPECT_EQ(fat_entry_size(e), 512u);
    fat_entry_put(e);
    e = look("empty.bin");
    EXPECT_EQ(e->first_cluster, 0u);
    fat_entry_put(e);
    for (u32 i = 0; i < 50; i++)
        put("p" + std::to_string(i), pattern(512, i));
    EXPECT_EQ(get("free.bin").size(), 100u);
    unmount();
    ASSERT_EQ(mount(), 0u);
    EXPECT_EQ(vol()->free_count, vol()->cluster_count - 4 - 50);
}

// Damage that fails the mount, and boot sectors that are refused or accepted.
TEST_F(FatVolumeTest, MountRefusesCrossLinksLoopsAndBadBootSectors) {
    struct Case {
        const char* what;
        void (*damage)(FatVolumeTest* t);
        bool mounts;
    } cases[] = {
        {"cross-linked files",
         [](FatVolumeTest* t) {
             t->raw_entry(0, "A       BIN", kFatAttrArchive, 10, 1024);
             t->raw_entry(1, "B       BIN", kFatAttrArchive, 11, 512);
             t->set_fat(10, 11, t->spf());
             t->set_fat(11, 0xFFF, t->spf());
         },
         false},
        {"directory loop",
         [](FatVolumeTest* t) {
             t->raw_entry(0, "D       BIN", kFatAttrDirectory, 10, 0);
             t->set_fat(10, 0xFFF, t->spf());
             u8* d = t->data_.data() + t->cluster_offset(10);
             memcpy(d, "LOOP       ", 11);
             d[11] = kFatAttrDirectory;
             d[26] = 10;
         },
         false},
        {"directory beyond the volume",
         [](FatVolumeTest* t) { t->raw_entry(0, "D          ", kFatAttrDirectory, 9000, 0); },
         false},
        {"long-name slot beyond 260 characters",
         [](FatVolumeTest* t) {
             t->raw_entry(0, "xxxxxxxxxxx", kFatAttrLongName, 0, 0);
             t->data_[(1 + 2 * t->spf()) * 512] = 0x40 | 23;
             t->raw_entry(1, "FILE    TXT", kFatAttrArchive, 0, 0);
         },
         false},
        {"long name with a wrong checksum (a warning)",
         [](FatVolumeTest* t) {
             t->raw_entry(0, "xxxxxxxxxxx", kFatAttrLongName, 0, 0);
             t->data_[(1 + 2 * t->spf()) * 512] = 0x41;
             t->raw_entry(1, "FILE    TXT", kFatAttrArchive, 0, 0);
         },
         true},
        {"1024-byte sectors", [](FatVolumeTest* t) { t->data_[12] = 4; }, false},
        {"3 sectors per cluster", [](FatVolumeTest* t) { t->data_[13] = 3; }, false},
        {"no reserved sectors", [](FatVolumeTest* t) { t->data_[14] = 0; }, false},
        {"3 FATs", [](FatVolumeTest* t) { t->data_[16] = 3; }, false},
        {"media 0x12", [](FatVolumeTest* t) { t->data_[21] = 0x12; }, false},
        {"larger than the partition", [](FatVolumeTest* t) { t->data_[20] = 0x20; }, false},
        {"128 sectors per cluster", [](FatVolumeTest* t) { t->data_[13] = 128; }, true},
        {"bad jump (a warning)", [](FatVolumeTest* t) { t->data_[0] = 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format();
        c.damage(this);
        EXPECT_EQ(mount(), c.mounts ? 0u : kFatMountFailed);
        unmount();
        block_cache_reset();
    }
}

// Behind a directory's end mark, a non-empty entry in the mark's cluster (or the root area) and
// more clusters of its chain are a warning each: eleven mount, the twelfth fails the mount.
TEST_F(FatVolumeTest, EntriesAndClustersAfterTheEndOfADirectoryWarn) {
    struct Case {
        const char* what;
        u32 dirs;
        bool junk;          // a non-empty slot after each directory's end mark
        bool extra_cluster; // a second cluster in each directory's chain
        bool root_junk;     // the same after the root area's end mark
        bool mounts;
    } cases[] = {
        {"clean directories", 12, false, false, false, true},
        {"11 with an entry after the end", 11, true, false, false, true},
        {"12 with an entry after the end", 12, true, false, false, false},
        {"11 of them and the root area", 11, true, false, true, false},
        {"11 with clusters after the end", 11, false, true, false, true},
        {"12 with clusters after the end", 12, false, true, false, false},
        {"6 with both", 6, true, true, false, false},
        {"5 with both", 5, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        format();
        u32 f = spf();
        for (u32 i = 0; i < c.dirs; i++) {
            u32 cl = 10 + 2 * i;
            std::string name = "D" + std::to_string(i);
            name.resize(11, ' ');
            raw_entry(i, name.c_str(), kFatAttrDirectory, cl, 0);
            set_fat(cl, c.extra_cluster ? cl + 1 : 0xFFF, f);
            if (c.extra_cluster) set_fat(cl + 1, 0xFFF, f);
            u8* d = data_.data() + cluster_offset(cl);
            memcpy(d, ".          ", 11);
            d[11] = kFatAttrDirectory;
            d[26] = u8(cl);
            memcpy(d + 32, "..         ", 11);
            d[32 + 11] = kFatAttrDirectory;
            if (c.junk) d[5 * 32 + 7] = 'X'; // slot 2 is the end mark
        }
        if (c.root_junk) data_[(1 + 2 * f) * 512 + 40 * 32 + 3] = 'Y';
        EXPECT_EQ(mount(), c.mounts ? 0u : kFatMountFailed);
        unmount();
        block_cache_reset();
    }
}

TEST_F(FatVolumeTest, DifferingFatCopiesWarnUntilTwelvePiecesDiffer) {
    for (u32 differing : {6u, 12u}) {
        SCOPED_TRACE(differing);
        format(40000, true);
        u32 f = spf();
        ASSERT_GE(f, 12u * 12);
        data_[1 * 512 + 3] |= 0x80; // cleanly unmounted
        data_[(1 + f) * 512 + 3] |= 0x80;
        for (u32 p = 0; p < differing; p++)
            data_[(1 + f + p * 12) * 512 + 100] = 0x5A;
        if (differing < 12) {
            EXPECT_EQ(mount(), 0u);
        } else {
            EXPECT_EQ(mount(), kFatMountFailed);
            EXPECT_EQ(data_[1 * 512 + 3] & 0x80, 0); // left marked not clean
        }
        unmount();
        block_cache_reset();
    }
}

// A volume known by its address only (the Java side's handle) is refused once its medium is
// gone, while an entry still holds its record and after the record is freed; no freed record
// is read.
TEST_F(FatVolumeTest, AVolumeKeptByItsAddressIsRefusedOnceGone) {
    format();
    ASSERT_EQ(mount(), 0u);
    FatVolume* v = vol();
    FatEntry* r = fat_volume_root(v);
    ASSERT_FALSE(is_error_ptr(r));
    u32 spc, clusters, free_clusters, id;
    EXPECT_EQ(fat_volume_space(v, &spc, &clusters, &free_clusters), 0u);
    EXPECT_EQ(free_clusters, clusters);
    EXPECT_EQ(fat_volume_media_id(v, &id), 0u);
    unmount();
    EXPECT_EQ(ptr_word(fat_volume_root(v)), kFatNoVolume);
    long live = host_kernel::live_blocks();
    fat_entry_put(r);
    EXPECT_EQ(host_kernel::live_blocks(), live - 2); // the root entry and the volume record
    EXPECT_EQ(ptr_word(fat_volume_root(v)), kFatNoVolume);
    EXPECT_EQ(fat_volume_space(v, &spc, &clusters, &free_clusters), kFatNoVolume);
    EXPECT_EQ(fat_volume_media_id(v, &id), kFatNoVolume);
}

// A modification time set on an entry is on the medium after a remount, in two-second steps.
TEST_F(FatVolumeTest, AWriteTimeSetReachesTheMedium) {
    format();
    ASSERT_EQ(mount(), 0u);
    put("f", pattern(10, 1));
    FatEntry* e = look("f");
    u16 date, time;
    fat_time_encode(1300000001u, &date, &time);
    EXPECT_EQ(fat_set_write_time(e, date, time), 0u);
    fat_entry_put(e);
    ASSERT_EQ(remount(), 0u);
    e = look("f");
    EXPECT_EQ(fat_time_decode(fat_entry_write_date(e), fat_entry_write_time(e)), 1300000000u);
    fat_entry_put(e);
    FatEntry* r = root();
    EXPECT_EQ(fat_set_write_time(r, date, time), kFatInvalid);
    fat_entry_put(r);
}

TEST(FatTime, EncodeClampsToTheFormatsYears) {
    const struct {
        u32 seconds, back;
    } cases[] = {
        {0, 315532800u},                  // before 1980: 1980-01-01 00:00:00
        {1118843131u, 1118843130u},       // an odd second goes down
        {4102444800u, 4102444800u},       // 2100-01-01, no leap day in 2100
        {0xFFFFFFFFu, 0xFFFFFFFEu},       // 2106-02-07 06:28:15 rounds down to :14
    };
    for (auto& c : cases) {
        u16 date, time;
        fat_time_encode(c.seconds, &date, &time);
        EXPECT_EQ(fat_time_decode(date, time), c.back) << c.seconds;
    }
}

TEST(FatTime, DatesRoundTrip) {
    EXPECT_EQ(fat_time_decode(0x0021, 0), 315532800u); // 1980-01-01
    // 2005-06-15 13:45:30
    u16 date = u16((2005 - 1980) << 9 | 6 << 5 | 15), time = u16(13 << 11 | 45 << 5 | 15);
    EXPECT_EQ(fat_time_decode(date, time), 1118843130u);
}

} // namespace
