// The journal alone, over a committed state kept in maps: records and what they supersede, reads
// through the records, listings, and the commit's check pass before its apply pass.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "browser/framework/prov/config/txn/nq_config_journal.h"
#include "tests/browser/config/config_fixture.h"

namespace {

// The committed state: values by key; applied records are logged.
class MapJournal : public NqConfigJournal {
  public:
    int32_t ApplyWrite(bool check, const char* key, int32_t, int32_t offset, const void* data,
                       int32_t length) override {
        log.push_back(std::string(check ? "check" : "apply") + " write " + key);
        if (check) return refuse == key ? kNqConfigStatusUndefined : kNqConfigOK;
        std::string& v = values[key];
        if (v.size() < size_t(offset + length)) v.resize(size_t(offset + length));
        v.replace(size_t(offset), size_t(length), static_cast<const char*>(data), size_t(length));
        return kNqConfigOK;
    }
    int32_t ApplyWriteHeader(bool check, const char* key, const char*, const void*,
                             int32_t) override {
        log.push_back(std::string(check ? "check" : "apply") + " header " + key);
        return kNqConfigOK;
    }
    int32_t ApplyDelete(bool check, const char* key) override {
        log.push_back(std::string(check ? "check" : "apply") + " delete " + key);
        if (!check) values.erase(key);
        return kNqConfigOK;
    }
    int32_t BaseGetNodeType(const char* key) override {
        if (values.count(key)) return kNqConfigData;
        std::string below = std::string(key) + ".";
        for (const auto& v : values)
            if (v.first.compare(0, below.size(), below) == 0) return kNqConfigInternal;
        return kNqConfigUndefined;
    }
    int32_t BaseReadNode(const char* key, int32_t offset, void* buffer, int32_t* length) override {
        auto it = values.find(key);
        if (it == values.end()) return kNqConfigStatusUndefined;
        int32_t size = int32_t(it->second.size());
        if (offset >= size) {
            *length = 0;
            return kNqConfigInvalidOffset;
        }
        if (buffer)
            memcpy(buffer, it->second.data() + offset, size_t(std::min(*length, size - offset)));
        *length = size - offset;
        return kNqConfigOK;
    }
    int32_t BaseReadHeader(const char* key, const char*, void* buffer, int32_t* length) override {
        if (!values.count(key)) return kNqConfigStatusUndefined;
        if (buffer && *length >= 5) memcpy(buffer, "base", 5);
        *length = 5;
        return kNqConfigOK;
    }
    void BaseEnumerate(const char* key, NqConfigEnumProc callback, void* user) override {
        std::string below = std::string(key) + ".";
        std::vector<std::string> names;
        for (const auto& v : values)
            if (v.first.compare(0, below.size(), below) == 0) {
                std::string rest = v.first.substr(below.size());
                std::string name = rest.substr(0, rest.find('.'));
                if (names.empty() || names.back() != name) names.push_back(name);
            }
        for (const auto& n : names)
            callback(n.c_str(), user);
    }
    void Finished(bool ok, int32_t status) override {
        log.push_back("finished " + std::to_string(ok) + " " + std::to_string(status));
    }

    // The records as "type key offset+length:bytes".
    std::vector<std::string> records() {
        std::vector<std::string> out;
        ForEachRecord(
            [](const Record& r, void* user) {
                static const char* const kTypes[] = {"write", "header", "delete"};
                std::string t = std::string(kTypes[r.type]) + " " + r.key;
                if (r.type == kWrite)
                    t += " " + std::to_string(r.offset) + "+" + std::to_string(r.length) + ":" +
                         std::string(reinterpret_cast<const char*>(r.data), size_t(r.length));
                if (r.header) t += std::string(" ") + r.header;
                static_cast<std::vector<std::string>*>(user)->push_back(t);
                return true;
            },
            &out);
        return out;
    }
    // ReadNode's bytes and reported length.
    std::string read(const char* key, int32_t offset, int32_t room, int32_t* length) {
        std::string buffer(size_t(room), '?');
        *length = room;
        int32_t status = ReadNode(key, offset, buffer.data(), length);
        if (status != kNqConfigOK) return "status " + std::to_string(status);
        return buffer.substr(0, size_t(std::min(*length, room)));
    }

    std::map<std::string, std::string> values;
    std::vector<std::string> log;
    std::string refuse; // a key whose write the check pass refuses
};

struct Write {
    int32_t offset;
    const char* bytes;
};

using Journal = Suite;

// Overlapping writes of one key: what each earlier record keeps and what a read gives.
TEST_F(Journal, OverlappingWritesAreCut) {
    struct {
        const char* name;
        std::vector<Write> writes;
        std::vector<std::string> records;
        std::string read; // 6 bytes from offset 0
    } cases[] = {
        {"front, then behind",
         {{0, "AAAA"}, {2, "BBBB"}},
         {"write k 0+2:AA", "write k 2+4:BBBB"},
         "AABBBB"},
        {"behind, then front",
         {{2, "AAAA"}, {0, "BBBB"}},
         {"write k 4+2:AA", "write k 0+4:BBBB"},
         "BBBBAA"},
        {"inside",
         {{0, "AAAAAA"}, {2, "BB"}},
         {"write k 0+2:AA", "write k 4+2:AA", "write k 2+2:BB"},
         "AABBAA"},
        {"covered", {{1, "AA"}, {0, "BBBB"}}, {"write k 0+4:BBBB"}, std::string("BBBB")},
        {"apart",
         {{0, "AA"}, {4, "BB"}},
         {"write k 0+2:AA", "write k 4+2:BB"},
         std::string("AA\0\0BB", 6)},
    };
    for (const auto& c : cases) {
        MapJournal j;
        for (const Write& w : c.writes)
            ASSERT_EQ(
                j.RecordWrite("k", kNqConfigData, w.offset, w.bytes, int32_t(strlen(w.bytes))),
                kNqConfigOK);
        EXPECT_EQ(j.records(), c.records) << c.name;
        int32_t length = 0;
        EXPECT_EQ(j.read("k", 0, 6, &length), c.read) << c.name;
        EXPECT_GE(length, int32_t(c.read.size())) << c.name;
        EXPECT_EQ(j.GetNodeType("k"), kNqConfigData) << c.name;
        // The commit writes the same bytes.
        EXPECT_EQ(j.Commit(), kNqConfigOK);
        EXPECT_EQ(j.values["k"], c.read) << c.name;
    }
}

// Reads through the journal: its bytes over the committed value, nothing of a value it deleted.
TEST_F(Journal, ReadsSeeTheRecordsOverTheCommittedState) {
    MapJournal j;
    j.values["k"] = "0123456789";
    ASSERT_EQ(j.RecordWrite("k", kNqConfigData, 3, "XY", 2), kNqConfigOK);
    int32_t length = 0;
    EXPECT_EQ(j.read("k", 0, 10, &length), "012XY56789");
    EXPECT_EQ(length, 10);
    EXPECT_EQ(j.read("k", 8, 2, &length), "89"); // outside the records: the committed bytes
    // Deleted, then written shorter: the old tail is gone.
    ASSERT_EQ(j.RecordDelete("k"), kNqConfigOK);
    EXPECT_EQ(j.GetNodeType("k"), kNqConfigUndefined);
    EXPECT_EQ(j.read("k", 0, 10, &length), "status 1");
    ASSERT_EQ(j.RecordWrite("k", kNqConfigData, 0, "ab", 2), kNqConfigOK);
    EXPECT_EQ(j.read("k", 0, 10, &length), "ab");
    EXPECT_EQ(length, 2);
    EXPECT_EQ(j.read("k", 2, 4, &length), "status 2"); // past the new value
    char header[8];
    int32_t n = sizeof header;
    EXPECT_EQ(j.ReadHeader("k", "content-type", header, &n), kNqConfigOK);
    EXPECT_EQ(n, 0); // made again here: the committed headers went with the old node
    // A key that lives only in the journal.
    ASSERT_EQ(j.RecordWrite("new", kNqConfigInt, 0, "\1\0\0\0", 4), kNqConfigOK);
    EXPECT_EQ(j.GetNodeType("new"), kNqConfigInt);
    EXPECT_EQ(j.read("new", 0, 4, &length), std::string("\1\0\0\0", 4));
}

TEST_F(Journal, DeletesDropTheRecordsBelowTheKey) {
    MapJournal j;
    j.values["a.old"] = "x";
    ASSERT_EQ(j.RecordWrite("a.b", kNqConfigData, 0, "1", 1), kNqConfigOK);
    ASSERT_EQ(j.RecordWrite("a..0", kNqConfigData, 0, "2", 1), kNqConfigOK);
    ASSERT_EQ(j.RecordWrite("ab", kNqConfigData, 0, "3", 1), kNqConfigOK); // not below "a"
    ASSERT_EQ(j.RecordWriteHeader("a", "content-type", "t", 2), kNqConfigOK);
    ASSERT_EQ(j.RecordDelete("a"), kNqConfigOK);
    EXPECT_EQ(j.records(), (std::vector<std::string>{"write ab 0+1:3", "delete a"}));
    for (const char* key : {"a", "a.b", "a..0", "a.old"})
        EXPECT_EQ(j.GetNodeType(key), kNqConfigUndefined) << key;
    EXPECT_EQ(j.GetNodeType("ab"), kNqConfigData);
    // A listing of the deleted key has nothing; written again, only what came after.
    std::vector<std::string> names;
    auto collect = [](const char* child, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(child);
    };
    j.Enumerate("a", collect, &names);
    EXPECT_TRUE(names.empty());
    ASSERT_EQ(j.RecordWrite("a..3", kNqConfigData, 0, "4", 1), kNqConfigOK);
    j.Enumerate("a", collect, &names);
    EXPECT_EQ(names, (std::vector<std::string>{".3"}));
    EXPECT_EQ(j.GetNodeType("a"), kNqConfigInternal);
}

TEST_F(Journal, ListingsJoinTheRecordsAndTheCommittedChildren) {
    MapJournal j;
    j.values["p.x"] = "1";
    j.values["p.y.deep"] = "2";
    ASSERT_EQ(j.RecordDelete("p.x"), kNqConfigOK);
    ASSERT_EQ(j.RecordWrite("p.z", kNqConfigData, 0, "3", 1), kNqConfigOK);
    ASSERT_EQ(j.RecordDelete("p.y.deep"), kNqConfigOK); // y itself stays
    std::vector<std::string> names;
    j.Enumerate(
        "p",
        [](const char* c, void* u) { static_cast<std::vector<std::string>*>(u)->push_back(c); },
        &names);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "y"}));
}

TEST_F(Journal, HeaderWritesOfOneNameLeaveOneRecord) {
    MapJournal j;
    j.values["k"] = "v";
    ASSERT_EQ(j.RecordWriteHeader("k", "content-type", "a", 2), kNqConfigOK);
    ASSERT_EQ(j.RecordWriteHeader("k", "content-length", "9", 2), kNqConfigOK);
    ASSERT_EQ(j.RecordWriteHeader("k", "content-type", "b", 2), kNqConfigOK);
    EXPECT_EQ(j.records(),
              (std::vector<std::string>{"header k content-length", "header k content-type"}));
    char text[4];
    int32_t n = sizeof text;
    EXPECT_EQ(j.ReadHeader("k", "content-type", text, &n), kNqConfigOK);
    EXPECT_STREQ(text, "b");
    n = sizeof text;
    EXPECT_EQ(j.ReadHeader("k", "accept", text, &n), kNqConfigOK);
    EXPECT_EQ(n, 5); // the committed state's
}

TEST_F(Journal, EmptyJournalCommitsAndFinishes) {
    MapJournal j;
    EXPECT_EQ(j.Commit(), kNqConfigOK);
    EXPECT_EQ(j.log, (std::vector<std::string>{"finished 1 0"}));
    EXPECT_EQ(j.RecordCount(), 0);
}

// Every record is checked before any is applied: a refused one changes nothing.
TEST_F(Journal, TheCheckPassComesFirst) {
    MapJournal j;
    ASSERT_EQ(j.RecordWrite("a", kNqConfigData, 0, "1", 1), kNqConfigOK);
    ASSERT_EQ(j.RecordWrite("b", kNqConfigData, 0, "2", 1), kNqConfigOK);
    j.refuse = "b";
    EXPECT_EQ(j.Commit(), kNqConfigStatusUndefined);
    EXPECT_EQ(j.log, (std::vector<std::string>{"check write a", "check write b", "finished 0 1"}));
    EXPECT_TRUE(j.values.empty());
    j.log.clear();
    j.refuse.clear();
    EXPECT_EQ(j.Commit(), kNqConfigOK);
    EXPECT_EQ(j.log, (std::vector<std::string>{"check write a", "check write b", "apply write a",
                                               "apply write b", "finished 1 0"}));
}

// Out of memory, a record is refused and the journal stays as it was, also when the write
// would have split an earlier one.
TEST_F(Journal, ARecordWithoutMemoryChangesNothing) {
    MapJournal j;
    ASSERT_EQ(j.RecordWrite("k", kNqConfigData, 0, "AAAAAA", 6), kNqConfigOK);
    ASSERT_EQ(j.RecordWrite("k", kNqConfigData, 8, "CC", 2), kNqConfigOK);
    {
        HeapFiller full;
        EXPECT_EQ(j.RecordWrite("k", kNqConfigData, 2, "BB", 2), kNqConfigNoMemory);
        EXPECT_EQ(j.RecordDelete("k"), kNqConfigNoMemory);
    }
    EXPECT_EQ(j.RecordWrite("k", kNqConfigData, -1, "x", 1), kNqConfigInvalidFormat);
    EXPECT_EQ(j.records(), (std::vector<std::string>{"write k 0+6:AAAAAA", "write k 8+2:CC"}));
}

} // namespace
