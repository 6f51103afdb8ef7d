// The Java-served store's buffered file access over a file of the test's own: the read cache
// with its refills, the write buffer with merged, flushed and restarted ranges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bluetooth/obex/obex_java_store.h"

// The store's table of file operations lives with the store; this test gives its own.
const ObexFsFileOps* obex_fs_file_ops;

namespace {

struct FakeFile {
    std::string data;
    u32 pos = 0;
    std::vector<std::pair<u32, u32>> writes; // offset, length
    u32 reads = 0;
} g_file;

const ObexFsFileOps kFake = {
    [](VeltraFile*, s32 offset, s32 whence) -> s32 {
        g_file.pos = whence == 2 ? u32(g_file.data.size()) + offset : u32(offset);
        return 0;
    },
    [](VeltraFile*) -> u32 { return g_file.pos >= g_file.data.size(); },
    [](void* buffer, u32, u32 count, VeltraFile*) -> u32 {
        g_file.reads++;
        u32 n = std::min<u32>(count, u32(g_file.data.size()) - g_file.pos);
        memcpy(buffer, g_file.data.data() + g_file.pos, n);
        g_file.pos += n;
        return n;
    },
    [](const void* data, u32, u32 count, VeltraFile*) -> u32 {
        g_file.writes.push_back({g_file.pos, count});
        if (g_file.data.size() < g_file.pos + count) g_file.data.resize(g_file.pos + count);
        memcpy(&g_file.data[g_file.pos], data, count);
        g_file.pos += count;
        return count;
    },
    [](VeltraFile*) -> s32 { return s32(g_file.pos); },
};

std::string pattern(u32 n, u32 seed) {
    std::string s(n, 0);
    for (u32 i = 0; i < n; i++)
        s[i] = char(i * 31 + seed + i / 997);
    return s;
}

struct Object {
    ObexFsFile* o = new ObexFsFile();
    Object() {
        g_file = FakeFile();
        obex_fs_file_ops = &kFake;
    }
    ~Object() { delete o; }
};

} // namespace

TEST(ObexJavaFile, ReadsThroughTheCache) {
    Object obj;
    g_file.data = pattern(70000, 3);
    std::string got;
    u8 b[1000];
    for (u32 at = 0; at < 70000;) {
        u32 n = 0;
        ASSERT_EQ(obex_fs_read(obj.o, at, sizeof b, b, &n), obex::STORE_OK) << at;
        ASSERT_GT(n, 0u);
        got.append(reinterpret_cast<char*>(b), n);
        at += n;
    }
    EXPECT_TRUE(got == g_file.data);
    EXPECT_EQ(g_file.reads, 3u); // 32768 + 32768 + 4464
    // A range the cache holds is served from it; the end of the file fails.
    u32 n = 0, before = g_file.reads;
    EXPECT_EQ(obex_fs_read(obj.o, 69000, 500, b, &n), obex::STORE_OK);
    EXPECT_EQ(n, 500u);
    EXPECT_EQ(g_file.reads, before);
    EXPECT_EQ(obex_fs_read(obj.o, 70000, 10, b, &n), obex::STORE_FAILED);
}

TEST(ObexJavaFile, WritesMergeFlushAndRestart) {
    Object obj;
    std::string a = pattern(40000, 1);
    u32 n = 0;
    // More than the buffer in one call: one flush of 32768, the rest kept.
    ASSERT_EQ(obex_fs_write(obj.o, 0, u32(a.size()), reinterpret_cast<const u8*>(a.data()), &n),
              obex::STORE_OK);
    EXPECT_EQ(n, 40000u);
    EXPECT_EQ(g_file.writes, (std::vector<std::pair<u32, u32>>{{0, 32768}}));
    EXPECT_EQ(obj.o->cache_length, 40000u - 32768u);
    // A write exactly at the buffered range's end is merged; one elsewhere flushes first.
    std::string b = pattern(100, 2);
    ASSERT_EQ(obex_fs_write(obj.o, 40000, 100, reinterpret_cast<const u8*>(b.data()), &n),
              obex::STORE_OK);
    EXPECT_EQ(g_file.writes.size(), 1u);
    EXPECT_EQ(obj.o->cache_length, 7332u);
    ASSERT_EQ(obex_fs_write(obj.o, 50000, 100, reinterpret_cast<const u8*>(b.data()), &n),
              obex::STORE_OK);
    EXPECT_EQ(g_file.writes, (std::vector<std::pair<u32, u32>>{{0, 32768}, {32768, 7332}}));
    ASSERT_EQ(obex_fs_flush(obj.o), obex::STORE_OK);
    EXPECT_EQ(g_file.writes.back(), (std::pair<u32, u32>{50000, 100}));
    EXPECT_TRUE(g_file.data.substr(0, 40000) == a);
    EXPECT_TRUE(g_file.data.substr(40000, 100) == b);
    EXPECT_TRUE(g_file.data.substr(50000, 100) == b);
    // Reading after writing sees what was written.
    u8 back[100];
    ASSERT_EQ(obex_fs_write(obj.o, 60000, 100, reinterpret_cast<const u8*>(b.data()), &n),
              obex::STORE_OK);
    ASSERT_EQ(obex_fs_read(obj.o, 60000, 100, back, &n), obex::STORE_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), n), b);
}
