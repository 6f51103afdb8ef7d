// The FAT layer over volumes in memory: files written and read back, names, directories,
// deletion through the trash, lengths, and the mount check's repairs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruda/port/fat/fat.h"
#include "ruda/port/heap.h"
#include "tests/support/fat_ramdisk.h"
#include "tests/support/host_kernel.h"

namespace {

std::vector<u16> u(const std::string& s) {
    return std::vector<u16>(s.begin(), s.end());
}

FatEntry* look(const std::string& path) {
    auto p = u(path);
    return fat_lookup(nullptr, p.data(), u32(p.size()));
}

std::vector<u8> pattern(u32 n, u32 seed) {
    std::vector<u8> v(n);
    for (u32 i = 0; i < n; i++)
        v[i] = u8(i * 31 + seed + i / 251);
    return v;
}

std::vector<u8> read_all(const std::string& path) {
    FatEntry* e = look(path);
    if (is_error_ptr(e)) return {};
    FatFile* f = fat_entry_open(e, kFatRead);
    fat_entry_put(e);
    std::vector<u8> out(fat_size(f));
    s32 n = fat_read_upto(f, out.data(), u32(out.size()));
    out.resize(n < 0 ? 0 : n);
    fat_file_release(f);
    return out;
}

TEST(Fat, FilesWrittenReadBackByteForByte) {
    auto a = pattern(1777, 1), b = pattern(70000, 2);
    FatTestFile files[] = {{"a.bin", a.data(), u32(a.size())}, {"d/e/b.bin", b.data(), u32(b.size())}};
    ASSERT_EQ(fat_test_volume(files, 2), 0u);
    EXPECT_EQ(read_all("a.bin"), a);
    EXPECT_EQ(read_all("d/e/b.bin"), b);
    fat_test_volume(nullptr, 0);
}

} // namespace
