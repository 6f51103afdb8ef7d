// The vpk tool: packing, listing and extracting, and refusing damaged archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "ruda/port/types.h"
#include "tests/support/archive_files.h"

using namespace archive_files;
namespace fs = std::filesystem;

namespace {

std::string vpk() {
    return fs::canonical("/proc/self/exe").parent_path() / "vpk";
}

int run(const std::string& dir, const std::string& args) {
    std::string line = "cd '" + dir + "' && '" + vpk() + "' " + args + " >out.txt 2>err.txt";
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

u32 get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | u32(b[at + 3]) << 24;
}
void put32(Bytes& b, size_t at, u32 v) {
    for (int i = 0; i < 4; i++)
        b[at + i] = u8(v >> (8 * i));
}
std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

TEST(VpkTool, PacksDirectoriesAndJarsThatExtractEqual) {
    std::string dir = temp_dir();
    auto files = make_tree(dir + "/tree");
    ASSERT_TRUE(run_in(dir, "jar cfM t.jar -C tree ."));
    for (const char* source : {"tree", "t.jar"}) {
        SCOPED_TRACE(source);
        ASSERT_EQ(run(dir, std::string("pack t.vpk ") + source), 0);
        ASSERT_EQ(run(dir, "list t.vpk"), 0);
        Bytes listing = read_file(dir + "/out.txt");
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), long(files.size()));
        std::string names;
        for (auto& [name, data] : files)
            names += " /" + name;
        fs::remove_all(dir + "/x");
        ASSERT_EQ(run(dir, "extract t.vpk x" + names), 0);
        for (auto& [name, data] : files)
            EXPECT_EQ(read_file(dir + "/x/" + name), data) << name;
        EXPECT_EQ(run(dir, "extract t.vpk x no/such/member"), 1);
    }
}

TEST(VpkTool, RefusesDamagedArchivesAndBadUsage) {
    std::string dir = temp_dir();
    make_tree(dir + "/tree");
    ASSERT_EQ(run(dir, "pack t.vpk tree"), 0);
    const Bytes good = read_file(dir + "/t.vpk");
    const u32 n = get32(good, 8);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"bad magic", [](Bytes& b) { b[0] ^= 1; }},
        {"truncated tables", [&](Bytes& b) { b.resize(12 + 16 * n - 1); }},
        {"huge count", [](Bytes& b) { put32(b, 8, 0xFFFFFFFF); }},
        {"keys out of order",
         [](Bytes& b) { std::swap_ranges(b.begin() + 12, b.begin() + 20, b.begin() + 20); }},
        {"offset before the data", [&](Bytes& b) { put32(b, 12 + 8 * n + 4, 3); }},
        {"offset past the end",
         [&](Bytes& b) { put32(b, 12 + 8 * n + 8 * (n - 1) + 4, u32(b.size() + 1)); }},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.damage(b);
        write_file(dir + "/bad.vpk", b);
        EXPECT_EQ(run(dir, "list bad.vpk"), 1) << c.what;
        EXPECT_EQ(run(dir, "extract bad.vpk x"), 1) << c.what;
    }
    Bytes b = good;
    for (size_t i = 12 + 16 * n; i < b.size(); i++)
        b[i] ^= 0x33;
    write_file(dir + "/bad.vpk", b);
    EXPECT_EQ(run(dir, "extract bad.vpk x"), 1) << "member data damaged";

    // A tiny archive whose member claims 4 GB: refused as damaged, without allocating it (the
    // allocator's limit makes an attempt fail loudly in another way).
    Bytes tiny(12 + 16 + 2, 0);
    put32(tiny, 0, get32(good, 0));
    put32(tiny, 8, 1);
    put32(tiny, 20, 0xFFFFFFF0u);
    put32(tiny, 24, 28);
    write_file(dir + "/tiny.vpk", tiny);
    EXPECT_EQ(run(dir, "list tiny.vpk"), 0);
    setenv("ASAN_OPTIONS", "max_allocation_size_mb=64:allocator_may_return_null=0", 1);
    EXPECT_EQ(run(dir, "extract tiny.vpk x"), 1);
    unsetenv("ASAN_OPTIONS");
    std::string err = as_text(read_file(dir + "/err.txt"));
    EXPECT_NE(err.find("damaged member"), std::string::npos) << err;

    write_file(dir + "/bad.jar", Bytes(100, 'j'));
    EXPECT_EQ(run(dir, "pack o.vpk bad.jar"), 1);
    EXPECT_EQ(run(dir, "--help"), 0);
    EXPECT_NE(read_file(dir + "/out.txt").size(), 0u);
    EXPECT_EQ(run(dir, "frobnicate"), 2);
    EXPECT_EQ(run(dir, ""), 2);
}

} // namespace
