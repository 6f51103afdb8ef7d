// The digest wrapper beside Python's hashlib, Base64 with output-size control beside Python's
// base64, path syntaxes, the clipboard list and download descriptors.
#include <cstring>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/framework/common/nq_clipboard_list.h"
#include "browser/framework/common/nq_digest.h"
#include "browser/framework/common/nq_file_item.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_path_syntax.h"
#include "browser/framework/download/nq_descriptor.h"
#include "tests/browser/suite_fixture.h"

namespace {

std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string python(const char* program) {
    std::string cmd = std::string("python3 -c '") + program + "'";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// The seeded corpus both sides make: piece k is k bytes of (k * 31 + i * 7) & 255.
std::string piece(int k) {
    std::string s;
    for (int i = 0; i < k; i++)
        s += char((k * 31 + i * 7) & 255);
    return s;
}
constexpr char kPieces[] = "def piece(k): return bytes((k * 31 + i * 7) & 255 for i in range(k))\n";

class Utils : public Suite {};

TEST_F(Utils, SHA1AgainstHashlib) {
    uint8_t out[20];
    EXPECT_EQ(NqDigest::DigestOnce(NqDigest::CreateSHA1(), out, "abc", 3), 20u);
    EXPECT_EQ(hex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::string want = python((std::string("import hashlib\n") + kPieces +
                               "for k in (0, 1, 55, 56, 63, 64, 65, 1000, 4099):\n"
                               "    print(hashlib.sha1(piece(k)).hexdigest())\n")
                                  .c_str());
    std::string got;
    for (int k : {0, 1, 55, 56, 63, 64, 65, 1000, 4099}) {
        std::string data = piece(k);
        // In uneven pieces through one digest object.
        NqDigest* d = NqDigest::CreateSHA1();
        size_t at = 0;
        for (size_t step = 1; at < data.size(); step = step * 3 + 1) {
            size_t n = std::min(step, data.size() - at);
            d->update(data.data() + at, uint32_t(n));
            at += n;
        }
        EXPECT_EQ(d->size(), 20u);
        d->final(out);
        delete d;
        got += hex(out, 20) + "\n";
    }
    EXPECT_EQ(got, want);
}

TEST_F(Utils, Base64AgainstPython) {
    std::string encoded = python((std::string("import base64\n") + kPieces +
                                  "for k in range(0, 40):\n"
                                  "    print(base64.b64encode(piece(k)).decode())\n")
                                     .c_str());
    size_t at = 0;
    for (int k = 0; k < 40; k++) {
        size_t eol = encoded.find('\n', at);
        ASSERT_NE(eol, std::string::npos);
        std::string text = encoded.substr(at, eol - at);
        at = eol + 1;
        std::vector<uint8_t> out(64, 0xEE);
        int32_t size = 64;
        ASSERT_TRUE(NqBase64Code::Decode(text.data(), int32_t(text.size()), out.data(), &size))
            << text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), size_t(size)), piece(k)) << k;
    }
    // An output of 3 bytes takes the first four characters of eight.
    uint8_t out[8] = {0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    int32_t size = 3;
    EXPECT_TRUE(NqBase64Code::Decode("QUJDREVG", 8, out, &size));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "ABC");
    EXPECT_EQ(out[3], 0xEE);
    size = 4; // room for 4: still only whole groups
    EXPECT_TRUE(NqBase64Code::Decode("QUJDREVG", 8, out, &size));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(out[3], 0xEE);
    size = 16;
    EXPECT_FALSE(NqBase64Code::Decode("QU*D", 4, out, &size));
    EXPECT_EQ(size, 0);
    size = 16;
    EXPECT_FALSE(NqBase64Code::Decode("Q", 1, out, &size));
}

TEST_F(Utils, DottedAndSlashPaths) {
    const NqPathSyntax* dotted = &gNqDottedPathSyntax;
    const NqPathSyntax* slash = &gNqSlashPathSyntax;
    struct {
        const NqPathSyntax* syntax;
        const char* start;
        std::vector<const char*> segments;
        const char* path;  // what the path becomes
        bool lastAccepted; // whether the last segment was taken
    } builds[] = {
        {dotted, "", {"phone", "key", "repeat"}, "phone:key.repeat", true},
        {dotted, "phone:list", {"3"}, "phone:list..3", true},
        {dotted, "", {"3"}, "", false},
        {dotted, "phone:", {"3"}, "phone:", false},
        {dotted, "phone:", {"key"}, "phone:key", true},
        {dotted, "phone", {"7"}, "phone", false},
        {slash, "/", {"a", "b"}, "/a/b", true},
        {slash, "", {"a"}, "/a", true},
        {slash, "/a/", {"b"}, "/a/b", true},
    };
    for (auto& b : builds) {
        NqString path(b.start);
        bool last = false;
        for (const char* s : b.segments)
            last = b.syntax->appendSegment(&path, s);
        EXPECT_STREQ(path.text(), b.path) << b.start;
        EXPECT_EQ(last, b.lastAccepted) << b.start;
    }
    struct {
        const NqPathSyntax* syntax;
        const char* candidate;
        const char* path;
        bool exact;
        bool match;
    } prefixes[] = {
        {dotted, "phone:key", "phone:key.repeat", false, true},
        {dotted, "phone:key", "phone:keyboard", false, false},
        {dotted, "phone", "phone:key", false, true},
        {dotted, "phone:key", "phone:key", false, false},
        {dotted, "phone:key", "phone:key", true, true},
        {dotted, "phone:kex", "phone:key.a", false, false},
        {slash, "/a", "/a/b", false, true},
        {slash, "/a", "/ab", false, false},
        {slash, "/", "/a", false, true},
        {slash, "/a/b", "/a/b", true, true},
        {slash, "x", "x", true, true},
        {slash, "x", "x", false, false},
    };
    for (auto& p : prefixes)
        EXPECT_EQ(p.syntax->matchesPrefix(p.candidate, int32_t(strlen(p.candidate)), p.path,
                                          int32_t(strlen(p.path)), p.exact),
                  p.match)
            << p.candidate << " " << p.path;
    EXPECT_FALSE(slash->acceptsAsPrefix("/", 1, true));
    EXPECT_TRUE(slash->acceptsAsPrefix("/a", 2, false));
    EXPECT_TRUE(dotted->acceptsAsPrefix("phone:", 6, true));
    EXPECT_FALSE(dotted->acceptsAsPrefix("phone:", 6, false));
    struct {
        const NqPathSyntax* syntax;
        const char* path;
        std::vector<std::string> segments;
    } walks[] = {
        {dotted, "phone:key.repeat", {"phone", "key", "repeat"}},
        {dotted, "phone:list..3", {"phone", "list", "3"}},
        {dotted, "", {}},
        {slash, "/a/b", {"a", "b"}},
        {slash, "/", {}},
        {slash, "/a//b", {"a", "b"}},
    };
    for (auto& w : walks) {
        EXPECT_EQ(NqPathSyntax::countSegments(w.syntax, w.path), int32_t(w.segments.size()))
            << w.path;
        for (size_t i = 0; i <= w.segments.size(); i++) {
            int32_t s, e;
            bool found = NqPathSyntax::segmentAt(w.syntax, w.path, int32_t(i), &s, &e);
            ASSERT_EQ(found, i < w.segments.size()) << w.path << " " << i;
            if (found) {
                EXPECT_EQ(std::string(w.path + s, size_t(e - s)), w.segments[i]);
            }
        }
    }
}

TEST_F(Utils, ClipboardListKeepsTheMostRecent) {
    NqClipboardList list;
    char path[32];
    for (int i = 0; i < 100; i++) {
        snprintf(path, sizeof path, "/kelvane/file%03d", i);
        ASSERT_TRUE(list.add(path));
    }
    EXPECT_EQ(list.count(), 99);
    ASSERT_TRUE(list.add("/kelvane/file050")); // moves to the front
    EXPECT_EQ(list.count(), 99);
    list.setMode(0x12345678);
    std::vector<std::string> order;
    {
        NqClipboardList::Iterator it(list);
        int32_t n;
        while (const char* t = it.next(&n))
            order.push_back(std::string(t, size_t(n)));
    }
    ASSERT_EQ(order.size(), 99u);
    EXPECT_EQ(order[0], "/kelvane/file050");
    EXPECT_EQ(order[1], "/kelvane/file099");
    EXPECT_EQ(order[98], "/kelvane/file001"); // file000 fell off
    // The block read back gives the same list and mode.
    NqMID* block = list.serialize();
    NqClipboardList back;
    const void* data = NqMidLock(block);
    ASSERT_TRUE(back.deserialize(data, NqMidGetSize(block)));
    EXPECT_FALSE(back.deserialize(data, 7)); // cut
    ASSERT_TRUE(back.deserialize(data, NqMidGetSize(block)));
    NqMidUnlock(block);
    NqMidUnref(block);
    EXPECT_EQ(back.mode(), 0x12345678u);
    std::vector<std::string> again;
    {
        NqClipboardList::Iterator it(back);
        int32_t n;
        while (const char* t = it.next(&n))
            again.push_back(std::string(t, size_t(n)));
    }
    EXPECT_EQ(again, order);
    // An empty list is the mode word and an empty serial form; the port's clipboard is empty.
    NqClipboardList empty;
    NqMID* e = empty.serialize();
    EXPECT_EQ(NqMidGetSize(e), 12);
    const uint8_t* b = static_cast<const uint8_t*>(NqMidLock(e));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 4), 4), "u5u5");
    NqMidUnlock(e);
    NqMidUnref(e);
    EXPECT_FALSE(empty.load());
    EXPECT_EQ(empty.count(), 0);
    list.save(); // refused by the port, nothing kept
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(Utils, FileItemProperties) {
    int32_t fd = NqFsOpen("/pics/a.PNG", kNqFsWriteOnly | kNqFsCreate, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(NqFsWrite(fd, "12345", 5), 5);
    NqFsClose(fd);
    NqString name("a.PNG"), path("/pics/a.PNG"), folderName("pics"), folderPath("/pics");
    char data[] = "user data";
    NqFileItemInfo file(&name, &path, data, false);
    NqFileItemInfo folder(&folderName, &folderPath, nullptr, true);
    EXPECT_STREQ(file.getString(NqFileItemInfo::kName), "a.PNG");
    EXPECT_EQ(file.getString(NqFileItemInfo::kData), data);
    EXPECT_STREQ(file.getString(NqFileItemInfo::kPath), "/pics/a.PNG");
    EXPECT_STREQ(file.getString(NqFileItemInfo::kMimeType), "image/png");
    EXPECT_EQ(folder.getString(NqFileItemInfo::kMimeType), nullptr);
    EXPECT_EQ(file.getString(9), nullptr);
    struct {
        NqFileItemInfo* item;
        int32_t property;
        bool known;
        int32_t value;
    } ints[] = {
        {&file, NqFileItemInfo::kKind, true, NqFileItemInfo::kFile},
        {&folder, NqFileItemInfo::kKind, true, NqFileItemInfo::kFolder},
        {&file, NqFileItemInfo::kSize, true, 5},
        {&folder, NqFileItemInfo::kSize, true, 0},
        {&file, NqFileItemInfo::kCategoryAttributes, false, 0},
        {&folder, NqFileItemInfo::kCategoryAttributes, true, 0x2000000}, // in no category
        {&file, NqFileItemInfo::kDate, false, 0}, // the file layer keeps no dates
        {&file, 3, false, 0},
    };
    for (auto& c : ints) {
        int32_t v = -99;
        EXPECT_EQ(c.item->getInt(c.property, &v), c.known) << c.property;
        if (c.known) {
            EXPECT_EQ(v, c.value) << c.property;
        }
    }
    NqFsDelete("/pics/a.PNG");
    NqString gone("/pics/gone.txt");
    NqFileItemInfo missing(&name, &gone, nullptr, false);
    int32_t v;
    EXPECT_FALSE(missing.getInt(NqFileItemInfo::kSize, &v));
    EXPECT_STREQ(missing.getString(NqFileItemInfo::kMimeType), "text/plain");
}

// The descriptor base's line form (name: value lines with continuations), read by a descriptor
// of the test's own: the OMA descriptor reads XML.
class LineDescriptor : public NqDescriptor {
  public:
    LineDescriptor(const std::string& text) : NqDescriptor(text.data(), int32_t(text.size()), 3) {}
    bool withURL(const char* url) { return !url || appendURL(url); }
    int32_t status() override { return fState; }
    int32_t attributeIndex(const char* name) override {
        static const struct {
            const char* name;
            int32_t index;
        } kNames[] = {
            {kDescriptorUrlHeader, kDescriptorURL}, {"type", kType}, {"name", kName},
            {"vendor", kVendor}, {"objectURI", kObjectURI}, {"size", kSize},
            {"installNotifyURI", kInstallNotifyURI}, {"description", kDescription},
            {"infoURL", kInfoURL}, {"iconURI", kIconURI}, {"nextURL", kNextURL},
            {"DDVersion", kVersion},
        };
        for (const auto& n : kNames)
            if (strcmp(n.name, name) == 0) return n.index;
        return kAttributeCount;
    }
    bool parse() override {
        parseLines(fText, int32_t(fTextLength), true, false);
        return fState == 0;
    }
};

NqDescriptor* descriptor(const std::string& text, const char* url = nullptr) {
    LineDescriptor* d = new LineDescriptor(text);
    if (!d->withURL(url) || !d->parse()) {
        d->Release();
        return nullptr;
    }
    return d;
}

TEST_F(Utils, DescriptorVersionsAndSizes) {
    struct {
        const char* version;
        bool ok;
        int major, minor, micro;
    } versions[] = {
        {"1.0", true, 1, 0, 0},      {"1.2.3", true, 1, 2, 3},
        {"12.34", true, 12, 34, 0},  {"1.234", false, 0, 0, 0},
        {"1..2", false, 0, 0, 0},    {"1.", false, 0, 0, 0},
        {".1", false, 0, 0, 0},      {"1", false, 0, 0, 0},
        {"1.2.3.4", false, 0, 0, 0}, {"99999999999.1", false, 0, 0, 0},
    };
    for (auto& v : versions) {
        NqDescriptor* d = descriptor(std::string("name: x\r\nDDVersion: ") + v.version + "\r\n");
        EXPECT_EQ(d != nullptr, v.ok) << v.version;
        if (!d) continue;
        EXPECT_EQ(d->major(), v.major) << v.version;
        EXPECT_EQ(d->minor(), v.minor) << v.version;
        EXPECT_EQ(d->micro(), v.micro) << v.version;
        d->Release();
    }
    struct {
        const char* size;
        int32_t value; // -1: rejected
    } sizes[] = {{"1024", 1024},     {"12a", -1},        {"0", 0},  {"2147483647", 2147483647},
                 {"2147483648", -1}, {"4294967297", -1}, {"-5", -1}};
    for (auto& s : sizes) {
        NqDescriptor* d = descriptor(std::string("size: ") + s.size + "\n");
        EXPECT_EQ(d != nullptr, s.value >= 0) << s.size;
        if (!d) continue;
        EXPECT_EQ(d->size(), s.value) << s.size;
        d->Release();
    }
    EXPECT_EQ(NqDescriptor::Create(2, "name: x", 7, nullptr), nullptr);
}

TEST_F(Utils, DescriptorLinesAndComparison) {
    NqDescriptor* d = descriptor("  name :  Game \r\n\r\nvendor: Maker\ndescription: a long\n"
                                 " continued line\r\n  and more\nempty:\nno colon here\n"
                                 "x-extra: other\ntype: application/java-archive",
                                 "http://host/dd");
    ASSERT_TRUE(d);
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kName), "Game");
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kVendor), "Maker");
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kDescription), "a long continued line  and more");
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kType), "application/java-archive");
    EXPECT_STREQ(d->attributeAt(NqDescriptor::kDescriptorURL), "http://host/dd");
    EXPECT_STREQ(d->attribute("x-extra"), "other");
    EXPECT_EQ(d->attribute("empty"), nullptr);
    EXPECT_EQ(d->state(), 0);
    // A repeated name keeps the first value; the descriptor URL is always the factory's.
    NqDescriptor* twice = descriptor("name: a\nname: b\nKlvn-Descriptor-Url: fake\n", "real");
    ASSERT_TRUE(twice);
    EXPECT_STREQ(twice->attributeAt(NqDescriptor::kName), "a");
    EXPECT_STREQ(twice->attributeAt(NqDescriptor::kDescriptorURL), "real");
    twice->Release();

    auto make = [](const char* vendor, const char* version, const char* type) {
        return descriptor(std::string("name: Game\nvendor: ") + vendor + "\nDDVersion: " + version +
                          "\ntype: " + type + "\n");
    };
    NqDescriptor* v10 = make("Maker", "1.0", "application/java-archive");
    NqDescriptor* v11 = make("Maker", "1.1", "Application/Java-Archive");
    NqDescriptor* other = make("Someone", "1.1", "application/java-archive");
    NqDescriptor* type = make("Maker", "1.1", "text/plain");
    ASSERT_TRUE(v10 && v11 && other && type);
    EXPECT_EQ(v10->compare(v11), -1);
    EXPECT_EQ(v11->compare(v10), 1);
    EXPECT_EQ(v10->compare(v10), 0);
    EXPECT_EQ(v10->compare(other), NqDescriptor::kNotComparable);
    EXPECT_EQ(v10->compare(type), NqDescriptor::kNotComparable);
    EXPECT_EQ(v10->compare(d), 1); // d has the same name, vendor and type, and no version
    for (NqDescriptor* x : {d, v10, v11, other, type})
        x->Release();
}

} // namespace
