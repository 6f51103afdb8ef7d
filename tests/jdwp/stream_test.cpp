// The reply stream, value tags and tagged-value decoding, the fatal report's text, and bags.
// Packets are read back by a decoder of the JDWP wire format written here (big-endian integers,
// IEEE 754 bit patterns, a tag byte before each tagged value, 4-byte IDs).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "jvm/jdwp/bag.h"
#include "jvm/jdwp/outstream.h"
#include "jvm/runtime/util/javastring.h"
#include "tests/jdwp/agent_fixture.h"

namespace {

using namespace jdwptest;
using vmtest::run;

// The packet's data as the transport would send it: the segments in order.
std::vector<u8> flatten(const OutPacket& p, std::vector<u32>* lengths = nullptr) {
    std::vector<u8> out;
    for (const PacketSegment* s = &p.first; s; s = s->next) {
        out.insert(out.end(), s->data, s->data + s->length);
        if (lengths) lengths->push_back(s->length);
    }
    return out;
}

struct Reader {
    const std::vector<u8>& d;
    size_t at = 0;
    u64 big(u32 n) {
        KCHECK(at + n <= d.size());
        u64 v = 0;
        for (u32 i = 0; i < n; i++)
            v = v << 8 | d[at++];
        return v;
    }
};

TEST(ReplyStream, SegmentsGrowByDoublingUpToTheirLimit) {
    run([] {
        start_agent();
        struct Case {
            u32 bytes;
            std::vector<u32> segments;
        } cases[] = {
            {300, {300}},
            {301, {300, 1}},
            {900, {300, 600}},
            {901, {300, 600, 1}},
            {300 + 600 + 1200 + 2400 + 4800 + 9600 + 10000 + 5,
             {300, 600, 1200, 2400, 4800, 9600, 10000, 5}},
        };
        for (const Case& k : cases) {
            OutStream s;
            outstream_initReply(&s, 7);
            std::vector<u8> written;
            // Writes of varied sizes that cross segment ends.
            u32 n = 0;
            while (n < k.bytes) {
                u32 chunk = std::min<u32>(1 + n % 37, k.bytes - n);
                std::vector<u8> b(chunk);
                for (u32 i = 0; i < chunk; i++)
                    b[i] = u8((n + i) * 7);
                KCHECK(outstream_putBytes(&s, b.data(), chunk) == 0);
                written.insert(written.end(), b.begin(), b.end());
                n += chunk;
            }
            std::vector<u32> lengths;
            KCHECK(flatten(s.packet, &lengths) == written);
            if (lengths != k.segments) sim::testing::fail("%u bytes: %zu segments", k.bytes, lengths.size());
            KCHECK(outstream_length(&s) == k.bytes && s.packet.flags == kPacketReply);
            outstream_destroy(&s);
        }
    });
}

TEST(ReplyStream, TheFirstErrorWinsAndTheReplyCarriesNoData) {
    run([] {
        start_agent();
        OutStream s;
        outstream_initReply(&s, 9);
        u8 fill[300] = {};
        KCHECK(outstream_putBytes(&s, fill, 300) == 0);
        // The next segment cannot be had: 110, the write dropped, and every later write too.
        jdwp_failAllocations = 1;
        KCHECK(outstream_putInt(&s, 5) == kJdwpOutOfMemory);
        KCHECK(jdwp_failAllocations == 0);
        KCHECK(outstream_putInt(&s, 6) == kJdwpOutOfMemory);
        KCHECK(outstream_putObjectId(&s, 8) == kJdwpOutOfMemory);
        outstream_setError(&s, kJdwpInvalidThread);
        KCHECK(outstream_error(&s) == kJdwpOutOfMemory && outstream_length(&s) == 300);
        KCHECK(outstream_sendIfGood(&s) == kJdwpOutOfMemory && !s.sent);
        // Sending makes an error reply: flags 0x80, the error code, no data.
        outstream_send(&s);
        KCHECK(s.packet.flags == kPacketReply && s.packet.command_or_error == kJdwpOutOfMemory &&
               s.packet.id == 9 && flatten(s.packet).empty());
        outstream_destroy(&s);
        // A command packet keeps its set and command.
        outstream_initCommand(&s, 3, 0, 64, 100);
        KCHECK(s.packet.command_set == 64 && s.packet.command_or_error == 100 && !s.error);
        outstream_destroy(&s);
    });
}

TEST(ReplyStream, ValuesAndTagsOnTheWire) {
    run([] {
        start_agent();
        ObjHandle* string = vm_newStringFromUtf8("text");
        ObjHandle* array = gc_newArray(kTypeInt, 3);
        ObjHandle* group_class =
            vm_findClass("java/lang/ThreadGroup", false, true, nullptr, true, nullptr);
        ObjHandle* group = gc_newObject(group_class);
        ObjHandle* loader = vmtest::new_dir_loader("/nonexistent")->object;
        ObjHandle* object = gc_newObject(vm_objectClass);
        KCHECK(string && array && group && loader && object);
        struct Case {
            u8 key;
            u64 value;
            u8 tag;      // on the wire
            u32 width;   // value bytes after the tag
            u64 decoded; // the value read back
        } cases[] = {
            {'B', 0x1FE, 'B', 1, 0xFE},
            {'Z', 2, 'Z', 1, 1},
            {'C', 0x4E2D, 'C', 2, 0x4E2D},
            {'S', 0xFFFF8001, 'S', 2, 0x8001},
            {'I', 0x80000001, 'I', 4, 0x80000001},
            {'F', 0x3FC00000, 'F', 4, 0x3FC00000},
            {'J', 0x0123456789ABCDEFull, 'J', 8, 0x0123456789ABCDEFull},
            {'D', 0xC00921FB54442D18ull, 'D', 8, 0xC00921FB54442D18ull},
            {'V', 0, 'V', 0, 0},
            {'L', 0, 'L', 4, 0},
            {'L', ptr_word(string), 's', 4, ptr_word(string)},
            {'L', ptr_word(g_thread), 't', 4, ptr_word(g_thread)},
            {'L', ptr_word(group), 'g', 4, ptr_word(group)},
            {'L', ptr_word(loader), 'l', 4, ptr_word(loader)},
            {'L', ptr_word(group_class), 'c', 4, ptr_word(group_class)},
            {'L', ptr_word(array), '[', 4, ptr_word(array)},
            {'L', ptr_word(object), 'L', 4, ptr_word(object)},
            {'[', ptr_word(array), '[', 4, ptr_word(array)},
        };
        OutStream s;
        outstream_initReply(&s, 1);
        for (const Case& k : cases)
            KCHECK(outstream_putValue(&s, k.key, k.value) == 0);
        std::vector<u8> wire = flatten(s.packet);
        Reader r{wire};
        for (const Case& k : cases) {
            u8 tag = u8(r.big(1));
            u64 v = r.big(k.width);
            if (tag != k.tag || v != k.decoded)
                sim::testing::fail("key %c: tag %c value %llx", k.key, tag,
                                   static_cast<unsigned long long>(v));
        }
        KCHECK(r.at == wire.size());
        outstream_destroy(&s);
        // The other writers: big-endian integers, IEEE bit patterns, counted strings, zeros,
        // locations with the type tag (99 without a class).
        outstream_initReply(&s, 2);
        outstream_putShort(&s, -2);
        outstream_putLong(&s, -3);
        outstream_putFloat(&s, 1.5f);
        outstream_putDouble(&s, -0.25);
        outstream_putString(&s, "abc");
        outstream_putZeros(&s, 40);
        outstream_putBoolean(&s, 9);
        u32 class_slot = ptr_word(group_class);
        outstream_putLocation(&s, &class_slot, reinterpret_cast<VmMethod*>(0x1234), 77);
        outstream_putLocation(&s, nullptr, nullptr, -1);
        wire = flatten(s.packet);
        Reader q{wire};
        KCHECK(q.big(2) == 0xFFFE && q.big(8) == 0xFFFFFFFFFFFFFFFDull);
        KCHECK(q.big(4) == 0x3FC00000 && q.big(8) == 0xBFD0000000000000ull);
        KCHECK(q.big(4) == 3 && q.big(1) == 'a' && q.big(1) == 'b' && q.big(1) == 'c');
        for (int i = 0; i < 40; i++)
            KCHECK(q.big(1) == 0);
        KCHECK(q.big(1) == 1);
        KCHECK(q.big(1) == 1 && q.big(4) == class_slot && q.big(4) == 0x1234 && q.big(8) == 77);
        KCHECK(q.big(1) == 99 && q.big(4) == 0 && q.big(4) == 0 &&
               q.big(8) == 0xFFFFFFFFFFFFFFFFull);
        KCHECK(q.at == wire.size());
        outstream_destroy(&s);
        // Reference type tags: class, interface, array.
        KCHECK(jdwp_refTypeTag(group_class) == 1);
        KCHECK(jdwp_refTypeTag(vm_findClass("java/lang/Runnable", false, true, nullptr, true,
                                            nullptr)) == 2);
        KCHECK(jdwp_refTypeTag(vm_findClass("[I", false, true, nullptr, true, nullptr)) == 3);
        KCHECK(jdwp_refTypeTag(nullptr) == 1);
    });
}

TEST(ReplyStream, TaggedValuesFromCommandData) {
    run([] {
        start_agent();
        // Command data as a debugger sends it, made by hand from the wire format.
        const u8 data[] = {
            'F', 0x3F, 0xC0, 0x00, 0x00,             // 1.5f
            'C', 0x4E, 0x2D,                         // U+4E2D
            'B', 0x80,                               //
            'Z', 0x07,                               // true
            'S', 0x80, 0x01,                         //
            'I', 0xFF, 0xFF, 0xFF, 0xFE,             // -2
            'J', 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, //
            'D', 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, // pi
            's', 0x10, 0x20, 0x30, 0x48,             // an ID
            'V',                                     // no value
            'I', 0x01, 0x02,                         // cut short
        };
        struct Expect {
            u8 tag;
            u64 value;
        } expect[] = {{'F', 0x3FC00000}, {'C', 0x4E2D}, {'B', 0x80}, {'Z', 1},
                      {'S', 0x8001},     {'I', 0xFFFFFFFE},
                      {'J', 0x0123456789ABCDEFull}, {'D', 0x400921FB54442D18ull},
                      {'s', 0x10203048}, {'V', 0}};
        u32 at = 0;
        for (const Expect& e : expect) {
            u8 tag;
            u64 value;
            KCHECK(jdwp_readTaggedValue(data, sizeof data, &at, &tag, &value));
            if (tag != e.tag || value != e.value)
                sim::testing::fail("%c: %c %llx", e.tag, tag,
                                   static_cast<unsigned long long>(value));
        }
        float f;
        u32 bits = 0x3FC00000;
        memcpy(&f, &bits, 4);
        KCHECK(f == 1.5f);
        // The cut value is refused and the position stays.
        u32 before = at;
        u8 tag;
        u64 value;
        KCHECK(!jdwp_readTaggedValue(data, sizeof data, &at, &tag, &value) && at == before);
        at = sizeof data;
        KCHECK(!jdwp_readTaggedValue(data, sizeof data, &at, &tag, &value));
    });
}

TEST(AgentUtilities, FatalTextNamesTheFileAndTheError) {
    char text[500];
    jdwp_fatalText(text, sizeof text, "vesk/jvm/jdwp/threadcontrol.c", "Jan  1 2026", 42,
                   "Unexpected error", kJdwpInvalidThread);
    EXPECT_STREQ(text, "JDWP \"threadcontrol.c\" (Jan  1 2026), line 42: Unexpected error, "
                       "error code = 10 (JDWP_ERROR_INVALID_THREAD)\n");
    jdwp_fatalText(text, sizeof text, "a\\b\\c.cpp", "D", 7, "Invalid type key", 0);
    EXPECT_STREQ(text, "JDWP \"c.cpp\" (D), line 7: Invalid type key\n");
    jdwp_fatalText(text, sizeof text, "x", "D", 1, "m", 77);
    EXPECT_STREQ(text, "JDWP \"x\" (D), line 1: m, error code = 77 (Unknown)\n");
    EXPECT_STREQ(jdwp_errorName(115), "JDWP_ERROR_UNATTACHED_THREAD");
    EXPECT_STREQ(jdwp_errorName(102), "Unknown");
    char signature[] = "Ljava/lang/String;";
    jdwp_classNameFromSignature(signature);
    EXPECT_STREQ(signature, "java.lang.String");
}

TEST(AgentUtilities, PropertiesAndAFatalStop) {
    run([] {
        start_agent();
        char* separator = jdwp_getProperty("path.separator");
        KCHECK(separator && strlen(separator) == 1);
        jdwp_free(separator);
        KCHECK(!jdwp_getProperty("no.such.property"));
        KCHECK(!vm_exceptionPending());
    });
    // An unknown type key is the agent's own inconsistency: a system stop with its text.
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        vmtest::boot_vm();
        start_agent();
        OutStream s;
        outstream_initReply(&s, 1);
        outstream_putValue(&s, 'Q', 0);
        return 0;
    });
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE((r.output + r.errors).find("line"), std::string::npos);
    EXPECT_NE((r.output + r.errors).find("Invalid type key"), std::string::npos)
        << r.output << r.errors;
}

struct Item {
    u32 key;
    u32 payload[3];
};

TEST(Bags, GrowDeleteFindAndFail) {
    run([] {
        start_agent();
        Bag* bag = bag_create(sizeof(Item), 4);
        KCHECK(bag && bag->item_size == 16 && bag->allocated == 4 && bag_getFlag(bag) == 1);
        // 13 items from room for 4: 4 → 8 → 16, every item kept.
        for (u32 i = 0; i < 13; i++) {
            auto* it = static_cast<Item*>(bag_add(bag));
            KCHECK(it && it->key == 0 && it->payload[2] == 0);
            *it = {100 + i, {i, i * 2, i * 3}};
            if (i == 4) KCHECK(bag->allocated == 8);
        }
        KCHECK(bag_size(bag) == 13 && bag->allocated == 16);
        for (u32 i = 0; i < 13; i++) {
            auto* it = static_cast<Item*>(bag_find(bag, 100 + i));
            KCHECK(it && it->payload[0] == i && it->payload[2] == i * 3);
        }
        KCHECK(!bag_find(bag, 99));
        // Deleting the first item moves the last to the front.
        bag_delete(bag, bag_find(bag, 100));
        KCHECK(bag_size(bag) == 12 && reinterpret_cast<Item*>(bag->items)->key == 112);
        // Deleting the last one moves nothing.
        bag_delete(bag, bag_find(bag, 111));
        KCHECK(bag_size(bag) == 11 && !bag_find(bag, 111));
        // forEach stops at the first false answer.
        u32 visited = 0;
        struct Count {
            static bool until_105(void* item, void* arg) {
                ++*static_cast<u32*>(arg);
                return static_cast<Item*>(item)->key != 105;
            }
        };
        KCHECK(!bag_forEach(bag, Count::until_105, &visited) && visited == 6);
        // A copy holds the same items; the original grows on its own.
        Bag* copy = bag_dup(bag);
        KCHECK(copy && bag_size(copy) == 11 &&
               !memcmp(copy->items, bag->items, 11 * sizeof(Item)));
        // A growth that cannot be had leaves the bag as it was.
        while (bag_size(bag) < bag->allocated)
            KCHECK(bag_add(bag));
        u32 used = bag_size(bag), allocated = bag->allocated;
        u8* items = bag->items;
        jdwp_failAllocations = 1;
        KCHECK(!bag_add(bag));
        KCHECK(bag_size(bag) == used && bag->allocated == allocated && bag->items == items);
        KCHECK(bag_find(bag, 112));
        // Sizes that overflow are refused.
        KCHECK(!bag_create(0x8000, 0x20000));
        KCHECK(!bag_create(0, 4));
        bag_deleteAll(copy);
        KCHECK(bag_size(copy) == 0 && !bag_find(copy, 112));
        bag_destroy(copy);
        bag_destroy(bag);
    });
}

} // namespace
