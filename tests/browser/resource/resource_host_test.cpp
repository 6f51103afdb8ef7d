// Resource images read back through the suite's reader: images that oresgen builds, beside an
// independent Python reader of the format; the reader's edge cases and the damaged images it
// refuses; chains, locale tables, "res:desc:" URIs and the system resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/resource/nq_locale.h"
#include "browser/framework/resource/nq_resource_chain.h"
#include "browser/framework/resource/nq_resources_impl.h"
#include "tests/browser/ores_test_image.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = p ? pclose(p) : -1;
    if (status) *status = rc;
    return out;
}

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), {});
}

std::string hex(const void* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
        s += b;
    }
    return s;
}

class Resources : public Suite {
  protected:
    void TearDown() override {
        NqResourceFactory::SetSystemDescriptor(nullptr);
        Suite::TearDown();
    }
    NqResources* open(const std::vector<uint8_t>& image) {
        record_ = NqResImage{image.data(), uint32_t(image.size())};
        return NqResourceFactory::OpenROM(&record_);
    }
    std::string text(NqResources* r, uint32_t id) {
        NqString s;
        return r->getString(id, &s) ? std::string(s.text(), size_t(s.length())) : "<absent>";
    }
    NqResImage record_{nullptr, 0};
};

// A listing of every kind of source, built by oresgen, read by Python and by the suite, which
// must agree with each other and with what the listing put in.
TEST_F(Resources, OresgenImagesReadLikeThePythonReader) {
    char dir[] = "/tmp/nq_ores_XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string d = dir;
    std::string blob;
    for (int i = 0; i < 3000; i++)
        blob += char((i * 7919) >> 3);
    std::ofstream(d + "/blob.bin", std::ios::binary) << blob;
    std::ofstream(d + "/doc.xml") << "<a><b c='d'/>text of the document</a>\n";
    std::map<uint32_t, std::pair<std::string, std::string>> want = {
        {1001, {"string", std::string("Hello", 6)}},
        {1002, {"integer", std::string("\x2a\0\0\0", 4)}},
        {1003, {"integer", std::string("\x00\xff\x00\xff", 4)}},
        {1004, {"text/xml", "<a><b c='d'/>text of the document</a>\n"}},
        {1005, {"unknown", blob}},
        {2000, {"image/x-vnd.kelvane.lzrw1", blob.substr(0, 100)}},
        {7, {"string", std::string("tab\there\nand a line\0", 20)}},
    };
    std::ofstream(d + "/blob100.bin", std::ios::binary) << blob.substr(0, 100);
    std::ofstream(d + "/list.txt") << "; every kind of source\n"
                                      "1001 string =Hello\n"
                                      "1002 integer #42\n\n"
                                      "1003 /integer #0xff00ff00\n"
                                      "1004 /text/xml doc.xml\n"
                                      "1005 /unknown blob.bin\n"
                                      "2000 image/x-vnd.kelvane.lzrw1 blob100.bin\n"
                                      "7 string =tab\\there\\nand a line\n";
    int rc;
    run(std::string(ORESGEN) + " " + d + "/list.txt " + d + "/r.ores", &rc);
    ASSERT_EQ(rc, 0);
    std::string py = run("python3 " NQ_TEST_DIR "/resource/ores_reader.py " + d + "/r.ores", &rc);
    ASSERT_EQ(rc, 0) << py;
    std::vector<uint8_t> image = slurp(d + "/r.ores");

    // The same image in memory and as a file of the suite's file layer.
    int32_t fd = NqFsOpen("/r.ores", kNqFsWriteOnly | kNqFsCreate, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(NqFsWrite(fd, image.data(), int32_t(image.size())), int32_t(image.size()));
    NqFsClose(fd);
    NqResources* rom = open(image);
    NqResources* file = NqResourceFactory::OpenFile("/r.ores");
    ASSERT_TRUE(rom && file);
    EXPECT_EQ(static_cast<NqResourcesImpl*>(file)->name(), std::string("/r.ores"));

    std::istringstream lines(py);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "version 2");
    size_t seen = 0;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        uint32_t id;
        std::string type, bytes;
        int32_t size;
        f >> id >> type >> size >> bytes;
        ASSERT_TRUE(want.count(id)) << line;
        EXPECT_EQ(type, want[id].first);
        EXPECT_EQ(bytes, hex(want[id].second.data(), want[id].second.size())) << id;
        for (NqResources* r : {rom, file}) {
            NqResHandle h = r->getHandle(id);
            ASSERT_FALSE(h.isEmpty()) << id;
            EXPECT_EQ(r->getResourceSize(h), size) << id;
            NqString t;
            r->getResourceType(h, &t);
            EXPECT_STREQ(t.text(), type.c_str());
            std::string got(size_t(size), '\0');
            ASSERT_TRUE(r->read(h, &got[0]));
            EXPECT_EQ(hex(got.data(), got.size()), bytes) << id;
            const void* p = r->lock(h);
            ASSERT_TRUE(p);
            EXPECT_EQ(hex(p, size_t(size)), bytes);
            r->unlock(h);
            // A piece from the middle.
            std::string piece(2, '\0');
            ASSERT_TRUE(r->readBytes(h, uint32_t(size - 2), 2, &piece[0]));
            EXPECT_EQ(hex(piece.data(), 2), bytes.substr(size_t(2 * (size - 2))));
        }
        seen++;
    }
    EXPECT_EQ(seen, want.size());
    EXPECT_EQ(rom->getS32(1002), 42);
    EXPECT_EQ(file->getColor(1003), 0xFF00FF00u);
    EXPECT_EQ(text(rom, 7), std::string("tab\there\nand a line"));
    EXPECT_EQ(static_cast<NqResourcesImpl*>(file)->lockedCount(), 0);
    EXPECT_EQ(static_cast<NqResourcesImpl*>(rom)->lockedCount(), 0);
    // Enumeration is for images in memory: groups in the order of the listing, '/' dropped.
    EXPECT_EQ(rom->getTypeCount(), 6);
    EXPECT_EQ(file->getTypeCount(), 0);
    NqString name;
    rom->getTypeName(2, &name);
    EXPECT_STREQ(name.text(), "integer");
    EXPECT_EQ(rom->getTypeFirst("/text/xml"), 4);
    EXPECT_EQ(rom->getTypeFirst("text/xml"), 0); // the stored name, with its '/'
    EXPECT_EQ(rom->getHandleByType("string", 1).fEntry, rom->getHandle(7).fEntry);
    EXPECT_TRUE(rom->getHandleByType("string", 2).isEmpty());
    EXPECT_TRUE(rom->getHandleByType("none", 0).isEmpty());
    rom->Release();
    file->Release();
    NqFsDelete("/r.ores");

    // Version 1 numbers the entries; oresgen refuses ids that are not 1..N.
    std::ofstream(d + "/v1.txt") << "1 string =one\n2 string =two\n3 /string =three\n";
    run(std::string(ORESGEN) + " --version 1 " + d + "/v1.txt " + d + "/v1.ores", &rc);
    ASSERT_EQ(rc, 0);
    py = run("python3 " NQ_TEST_DIR "/resource/ores_reader.py " + d + "/v1.ores", &rc);
    EXPECT_EQ(py, "version 1\n1 string 4 6f6e6500\n2 string 4 74776f00\n3 string 6 "
                  "746872656500\n");
    image = slurp(d + "/v1.ores");
    NqResources* v1 = open(image);
    ASSERT_TRUE(v1);
    EXPECT_EQ(text(v1, 3), "three");
    EXPECT_EQ(v1->getCount(), 3);
    EXPECT_TRUE(v1->getHandle(4).isEmpty());
    v1->Release();
    std::ofstream(d + "/gap.txt") << "1 string =one\n3 string =three\n";
    run(std::string(ORESGEN) + " --version 1 " + d + "/gap.txt " + d + "/gap.ores 2>/dev/null",
        &rc);
    EXPECT_NE(rc, 0);
    run("rm -rf " + d);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Resources, FixedIdsStringsAndSharing) {
    std::vector<OresTestEntry> entries;
    for (uint32_t id = 1001; id <= 1017; id++)
        entries.push_back({id, "string", std::string("word") + char(0)});
    std::vector<uint8_t> image = ores_test_image(entries);
    NqResources* r = open(image);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->getHandle(1001).fEntry, r->getHandleAt(0).fEntry);
    EXPECT_TRUE(r->getHandle(1).isEmpty());
    EXPECT_TRUE(r->getHandle(1018).isEmpty());
    EXPECT_EQ(r->getCount(), 17);
    EXPECT_EQ(static_cast<NqResourcesImpl*>(r)->getVersion(), 2u);
    NqString s;
    ASSERT_TRUE(r->getString(1017, &s));
    EXPECT_EQ(s.length(), 4); // a 5-byte string resource
    EXPECT_STREQ(s.text(), "word");
    // One reader per image.
    NqResources* again = open(image);
    EXPECT_EQ(again, r);
    EXPECT_EQ(r->RefCount(), 2);
    again->Release();
    // URIs of an image without a name: its address.
    NqString uri;
    ASSERT_TRUE(r->getURI(1005, &uri));
    char want[64];
    snprintf(want, sizeof want, "res:%p?1005", static_cast<const void*>(image.data()));
    EXPECT_STREQ(uri.text(), want);
    EXPECT_FALSE(r->getURI(0, &uri));
    EXPECT_EQ(new_asserts(), 1u);
    // NqResString holds the text locked; a miss reads "**not found**".
    {
        NqResString rs(r, 1003);
        EXPECT_STREQ(rs.text(), "word");
        EXPECT_FALSE(rs.find(5));
        EXPECT_STREQ(rs.text(), "**not found**");
        EXPECT_STREQ(rs.get(1010), "word");
    }
    EXPECT_EQ(r->RefCount(), 1);
    r->Release();
}

// A reader still open when its heap ends (held by something that leaked) is forgotten with
// that heap: the next heap opens the same image afresh and shares that new reader.
TEST_F(Resources, ReadersLeftInAnEndedHeapAreForgotten) {
    std::vector<uint8_t> image = ores_test_image({{1001, "string", std::string("word") + char(0)}});
    ASSERT_NE(open(image), nullptr); // never released
    suite_stop();
    suite_start();
    NqResources* r = open(image);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->RefCount(), 1) << "a reader of this heap";
    EXPECT_EQ(text(r, 1001), "word");
    NqResources* again = open(image);
    EXPECT_EQ(again, r);
    again->Release();
    r->Release();
}

TEST_F(Resources, TypedGetters) {
    const int32_t minus = -5, zero = 0;
    std::vector<uint8_t> image = ores_test_image({
        {1, "integer", std::string(reinterpret_cast<const char*>(&minus), 4)},
        {2, "integer", std::string(reinterpret_cast<const char*>(&zero), 4)},
        {3, "/integer", std::string("\x11\x22\x33\x44", 4)},
        {4, "string", std::string("long", 5)},
    });
    NqResources* r = open(image);
    ASSERT_TRUE(r);
    int32_t v = 0;
    EXPECT_TRUE(r->getS32(1, &v));
    EXPECT_EQ(v, -5);
    bool b = true;
    EXPECT_TRUE(r->getBool(2, &b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(r->getBool(1));
    EXPECT_EQ(r->getColor(3), 0x44332211u); // inflated on the way
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_FALSE(r->getS32(4, &v)); // 5 bytes
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_FALSE(r->getS32(9, &v));
    EXPECT_EQ(new_asserts(), 0u);
    EXPECT_EQ(r->getS32(9), 0); // without an out value an absent id is reported
    EXPECT_EQ(new_asserts(), 1u);
    NqMID* mid = r->loadMID(4);
    ASSERT_TRUE(mid);
    EXPECT_EQ(NqMidGetSize(mid), 5);
    EXPECT_STREQ(static_cast<const char*>(NqMidLock(mid)), "long");
    NqMidUnlock(mid);
    NqMidUnref(mid);
    EXPECT_EQ(r->loadMID(9), nullptr);
    EXPECT_EQ(r->getImage(0), nullptr);
    r->Release();
}

TEST_F(Resources, CompressedLocksShareOneHandle) {
    std::string big(5000, 'x');
    for (size_t i = 0; i < big.size(); i += 7)
        big[i] = char('a' + i % 26);
    std::vector<uint8_t> image = ores_test_image({{1, "/text/xml", big}, {2, "text/xml", big}});
    NqResources* r = open(image);
    auto* impl = static_cast<NqResourcesImpl*>(r);
    ASSERT_TRUE(r);
    NqResHandle h = r->getHandle(1);
    const void* a = r->lock(h);
    const void* b = r->lock(h);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(memcmp(a, big.data(), big.size()), 0);
    EXPECT_EQ(impl->lockedCount(), 1);
    r->unlock(h);
    EXPECT_EQ(impl->lockedCount(), 1);
    r->unlock(h);
    EXPECT_EQ(impl->lockedCount(), 0); // the handle went with the second unlock
    r->unlock(h);
    EXPECT_EQ(new_asserts(), 1u); // "Cannot unlock resource that has not been locked"
    // An uncompressed entry of an image in memory is read in place.
    NqResHandle plain = r->getHandle(2);
    EXPECT_GE(static_cast<const uint8_t*>(r->lock(plain)), image.data());
    r->unlock(plain);
    EXPECT_EQ(impl->lockedCount(), 0);
    std::string tail(3, '\0');
    EXPECT_FALSE(r->readBytes(h, 4998, 3, &tail[0])); // past the end
    EXPECT_EQ(new_asserts(), 1u);
    r->Release();
}

// Every field that points into the image, pointed elsewhere: the image opens as nothing.
TEST_F(Resources, DamagedImagesOpenAsNothing) {
    const std::vector<uint8_t> good =
        ores_test_image({{5, "string", std::string("five", 5)}, {6, "/unknown", "packed text"}});
    // Layout of that image: 2 entries (5 and 6) and the table, 2 groups.
    auto at = [&](uint32_t word) { return size_t(4 * word); };
    const uint32_t n = 3;
    auto entry_pos = [&](uint32_t i) {
        uint32_t off;
        memcpy(&off, &good[at(3 + i)], 4);
        return at(4 + i) + off;
    };
    auto group_pos = [&](uint32_t g) {
        uint32_t off;
        memcpy(&off, &good[at(n + 4 + g)], 4);
        return at(n + 4 + g) + off;
    };
    struct Case {
        const char* what;
        size_t pos;
        uint32_t value;
    } cases[] = {
        {"magic", 0, 0x53455250},
        {"version 3", 4, 3},
        {"entry count past the end", 8, 0x10000},
        {"group count past the end", at(3 + n), 1000},
        {"entry offset past the end", at(3), 0x7FFFFFF0},
        {"group offset past the end", at(n + 4), 0xFFFFFFFC},
        {"stored size past the end", entry_pos(0), 0x100000},
        {"stored size 0", entry_pos(0), 0},
        {"group index past the groups", entry_pos(0) + 4, 2},
        {"group's entries past the count", group_pos(0) + 8, 3},
        {"compressed size 0", entry_pos(1) + 8, 0},
        {"compressed size beyond 31 bits", entry_pos(1) + 8, 0x80000000},
        {"id table of another size", entry_pos(2), 8},
        {"id table in a group", entry_pos(2) + 4, 0},
        {"id 0", entry_pos(2) + 8, 0},
        {"ids out of order", entry_pos(2) + 8, 7},
        {"entry index past the count", entry_pos(2) + 12, 2},
    };
    std::vector<uint8_t> ok = good;
    NqResources* r = open(ok);
    ASSERT_TRUE(r);
    r->Release();
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        ASSERT_LE(c.pos + 4, bad.size()) << c.what;
        memcpy(&bad[c.pos], &c.value, 4);
        NqResources* opened = open(bad);
        EXPECT_EQ(opened, nullptr) << c.what;
        if (opened) opened->Release();
    }
    // A type name of 64 bytes (names are shorter than 64); the longest the built images use
    // opens and is found by its name.
    std::vector<uint8_t> longName = ores_test_image({{1, std::string(64, 't'), "x"}});
    NqResources* refused = open(longName);
    EXPECT_EQ(refused, nullptr);
    if (refused) refused->Release();
    for (const std::string& name :
         {std::string(63, 't'), std::string("application/vnd.kelvane.alertpolicymap-wbxml")}) {
        std::vector<uint8_t> image = ores_test_image({{1, name, "x"}});
        r = open(image);
        EXPECT_TRUE(r) << name;
        if (!r) continue;
        EXPECT_FALSE(r->getHandleByType(name.c_str(), 0).isEmpty()) << name;
        r->Release();
    }
    // Every image cut before the end of its last entry.
    size_t end = entry_pos(2) + 8 + 16;
    for (size_t len = 0; len < end; len++) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(len));
        EXPECT_EQ(open(cut), nullptr) << len;
    }
    new_asserts(); // the bad versions
    // A stream that does not inflate: the lock yields nothing (and says so).
    std::vector<uint8_t> junk = good;
    junk[entry_pos(1) + 14] ^= 0x55;
    r = open(junk);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lock(r->getHandle(6)), nullptr);
    EXPECT_EQ(static_cast<NqResourcesImpl*>(r)->lockedCount(), 0);
    EXPECT_GE(new_asserts(), 1u);
    r->Release();
}

// A file's compressed entries are inflated as an image's are.
TEST_F(Resources, FilesInflateTheirCompressedEntries) {
    std::vector<uint8_t> image = ores_test_image({{3, "/string", std::string("packed", 7)}});
    int32_t fd = NqFsOpen("/c.ores", kNqFsWriteOnly | kNqFsCreate, 0);
    ASSERT_GE(fd, 0);
    NqFsWrite(fd, image.data(), int32_t(image.size()));
    NqFsClose(fd);
    NqResources* r = NqResourceFactory::OpenFile("/c.ores");
    ASSERT_TRUE(r);
    EXPECT_EQ(text(r, 3), "packed");
    NqResources* again = NqResourceFactory::OpenFile("/c.ores");
    EXPECT_EQ(again, r);
    again->Release();
    NqString uri;
    ASSERT_TRUE(r->getURI(3, &uri));
    EXPECT_STREQ(uri.text(), "res:/c.ores?3");
    r->Release();
    EXPECT_EQ(NqResourceFactory::OpenFile("/absent.ores"), nullptr);
    NqFsDelete("/c.ores");
}

class Chains : public Resources {
  protected:
    std::vector<uint8_t> a_ =
        ores_test_image({{1, "string", std::string("a1", 3)}, {5, "string", std::string("a5", 3)}});
    std::vector<uint8_t> b_ = ores_test_image(
        {{5, "string", std::string("b5", 3)}, {6, "/string", std::string("b6", 3)}});
    std::vector<uint8_t> de_ = ores_test_image({{2, "string", std::string("de", 3)}});
    std::vector<uint8_t> fr_ = ores_test_image({{2, "string", std::string("fr", 3)}});
    const NqResImage a{a_.data(), uint32_t(a_.size())}, b{b_.data(), uint32_t(b_.size())};
    const NqResImage de{de_.data(), uint32_t(de_.size())}, fr{fr_.data(), uint32_t(fr_.size())};
    const NqResourceLocaleEntry locales_[3] = {{&de, kNqResourceType_ROM, 1},
                                               {&fr, kNqResourceType_ROM, 10},
                                               {nullptr, kNqResourceType_None, kNqLocale_nil}};
    const NqResourceDescriptor members_[5] = {{"NqSysRes", kNqResourceType_Device},
                                              {&a, kNqResourceType_ROM},
                                              {&b, kNqResourceType_ROM},
                                              {locales_, kNqResourceType_Locale},
                                              {nullptr, kNqResourceType_None}};
    const NqResourceDescriptor chain_{members_, kNqResourceType_ResChain};
    char want_[64] = {};
};

TEST_F(Chains, FirstMemberWinsAndLocalesChoose) {
    NqResources* r = NqResourceFactory::OpenForLocale(&chain_, 10);
    ASSERT_TRUE(r);
    auto* chain = static_cast<NqResourceChain*>(r);
    EXPECT_EQ(chain->count(), 3); // the device set is null in this port
    EXPECT_EQ(text(r, 5), "a5");
    EXPECT_EQ(text(r, 6), "b6");
    EXPECT_EQ(text(r, 2), "fr");
    EXPECT_EQ(text(r, 3), "<absent>");
    NqResHandle h = r->getHandle(6);
    EXPECT_EQ(h.fAux, 1u);
    EXPECT_EQ(r->getResourceSize(h), 3);
    r->Release();
    // A locale the table does not list opens its first entry.
    r = NqResourceFactory::OpenForLocale(&chain_, 57);
    EXPECT_EQ(text(r, 2), "de");
    r->Release();
    EXPECT_EQ(new_asserts(), 0u);
    // Enumeration is not a chain's.
    r = NqResourceFactory::OpenForLocale(&chain_, 1);
    EXPECT_EQ(r->getCount(), 0);
    EXPECT_EQ(new_asserts(), 1u);
    // A chain inside a chain keeps its members' positions.
    const NqResourceDescriptor outer[3] = {
        {&fr, kNqResourceType_ROM}, chain_, {nullptr, kNqResourceType_None}};
    const NqResourceDescriptor nested{outer, kNqResourceType_ResChain};
    NqResources* n = NqResourceFactory::OpenForLocale(&nested, 1);
    ASSERT_TRUE(n);
    EXPECT_EQ(text(n, 2), "fr");
    EXPECT_EQ(text(n, 6), "b6");
    EXPECT_EQ(text(n, 1), "a1");
    n->Release();
    r->Release();
    // Nothing that opens: no chain.
    const NqResourceDescriptor none[2] = {{"NqSysRes", kNqResourceType_Device},
                                          {nullptr, kNqResourceType_None}};
    const NqResourceDescriptor empty{none, kNqResourceType_ResChain};
    EXPECT_EQ(NqResourceFactory::OpenForLocale(&empty, 3), nullptr);
    EXPECT_EQ(new_asserts(), 1u); // "Empty resource chain!"
}

TEST_F(Chains, DescriptorURIsNameOnlyOpenChains) {
    NqResources* r = NqResourceFactory::OpenForLocale(&chain_, 1);
    ASSERT_TRUE(r);
    NqString uri;
    ASSERT_TRUE(r->getURI(5, &uri));
    char want[64];
    snprintf(want, sizeof want, "res:desc:%lx?5",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&chain_)));
    EXPECT_STREQ(uri.text(), want);
    uint32_t id = 0;
    NqResources* back =
        NqResourceChain::OpenURI(("  " + std::string(uri.text()) + "\n").c_str(), &id);
    ASSERT_TRUE(back);
    EXPECT_EQ(id, 5u);
    EXPECT_EQ(text(back, id), "a5");
    EXPECT_EQ(static_cast<NqResourceChain*>(back)->descriptor(), &chain_);
    back->Release();
    NqString whole;
    r->getURI(0, &whole);
    back = NqResourceChain::OpenURI(whole.text(), &id);
    ASSERT_TRUE(back);
    EXPECT_EQ(id, 0u);
    back->Release();
    std::string u = uri.text();
    std::string token = u.substr(9, u.find('?') - 9);
    const std::string garbage[] = {
        "desc:" + token + "?5",
        "res:" + token + "?5",
        "res:desc:?5",
        "res:desc:" + token + "x?5",
        "res:desc:" + token + "?5x",
        "res:desc:" + token + "?",
        "res:desc:" + token + "?99999999999",
        "res:desc:12345678?5",
        "res:desc:" + token + "0000000000000000?5",
        "res:desc:-" + token + "?5",
        "",
    };
    for (const std::string& g : garbage) {
        id = 77;
        EXPECT_EQ(NqResourceChain::OpenURI(g.c_str(), &id), nullptr) << g;
        EXPECT_EQ(id, 0u) << g;
    }
    EXPECT_EQ(NqResourceChain::OpenURI(nullptr, &id), nullptr);
    r->Release();
    // Once the last chain over the descriptor is gone, its token names nothing.
    EXPECT_EQ(NqResourceChain::OpenURI(uri.text(), &id), nullptr);
    // The system descriptor's always resolves.
    NqResources* sys = NqResourceFactory::OpenSystem();
    ASSERT_TRUE(sys);
    sys->getURI(412, &uri);
    sys->Release();
    back = NqResourceChain::OpenURI(uri.text(), &id);
    ASSERT_TRUE(back);
    EXPECT_EQ(id, 412u);
    back->Release();
}

// A chain still open when its heap ends (a pack kept for later, a picture holding its
// container) goes with that heap: the next heap's chains and their URIs work afresh, and the
// old chain's descriptor names nothing there.
TEST_F(Chains, ChainsLeftInAnEndedHeapAreForgotten) {
    ASSERT_NE(NqResourceFactory::OpenForLocale(&chain_, 1), nullptr); // never released
    suite_stop();
    suite_start();
    NqString uri;
    NqResources* kept = NqResourceFactory::OpenSystem(); // a chain of the new heap, kept
    ASSERT_TRUE(kept);
    uint32_t id = 0;
    snprintf(want_, sizeof want_, "res:desc:%lx?5",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&chain_)));
    EXPECT_EQ(NqResourceChain::OpenURI(want_, &id), nullptr) << "a chain of the ended heap";
    // Several chains over several descriptors grow the new heap's table.
    std::vector<NqResourceDescriptor> descriptors;
    std::vector<NqResources*> open;
    NqResourceDescriptor end{nullptr, kNqResourceType_None};
    std::vector<std::array<NqResourceDescriptor, 2>> lists(12);
    for (auto& l : lists)
        l = {NqResourceDescriptor{&a, kNqResourceType_ROM}, end};
    for (auto& l : lists)
        descriptors.push_back(NqResourceDescriptor{l.data(), kNqResourceType_ResChain});
    for (const NqResourceDescriptor& d : descriptors) {
        NqResources* r = NqResourceFactory::OpenForLocale(&d, 1);
        ASSERT_TRUE(r);
        open.push_back(r);
    }
    for (size_t i = 0; i < open.size(); i++) {
        ASSERT_TRUE(open[i]->getURI(5, &uri));
        NqResources* back = NqResourceChain::OpenURI(uri.text(), &id);
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(text(back, id), "a5");
        EXPECT_EQ(static_cast<NqResourceChain*>(back)->descriptor(), &descriptors[i]);
        back->Release();
    }
    for (NqResources* r : open)
        r->Release();
    kept->Release();
    EXPECT_TRUE(NqHeapCheck());
}

// The build's system resources: the texts of each locale and the handset description.
TEST_F(Resources, SystemResourcesOfTheBuild) {
    struct {
        int32_t locale;
        const char* sunday;
        const char* january;
    } cases[] = {{3, "Sunday", "January"},    {4, "Sunday", "January"}, {1, "Sonntag", "Januar"},
                 {10, "dimanche", "janvier"}, {7, "domingo", "enero"},  {13, "domenica", "gennaio"},
                 {57, "星期日", "一月"},      {58, "星期日", "一月"},   {59, "星期日", "一月"},
                 {99, "Sunday", "January"}};
    for (auto& c : cases) {
        NqResources* r = NqResourceFactory::OpenSystemForLocale(c.locale);
        ASSERT_TRUE(r) << c.locale;
        EXPECT_EQ(text(r, 412), c.sunday) << c.locale;
        EXPECT_EQ(text(r, 400), c.january) << c.locale;
        for (uint32_t id : {1u, 2u, 419u, 420u, 431u, 432u})
            EXPECT_NE(text(r, id), "<absent>") << c.locale << " " << id;
        NqResHandle h = r->getHandle(1500);
        ASSERT_FALSE(h.isEmpty());
        NqString type;
        r->getResourceType(h, &type);
        EXPECT_STREQ(type.text(), "text/xml"); // the host build's, as text
        r->Release();
    }
    char buf[8];
    EXPECT_TRUE(NqSystemResources_GetText(412, buf, sizeof buf));
    EXPECT_STREQ(buf, "Sunday");
    EXPECT_TRUE(NqSystemResources_GetText(400, buf, 4));
    EXPECT_STREQ(buf, "Jan");
    EXPECT_FALSE(NqSystemResources_GetText(999, buf, sizeof buf));
}

// The images the build made, read by the Python reader: what the listings and handset.xml say.
TEST_F(Resources, TheBuildsImagesReadByPython) {
    int rc;
    std::string de = run("python3 " NQ_TEST_DIR "/resource/ores_reader.py " NQ_RESOURCE_BUILD_DIR
                         "/kNqSysRes_de_DE.ores",
                         &rc);
    ASSERT_EQ(rc, 0) << de;
    std::string sonntag = "Sonntag";
    EXPECT_NE(de.find("412 string 8 " + hex(sonntag.c_str(), 8) + "\n"), std::string::npos) << de;
    std::string optionen = "Optionen";
    EXPECT_NE(de.find("114 string 9 " + hex(optionen.c_str(), 9) + "\n"), std::string::npos) << de;
    // The dialogs' answers (3, 4, 7, 8) beside the day-time markers.
    std::string ja = "Ja";
    EXPECT_NE(de.find("3 string 3 " + hex(ja.c_str(), 3) + "\n"), std::string::npos) << de;
    EXPECT_EQ(std::count(de.begin(), de.end(), '\n'), 1 + 2 + 4 + 4 + 12 + 7 + 1 + 12 + 1 + 24);
    std::string common =
        run("python3 " NQ_TEST_DIR "/resource/ores_reader.py " NQ_RESOURCE_BUILD_DIR
            "/host/kNqSysResCommon.ores",
            &rc);
    ASSERT_EQ(rc, 0) << common;
    std::vector<uint8_t> xml = slurp(NQ_TEST_DIR "/../../browser/framework/common/res/handset.xml");
    std::vector<uint8_t> skin =
        slurp(NQ_TEST_DIR "/../../browser/framework/view/skin/res/builtin_skin.xml");
    std::vector<uint8_t> bmp =
        slurp(NQ_TEST_DIR "/../../browser/framework/view/skin/res/builtin_skin.bmp");
    std::vector<uint8_t> popup =
        slurp(NQ_TEST_DIR "/../../browser/framework/view/softkeys/res/softkey_popup.xml");
    ASSERT_FALSE(popup.empty());
    // The alert policy map as the build compiled it, under its type.
    std::vector<uint8_t> policy = slurp(NQ_RESOURCE_BUILD_DIR "/alert_policy.wbxml");
    ASSERT_FALSE(policy.empty());
    const std::string kPolicyType = "application/vnd.kelvane.alertpolicymap-wbxml";
    // The factory connection settings as the build compiled them.
    std::vector<uint8_t> factory = slurp(NQ_RESOURCE_BUILD_DIR "/factory_settings.wbxml");
    ASSERT_FALSE(factory.empty());
    // The parameter maps come first (1003-1025), as the build compiled them; then the intent
    // icons the build drew (1100-1123), then the popup's description.
    std::string icons;
    for (int32_t map : {1003, 1004, 1005, 1007, 1012, 1013, 1016, 1017, 1018, 1022, 1023, 1025}) {
        std::vector<uint8_t> bytes = slurp(std::string(NQ_RESOURCE_BUILD_DIR) + "/param_map_" +
                                           std::to_string(map) + ".wbxml");
        ASSERT_FALSE(bytes.empty()) << map;
        icons += std::to_string(map) + " application/vnd.kelvane.parammap-wbxml " +
                 std::to_string(bytes.size()) + " " + hex(bytes.data(), bytes.size()) + "\n";
    }
    for (int32_t intent = 1; intent <= 24; intent++) {
        std::vector<uint8_t> icon =
            slurp(std::string(NQ_RESOURCE_BUILD_DIR) + "/intent_icons/intent_" +
                  std::to_string(intent) + ".bmp");
        ASSERT_FALSE(icon.empty()) << intent;
        icons += std::to_string(1099 + intent) + " image/bmp " + std::to_string(icon.size()) + " " +
                 hex(icon.data(), icon.size()) + "\n";
    }
    icons += "1131 text/xml " + std::to_string(popup.size()) + " " +
             hex(popup.data(), popup.size()) + "\n";
    // Last, the folder view's layout document (25000) and the built-in folder documents of the
    // "resource:" names (25100-25106).
    std::string folders;
    for (const char* f : {"25000 layout", "25100 home", "25101 games", "25102 apps", "25104 stuff",
                          "25105 java", "25106 settings"}) {
        std::string id(f, 5);
        std::vector<uint8_t> doc =
            slurp(std::string(NQ_TEST_DIR) + "/../../browser/framework/content/res/folder_" +
                  (f + 6) + ".xml");
        ASSERT_FALSE(doc.empty()) << f;
        folders += id + " text/xml " + std::to_string(doc.size()) + " " +
                   hex(doc.data(), doc.size()) + "\n";
    }
    EXPECT_EQ(common, "version 2\n" + icons + "1500 text/xml " + std::to_string(xml.size()) + " " +
                          hex(xml.data(), xml.size()) + "\n1501 text/xml " +
                          std::to_string(skin.size()) + " " + hex(skin.data(), skin.size()) +
                          "\n1502 image/bmp " + std::to_string(bmp.size()) + " " +
                          hex(bmp.data(), bmp.size()) + "\n1520 " + kPolicyType + " " +
                          std::to_string(policy.size()) + " " + hex(policy.data(), policy.size()) +
                          "\n1521 application/vnd.wap.connectivity-wbxml " +
                          std::to_string(factory.size()) + " " +
                          hex(factory.data(), factory.size()) + "\n" + folders);
    // The system image's: the compiled form, with its "litl" signature.
    common = run("python3 " NQ_TEST_DIR "/resource/ores_reader.py " NQ_RESOURCE_BUILD_DIR
                 "/kNqSysResCommon.ores",
                 &rc);
    ASSERT_EQ(rc, 0) << common;
    EXPECT_EQ(common.rfind("version 2\n1003 application/vnd.kelvane.parammap-wbxml ", 0), 0u)
        << common;
    EXPECT_NE(common.find("\n1100 image/bmp "), std::string::npos) << common;
    EXPECT_NE(common.find("\n1520 application/vnd.kelvane.alertpolicymap-wbxml "),
              std::string::npos)
        << common;
    EXPECT_NE(common.find("\n1521 application/vnd.wap.connectivity-wbxml "), std::string::npos)
        << common;
    for (const char* id : {"25100", "25101", "25102", "25104", "25105", "25106"})
        EXPECT_NE(common.find(std::string("\n") + id + " application/x-compiled-xml "),
                  std::string::npos)
            << id;
    EXPECT_NE(common.find("\n1500 application/x-compiled-xml "), std::string::npos) << common;
    EXPECT_NE(common.find("\n1131 application/x-compiled-xml "), std::string::npos) << common;
    EXPECT_NE(common.find(hex("litl", 4)), std::string::npos);
}

TEST_F(Resources, LocalesOfTheDevice) {
    EXPECT_EQ(NqLocale::GetCount(), 9);
    int32_t index = -1;
    EXPECT_EQ(NqLocale::GetCurrent(&index), 3);
    EXPECT_EQ(index, 0);
    const int32_t codes[9] = {3, 4, 1, 10, 7, 13, 57, 58, 59};
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(NqLocale::GetAt(i), codes[i]);
        EXPECT_EQ(NqLocale::IndexOf(codes[i]), i);
    }
    EXPECT_EQ(NqLocale::GetAt(9), -1);
    EXPECT_EQ(NqLocale::GetAt(-1), -1);
    EXPECT_EQ(NqLocale::IndexOf(60), -1);
    EXPECT_FALSE(NqLocale::Set(3)); // already current
    EXPECT_FALSE(NqLocale::Set(99));
    EXPECT_TRUE(NqLocale::Set(57));
    EXPECT_EQ(NqLocale::GetCurrent(), 57);
    NqResources* r = NqResourceFactory::OpenSystem();
    EXPECT_EQ(text(r, 1), "上午");
    r->Release();
    EXPECT_TRUE(NqLocale::Set(3));
    for (int32_t c : {21, 39, 57, 59})
        EXPECT_EQ(NqLocale::GetScriptClass(c), 2) << c;
    for (int32_t c : {3, 20, 40, 56, 60})
        EXPECT_EQ(NqLocale::GetScriptClass(c), 1) << c;
    EXPECT_EQ(NqLocale::GetInputLanguage(), -1);
}

} // namespace
