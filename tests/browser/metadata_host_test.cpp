// Parameter lists, handle utilities and the memory manager's diagnostic commands.
#include <cstdio>
#include <cstring>
#include <string>

#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_refcnt.h"
#include "suite_fixture.h"

namespace {

using MetaDataTest = Suite;

TEST_F(MetaDataTest, EntriesAreKeyedByNameAndType) {
    NqMetaData m("event");
    EXPECT_TRUE(m.isNamed("event"));
    EXPECT_FALSE(m.isNamed(nullptr));
    m.addInt("x", 1);
    m.addString("x", "one");
    EXPECT_EQ(m.count(), 2);
    m.addInt("x", 2); // replaces the integer only
    EXPECT_EQ(m.count(), 2);
    int32_t v = 0;
    EXPECT_TRUE(m.findInt("x", &v));
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(m.isString("x", "one"));
    int32_t len = 0;
    EXPECT_STREQ(m.findString("x", &len), "one");
    EXPECT_EQ(len, 3);
    const int32_t three[] = {7, 8, 9};
    m.addIntArray("arr", 3, three);
    EXPECT_FALSE(m.findInt("arr", &v));
    int32_t n = 0, copy[3] = {};
    const int32_t* got = m.findIntArray("arr", &n, copy);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(copy[2], 9);
    m.addBool("b", true);
    bool b = false;
    EXPECT_TRUE(m.findBool("b", &b));
    EXPECT_TRUE(b);
    m.addScalar("s", 0x18000);
    EXPECT_TRUE(m.findScalar("s", &v));
    EXPECT_EQ(v, 0x18000);
    m.addBinary("bin", "\x01\x02\x03", 3);
    int32_t size = 0;
    EXPECT_EQ(memcmp(m.findBinary("bin", &size, nullptr), "\x01\x02\x03", 3), 0);
    EXPECT_EQ(size, 3);
    m.addString("nil", nullptr); // nothing
    EXPECT_EQ(m.findString("nil", nullptr), nullptr);
    int32_t type = -1, count = 0;
    const void* value = nullptr;
    EXPECT_STREQ(m.getAt(0, &type, &count, &value, nullptr, nullptr), "bin"); // newest first
    EXPECT_EQ(type, NqMetaData::kBinary);
    EXPECT_EQ(m.getAt(m.count(), nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(m.remove("x", NqMetaData::kInt));
    EXPECT_FALSE(m.remove("x", NqMetaData::kInt));
    EXPECT_TRUE(m.isString("x", "one"));
    new_asserts();
    EXPECT_EQ(m.addEntry(nullptr, NqMetaData::kInt, 1, &v, 4), nullptr);
    EXPECT_EQ(new_asserts(), 1u);
}

// Lookups go by the whole name: names one character apart, one the start of another, the empty
// name, and "baaaaaaa" and "caaaaaai", two names of one length that the lookup hashes alike,
// each find, replace, detach and remove only their own entry.
TEST_F(MetaDataTest, NamesAreComparedWhole) {
    NqMetaData m;
    const char* names[] = {"baaaaaaa", "caaaaaai", "value", "valuf", "val", "values", ""};
    int32_t i = 0;
    for (const char* n : names)
        m.addInt(n, 100 + i++);
    EXPECT_EQ(m.count(), 7);
    i = 0;
    for (const char* n : names) {
        int32_t v = 0;
        EXPECT_TRUE(m.findInt(n, &v)) << n;
        EXPECT_EQ(v, 100 + i++) << n;
    }
    EXPECT_FALSE(m.findInt("valu", nullptr));
    EXPECT_FALSE(m.findInt("baaaaaab", nullptr));
    m.addInt("caaaaaai", 7); // replaces its own entry only
    int32_t v = 0;
    EXPECT_EQ(m.count(), 7);
    EXPECT_TRUE(m.findInt("baaaaaaa", &v) && v == 100);
    EXPECT_TRUE(m.findInt("caaaaaai", &v) && v == 7);
    int32_t a = 1, b = 2;
    m.addPtr("baaaaaaa", &a);
    m.addPtr("caaaaaai", &b);
    void* p = nullptr;
    EXPECT_TRUE(m.detachPtr("caaaaaai", &p) && p == &b);
    EXPECT_TRUE(m.findPtr("baaaaaaa", &p, nullptr) && p == &a);
    EXPECT_TRUE(m.remove("baaaaaaa", NqMetaData::kInt));
    EXPECT_TRUE(m.findInt("caaaaaai", &v) && v == 7);
    EXPECT_FALSE(m.findInt("baaaaaaa", nullptr));
    EXPECT_TRUE(m.findPtr("baaaaaaa", &p, nullptr) && p == &a);
    NqMetaData copy(m);
    EXPECT_TRUE(copy.equals(m));
    copy.addInt("caaaaaai", 8);
    EXPECT_FALSE(copy.equals(m));
}

// A lookup that comes with the address a name was given at compares the text there with the
// name, and only then takes the entry: the caller's buffer may hold another name by now, a
// shorter or longer one, or the same name again; the same text at another address still finds
// it, and an entry of another type given at that address is not taken.
TEST_F(MetaDataTest, NamesGivenAtOneAddressAreStillComparedByText) {
    struct Case {
        const char* given;   // the name the entry is added under, from the buffer
        const char* refill;  // what the buffer holds at the lookup
        bool found;          // a lookup through the buffer finds the entry
    };
    const Case cases[] = {
        {"update-value", "update-value", true},
        {"update-value", "update-valuf", false},
        {"update-value", "update-valu", false},
        {"update-value", "update-values", false},
        {"update-value", "", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + " / " + c.refill);
        char buffer[32] = {};
        NqMetaData m;
        strcpy(buffer, c.given);
        m.addInt(buffer, 41);
        m.addString(buffer, "text");
        strcpy(buffer, c.refill);
        int32_t v = 0;
        EXPECT_EQ(m.findInt(buffer, &v), c.found);
        EXPECT_EQ(v, c.found ? 41 : 0);
        EXPECT_EQ(m.isString(buffer, "text"), c.found);
        std::string same(c.given); // the name's text at another address
        v = 0;
        EXPECT_TRUE(m.findInt(same.c_str(), &v));
        EXPECT_EQ(v, 41);
        // A name added through the refilled buffer is an entry of its own unless it is the same.
        m.addInt(buffer, 42);
        EXPECT_EQ(m.count(), c.found ? 2 : 3);
        EXPECT_TRUE(m.findInt(same.c_str(), &v));
        EXPECT_EQ(v, c.found ? 42 : 41);
        EXPECT_TRUE(m.remove(buffer, NqMetaData::kInt));
        EXPECT_EQ(m.findInt(same.c_str(), &v), !c.found);
        EXPECT_FALSE(m.findBool(buffer, nullptr)); // no entry of that type at all
        void* p = nullptr;
        EXPECT_FALSE(m.detachPtr(buffer, &p));
    }
}

// Names fixed at build time and names given as text are one name space: an entry added either
// way is found, replaced and detached the other way, and names one character off, of one
// length or of another stay apart.
constexpr char kValueText[] = "update-progress-value";
constexpr NqParamName kValueName{kValueText};
constexpr NqParamName kEmptyName{""};
static_assert(kValueName.length() == sizeof kValueText, "the length counts the NUL");

TEST_F(MetaDataTest, NamesFixedAtBuildTimeAreTheNamesOfTheirText) {
    struct Case {
        const char* text;  // an entry under this text ...
        bool same;         // ... is the entry of kValueName
    };
    const Case cases[] = {
        {"update-progress-value", true},  {"update-progress-valuf", false},
        {"xpdate-progress-value", false}, {"update-progress-valu", false},
        {"update-progress-values", false}, {"update-progress-range", false},
        {"", false},
        {"update-progress-valtE", false}, // same length and hash: told apart by the text
    };
    static_assert(NqParamName("update-progress-valtE").hash() == kValueName.hash());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NqParamName name(c.text); // measured at run time
        EXPECT_EQ(name.length(), strlen(c.text) + 1);
        if (c.same) {
            EXPECT_EQ(name.hash(), kValueName.hash());
        }
        for (bool keyFirst : {false, true}) {
            SCOPED_TRACE(keyFirst ? "added under the fixed name first" : "added as text first");
            NqMetaData m;
            if (keyFirst) {
                m.addInt(kValueName, 7);
                m.addInt(c.text, 8);
            } else {
                m.addInt(c.text, 8);
                m.addInt(kValueName, 7);
            }
            EXPECT_EQ(m.count(), c.same ? 1 : 2);
            int32_t v = 0, w = 0;
            EXPECT_TRUE(m.findInt(kValueName, &v));
            EXPECT_TRUE(m.findInt(c.text, &w));
            EXPECT_EQ(v, c.same ? (keyFirst ? 8 : 7) : 7);
            EXPECT_EQ(w, c.same ? v : 8);
            EXPECT_TRUE(m.findInt(kValueText, &w));
            EXPECT_EQ(w, v);
            EXPECT_TRUE(m.findInt(name, &w));
            EXPECT_EQ(w, c.same ? v : 8);
            // Other types under the same name are entries of their own.
            EXPECT_FALSE(m.findBool(kValueName, nullptr));
            EXPECT_FALSE(m.findPtr(kValueName, nullptr, nullptr));
            int anchor = 0;
            m.addPtrWithProc(kValueName, &anchor, nullptr, false);
            m.addBool(kValueText, true);
            bool b = false;
            EXPECT_TRUE(m.findBool(kValueName, &b));
            EXPECT_TRUE(b);
            void* p = nullptr;
            EXPECT_TRUE(m.findPtr(kValueText, &p, nullptr));
            EXPECT_EQ(p, &anchor);
            EXPECT_EQ(m.detachPtr(name, &p), c.same);
            p = nullptr;
            EXPECT_TRUE(m.detachPtr(kValueName, &p) != c.same);
            EXPECT_EQ(p, c.same ? nullptr : &anchor);
            EXPECT_FALSE(m.findPtr(kValueText, nullptr, nullptr));
            EXPECT_EQ(m.count(), c.same ? 2 : 3);
            EXPECT_TRUE(m.remove(c.text, NqMetaData::kInt));
            EXPECT_EQ(m.findInt(kValueName, &v), !c.same);
        }
    }
    // The empty name is a name like any other.
    NqMetaData m;
    m.addInt("", 3);
    int32_t v = 0;
    EXPECT_TRUE(m.findInt(kEmptyName, &v));
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(m.findInt(kValueName, nullptr));
    m.addInt(kEmptyName, 4);
    EXPECT_EQ(m.count(), 1);
    EXPECT_TRUE(m.findInt("", &v));
    EXPECT_EQ(v, 4);
}

// Every short length of name and value is copied and compared whole: a name that hashes like
// the entry's (one bit changed at a character and the matching bit at the next) is another
// name, wherever the two characters lie.
TEST_F(MetaDataTest, NamesAndValuesOfEveryShortLengthReadBackWhole) {
    for (size_t len = 0; len <= 40; len++) {
        SCOPED_TRACE(len);
        std::string name, value;
        for (size_t i = 0; i < len; i++) {
            name += char('b' + (i * 7) % 20); // lower case: bit 5 set, bit 0 either way
            value += char(0x80 + i * 3);
        }
        NqMetaData m;
        m.addBinary(name.c_str(), value.data(), int32_t(len));
        int32_t size = -1;
        const void* got = m.findBinary(name.c_str(), &size, nullptr);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(size, int32_t(len));
        EXPECT_EQ(std::string(static_cast<const char*>(got), len), value);
        EXPECT_EQ(std::string(m.getAt(0, nullptr, nullptr, nullptr, nullptr, nullptr)), name);
        EXPECT_EQ(m.getAt(0, nullptr, nullptr, nullptr, nullptr, nullptr)[len], '\0');
        m.addInt(NqParamName(name.c_str()), 5);
        EXPECT_TRUE(m.findInt(name.c_str(), nullptr));
        for (size_t at = 0; at + 1 < len; at++) {
            std::string other = name;
            other[at] = char(other[at] ^ 1);
            other[at + 1] = char(other[at + 1] ^ 0x20);
            ASSERT_EQ(NqParamName(other.c_str()).hash(), NqParamName(name.c_str()).hash());
            EXPECT_EQ(m.findBinary(other.c_str(), nullptr, nullptr), nullptr) << other;
            EXPECT_FALSE(m.findInt(NqParamName(other.c_str()), nullptr));
        }
    }
}

class Held : public NqRefCnt {};
void* held_proc(void* p, int32_t copy, int32_t) {
    Held* h = static_cast<Held*>(p);
    if (copy) {
        h->AddRef();
        return h;
    }
    h->Release();
    return nullptr;
}

TEST_F(MetaDataTest, CopiesHoldTheirOwnReferencesAndNestedLists) {
    Held* h = new Held;
    {
        NqMetaData a("a");
        a.addPtrWithProc("obj", h, held_proc, true);
        EXPECT_EQ(h->RefCount(), 2);
        NqMetaData inner("inner");
        inner.addInt("depth", 1);
        a.addMetaData("nest", inner);
        a.addPtr("plain", &inner);
        NqMetaData b(a);
        EXPECT_EQ(h->RefCount(), 3);
        EXPECT_TRUE(a.equals(b)); // the nested lists are copies with the same contents
        const NqMetaData* n = b.findMetaData("nest", nullptr);
        ASSERT_NE(n, nullptr);
        int32_t d = 0;
        EXPECT_TRUE(n->findInt("depth", &d));
        EXPECT_EQ(d, 1);
        b.addInt("extra", 0);
        EXPECT_FALSE(a.equals(b));
        void* p = nullptr;
        EXPECT_TRUE(b.detachPtr("obj", &p)); // handed out without its procedure
        EXPECT_EQ(p, h);
        EXPECT_EQ(h->RefCount(), 3);
        h->Release();
        NqMetaData c;
        c.assign(a);
        EXPECT_EQ(h->RefCount(), 3);
    }
    EXPECT_EQ(h->RefCount(), 1); // each list released its own reference
    h->Release();
}

// The list keeps its first entries inside itself and the rest in heap blocks. Whatever the place,
// each entry reads back what was written: past the inline storage, after replacing the only
// entry, after removals in the middle, when a new value or name is taken from the entry it
// replaces, and after a swap or an assign moved the entries between lists. Pointer procedures
// run once per reference, not per move.
TEST_F(MetaDataTest, EntriesReadBackWhereverTheyAreKept) {
    Held* h = new Held;
    {
        NqMetaData m;
        m.addInt("only", 1);
        m.addInt("only", 2); // the only entry replaced: its successor must keep its space
        m.addInt("next-one-in-the-list", 3);
        int32_t v = 0;
        EXPECT_TRUE(m.findInt("only", &v) && v == 2);
        EXPECT_TRUE(m.findInt("next-one-in-the-list", &v) && v == 3);
        m.removeAll();

        // Twenty entries: most of them are heap blocks.
        char names[20][32];
        for (int32_t i = 0; i < 20; i++) {
            snprintf(names[i], sizeof names[i], "update-progress-%02d", i);
            m.addInt(names[i], 1000 + i);
        }
        m.addPtrWithProc("held-object-of-the-list", h, held_proc, true);
        EXPECT_EQ(h->RefCount(), 2);
        for (int32_t i = 0; i < 20; i += 3) // from the inline storage and from the heap
            EXPECT_TRUE(m.remove(names[i], NqMetaData::kInt)) << names[i];
        for (int32_t i = 0; i < 20; i += 6)
            m.addInt(names[i], 2000 + i);
        auto expect_values = [&](const NqMetaData& l) {
            EXPECT_EQ(l.count(), 21 - 7 + 4);
            for (int32_t i = 0; i < 20; i++) {
                int32_t got = -1;
                bool there = l.findInt(names[i], &got);
                if (i % 6 == 0) {
                    EXPECT_TRUE(there && got == 2000 + i) << names[i];
                } else if (i % 3 == 0) {
                    EXPECT_FALSE(there) << names[i];
                } else {
                    EXPECT_TRUE(there && got == 1000 + i) << names[i];
                }
            }
            void* p = nullptr;
            EXPECT_TRUE(l.findPtr("held-object-of-the-list", &p, nullptr) && p == h);
        };
        expect_values(m);

        // Values and names taken from the entry they replace, inline (oldest) and heap (newest).
        for (int32_t index : {m.count() - 1, 0}) {
            int32_t type = -1;
            const void* value = nullptr;
            const char* name = m.getAt(index, &type, nullptr, &value, nullptr, nullptr);
            ASSERT_EQ(type, NqMetaData::kInt);
            int32_t before = 0;
            memcpy(&before, value, 4);
            std::string kept = name;
            m.addEntry(name, NqMetaData::kInt, 1, value, 4);
            int32_t after = -1;
            EXPECT_TRUE(m.findInt(kept.c_str(), &after) && after == before) << kept;
            EXPECT_STREQ(m.getAt(0, nullptr, nullptr, nullptr, nullptr, nullptr), kept.c_str());
        }
        m.addBinary("bytes", "\x05\x06\x07", 3);
        int32_t size = 0;
        const void* own = m.findBinary("bytes", &size, nullptr);
        m.addBinary("bytes", own, size);
        EXPECT_EQ(memcmp(m.findBinary("bytes", &size, nullptr), "\x05\x06\x07", 3), 0);
        EXPECT_TRUE(m.remove("bytes", NqMetaData::kBinary));
        expect_values(m);

        // Moves between lists keep values, order and references.
        NqMetaData other("other");
        other.addInt("small", 7);
        std::string order;
        for (int32_t i = 0; i < m.count(); i++)
            order += std::string(m.getAt(i, nullptr, nullptr, nullptr, nullptr, nullptr)) + ",";
        {
            NqMetaData gone;
            gone.addString("short-lived", "text");
            m.swap(gone);
            gone.swap(other); // `other` holds the twenty, `gone` the one
            EXPECT_EQ(m.count(), 1);
            EXPECT_TRUE(m.isString("short-lived", "text"));
            EXPECT_EQ(gone.count(), 1);
            EXPECT_STREQ(gone.name(), "other");
            EXPECT_TRUE(gone.findInt("small", &v) && v == 7);
        }
        expect_values(other);
        EXPECT_EQ(h->RefCount(), 2);
        std::string moved;
        for (int32_t i = 0; i < other.count(); i++)
            moved += std::string(other.getAt(i, nullptr, nullptr, nullptr, nullptr, nullptr)) + ",";
        EXPECT_EQ(moved, order);
        NqMetaData copy;
        copy.addInt("to-be-dropped", 0);
        copy.assign(other);
        EXPECT_EQ(h->RefCount(), 3);
        EXPECT_FALSE(copy.findInt("to-be-dropped", nullptr));
        EXPECT_TRUE(copy.equals(other));
        other.removeAll();
        other.addInt("again", 9); // the emptied list starts its storage over
        EXPECT_TRUE(other.findInt("again", &v) && v == 9);
        expect_values(copy);
    }
    EXPECT_EQ(h->RefCount(), 1);
    h->Release();
}

using MidUtilTest = Suite;

TEST_F(MidUtilTest, CopiesComparisonsAndPinnedBlocks) {
    NqMID* empty = NqMidFromChars("", 0, 4);
    EXPECT_EQ(NqMidGetSize(empty), 1);
    EXPECT_TRUE(NqMidEqualsCString(empty, ""));
    NqMID* zero = NqMidFromBytes(nullptr, 0, 4);
    EXPECT_TRUE(NqMidEquals(nullptr, zero));
    NqMID* abc = NqMidFromCString("abc", 4);
    NqMID* abd = NqMidFromChars("abdx", 3, 4);
    EXPECT_LT(NqMidCompareStrings(nullptr, abc), 0);
    EXPECT_LT(NqMidCompareStrings(abc, abd), 0);
    EXPECT_EQ(NqMidCompareStrings(abc, abc), 0);
    EXPECT_FALSE(NqMidEquals(abc, abd));
    NqMID* dup = NqMidDuplicate(abc, false, 4);
    EXPECT_TRUE(NqMidEquals(abc, dup));
    char* s = NqMidDupCString(dup, 4);
    EXPECT_STREQ(s, "abc");
    NqFree(s);
    char buf[2];
    NqMidRead(abc, 1, buf, 2);
    EXPECT_EQ(buf[0], 'b');
    NqMidWrite(abc, 0, "x", 1);
    EXPECT_TRUE(NqMidEqualsCString(abc, "xbc"));
    new_asserts();
    NqMidRead(abc, 3, buf, 2); // past the end: refused
    NqMidWrite(abc, -1, "x", 1);
    EXPECT_EQ(new_asserts(), 2u);
    EXPECT_TRUE(NqMidEqualsCString(abc, "xbc"));
    EXPECT_EQ(NqMidFromBytes(nullptr, -1, 3), nullptr);
    void* pinned = NqMidAllocPinned(100, 4);
    ASSERT_NE(pinned, nullptr);
    memset(pinned, 0x33, 100);
    NqMidCompactAll();
    EXPECT_EQ(static_cast<uint8_t*>(pinned)[99], 0x33);
    NqMidFreePinned(pinned);
    NqMidFreePinned(nullptr);
    EXPECT_EQ(new_asserts(), 0u);
    for (NqMID* m : {empty, zero, abc, abd, dup})
        NqMidDelete(m);
}

TEST_F(MidUtilTest, DiagnosticCommands) {
    const char* reclaim[] = {"reclaim", "1000", "3"};
    EXPECT_EQ(NqMemDebugCommand(3, reclaim), 1);
    EXPECT_EQ(NqMemDebugCommand(2, reclaim), 0); // exactly two numbers
    const char* bad[] = {"reclaim", "x", "3"};
    EXPECT_EQ(NqMemDebugCommand(3, bad), 0);
    const char* ring[] = {"reclaimers"};
    EXPECT_EQ(NqMemDebugCommand(1, ring), 1);
    const char* all[] = {"NqIHeapFree", "5"};
    EXPECT_EQ(NqMemDebugCommand(2, all), 1);
    const char* test[] = {"test", "65536"};
    EXPECT_EQ(NqMemDebugCommand(2, test), 1);
    EXPECT_TRUE(NqMidIntegrityCheck());
    const char* none[] = {"nonsense"};
    EXPECT_EQ(NqMemDebugCommand(1, none), 0);
}

} // namespace
