// The fragment store "gsmfrags": heads with slots, replacing a segment, restarts with full and
// partial messages, the marks, finding heads, and a cut at every write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/net/sms/nq_sms_frags.h"
#include "browser/framework/storage/db/nq_db.h"
#include "tests/browser/suite_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Segment n of count of a 7-bit SMS-DELIVER from 1234, reference ref.
Bytes segment(int n, int count, uint8_t ref, const char* text) {
    Bytes pdu = {0x44, 0x04, 0x81, 0x21, 0x43, 0x00, 0x00, 0x62, 0x10, 0x72, 0x61, 0x92, 0x45, 0x40};
    uint8_t ud[140] = {5, 0, 3, ref, uint8_t(count), uint8_t(n)};
    int32_t septets = 0;
    NqSMSGSMEncode7(text, int32_t(strlen(text)), ud + 6, 134, 1, nullptr, &septets, false);
    pdu.push_back(uint8_t(7 + septets));
    pdu.insert(pdu.end(), ud, ud + 6 + (1 + 7 * septets + 7) / 8);
    return pdu;
}

struct Pending {
    std::vector<NqSMSGSM*> messages;
    std::vector<uint32_t> heads;
    ~Pending() {
        for (NqSMSGSM* m : messages) delete m;
    }
    static void add(NqSMSGSM* sms, uint32_t head, void* self) {
        static_cast<Pending*>(self)->messages.push_back(sms);
        static_cast<Pending*>(self)->heads.push_back(head);
    }
};

std::string text_of(NqSMSGSM* sms) {
    std::string out;
    for (int32_t i = 0; i < sms->fragmentCount(); i++) {
        const NqSMSFragment& f = sms->fragment(i);
        out.append(reinterpret_cast<const char*>(sms->body()) + f.bodyStart, f.bodyLength);
    }
    return out;
}

class Frags : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        EXPECT_EQ(NqSMSFragsStart(nullptr, nullptr), 0);
    }
    void TearDown() override {
        NqFsHostFailAfterWrites(-1);
        NqSMSFragsStop();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        Suite::TearDown();
    }
    bool add(uint32_t* head, const Bytes& pdu, int index, int count, uint8_t flags = 0) {
        NqSMSAddress smsc{};
        NqSMSAddressSet(&smsc, "+4917");
        return NqSMSFragsAddReceived(head, pdu.data(), int32_t(pdu.size()), flags, index, count,
                                     &smsc);
    }
    Bytes read(uint32_t head, int slot, NqSMSAddress* smsc = nullptr) {
        uint8_t buf[256];
        int32_t n = NqSMSFragsRead(head, slot, buf, sizeof buf, nullptr, smsc);
        return n < 0 ? Bytes{} : Bytes(buf, buf + n);
    }
};

TEST_F(Frags, SegmentTwoOfThreeFirstThenAgain) {
    uint32_t head = 0;
    Bytes two = segment(2, 3, 7, "middle");
    ASSERT_TRUE(add(&head, two, 1, 3));
    ASSERT_NE(head, 0u);
    int32_t missing = 0;
    EXPECT_EQ(NqSMSFragsSlotCount(head, &missing), 3);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(NqSMSFragsAt(head, 1), 0u);
    uint32_t first = NqSMSFragsAt(head, 2);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(gTotalFragments, 1);
    NqSMSAddress smsc{};
    EXPECT_EQ(read(head, 2, &smsc), two);
    EXPECT_STREQ(smsc.addrval, "4917");
    EXPECT_EQ(smsc.type, 1);
    // Again: the new record replaces the old one.
    Bytes again = segment(2, 3, 7, "MIDDLE");
    ASSERT_TRUE(add(&head, again, 1, 3));
    EXPECT_EQ(gTotalFragments, 1);
    EXPECT_NE(NqSMSFragsAt(head, 2), first);
    EXPECT_EQ(read(head, 2), again);
    EXPECT_EQ(NqSMSFragsFlags(head, 0), kSMSFragHead);
    // Out of range and not a head.
    EXPECT_FALSE(add(&head, two, 3, 3));
    EXPECT_FALSE(NqSMSFragsIsHead(NqSMSFragsAt(head, 2)));
    EXPECT_EQ(NqSMSFragsSlotCount(head + 1000, nullptr), 0);
    EXPECT_EQ(NqSMSFragsDelete(head), 1);
    EXPECT_EQ(gTotalFragments, 0);
    EXPECT_FALSE(NqSMSFragsIsHead(head));
}

TEST_F(Frags, RestartsRebuildOnlyPartialMessages) {
    uint32_t full = 0, partial = 0;
    ASSERT_TRUE(add(&full, segment(1, 2, 1, "hello "), 0, 2));
    ASSERT_TRUE(add(&full, segment(2, 2, 1, "world"), 1, 2));
    ASSERT_TRUE(add(&partial, segment(3, 3, 200, "end"), 2, 3));
    ASSERT_TRUE(add(&partial, segment(1, 3, 200, "start "), 0, 3));
    NqSMSFragsSetLock(partial, 42);
    NqSMSFragsStop();
    gTotalFragments = -5;
    Pending p;
    EXPECT_EQ(NqSMSFragsStart(Pending::add, &p), 4);
    EXPECT_EQ(gTotalFragments, 4);
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.heads[0], partial);
    NqSMSGSM* sms = p.messages[0];
    EXPECT_FALSE(sms->isComplete());
    EXPECT_EQ(sms->reference(), 200);
    EXPECT_EQ(sms->fragmentCount(), 3);
    EXPECT_EQ(sms->fragment(1).bodyLength, 0);
    EXPECT_EQ(text_of(sms), "start end");
    EXPECT_EQ(NqSMSFragsGetLock(partial), 42u);
    NqSMSGSM* whole = NqSMSFragsLoad(full);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isComplete());
    EXPECT_EQ(text_of(whole), "hello world");
    delete whole;
}

TEST_F(Frags, MarksAndFind) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(add(&a, segment(1, 2, 1, "a"), 0, 2));
    ASSERT_TRUE(add(&b, segment(1, 2, 2, "b"), 0, 2));
    uint8_t old = 0xFF;
    ASSERT_TRUE(NqSMSFragsSetFlag(a, 0, kSMSFragMarkIn, &old));
    EXPECT_EQ(old, kSMSFragHead);
    int32_t slots = 0;
    EXPECT_EQ(NqSMSFragsFind(kSMSFindUnmarkedIn, &slots), b);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(NqSMSFragsFind(kSMSFindMarkedIn, nullptr), a);
    EXPECT_EQ(NqSMSFragsFind(kSMSFindMarkedOut | kSMSFindUnmarkedOut, nullptr), 0u);
    // Mark 0x04 makes a received message an outgoing one.
    ASSERT_TRUE(NqSMSFragsSetFlag(a, 0, kSMSFragMarkOut, nullptr));
    EXPECT_EQ(NqSMSFragsFlags(a, 0), kSMSFragHead | kSMSFragOutgoing | kSMSFragMarkOut);
    EXPECT_EQ(NqSMSFragsFind(kSMSFindMarkedOut, nullptr), a);
    ASSERT_TRUE(NqSMSFragsClearFlag(a, 0, kSMSFragOutgoing, nullptr));
    EXPECT_EQ(NqSMSFragsFlags(a, 0), kSMSFragHead);
    // An outgoing partial message is not rebuilt at start.
    ASSERT_TRUE(NqSMSFragsSetFlag(b, 0, kSMSFragOutgoing, nullptr));
    NqSMSFragsStop();
    Pending p;
    NqSMSFragsStart(Pending::add, &p);
    ASSERT_EQ(p.heads.size(), 1u);
    EXPECT_EQ(p.heads[0], a);
}

TEST_F(Frags, TooManySegmentsAreRefusedBeforeAnythingIsStored) {
    NqSMSGSM::SetMaxFragmentsPerMessage(255);
    uint32_t head = 0;
    EXPECT_FALSE(add(&head, segment(1, 255, 3, "x"), 0, 255));
    EXPECT_EQ(head, 0u);
    EXPECT_EQ(gTotalFragments, 0);
    EXPECT_EQ(NqSMSFragsFind(0xF, nullptr), 0u);
    EXPECT_TRUE(add(&head, segment(1, 254, 3, "x"), 0, 254));
}

// Every write of three messages cut in turn: after a restart every listed fragment reads back
// as written, the count matches, what was acknowledged is there, and the store takes more.
TEST_F(Frags, SurvivesACutAtEveryWrite) {
    const Bytes pdus[] = {segment(1, 2, 9, "one "), segment(2, 2, 9, "two"),
                          segment(2, 3, 10, "b"), segment(3, 3, 10, "c")};
    const int index[] = {0, 1, 1, 2}, count[] = {2, 2, 3, 3};
    int32_t writes = 0;
    for (int32_t cut = 0;; cut++) {
        NqSMSFragsStop();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        NqSMSFragsStart(nullptr, nullptr);
        NqFsHostFailAfterWrites(cut);
        uint32_t heads[2] = {0, 0};
        bool acked[4] = {};
        for (int i = 0; i < 4; i++) acked[i] = add(&heads[i / 2], pdus[i], index[i], count[i]);
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        NqSMSFragsStop();
        Pending p;
        int32_t total = NqSMSFragsStart(Pending::add, &p);
        int32_t listed = 0;
        for (int i = 0; i < 4; i++) {
            uint32_t h = heads[i / 2];
            Bytes back = NqSMSFragsIsHead(h) ? read(h, index[i] + 1) : Bytes{};
            if (acked[i]) EXPECT_EQ(back, pdus[i]) << "cut " << cut << " pdu " << i;
            else EXPECT_TRUE(back.empty() || back == pdus[i]) << "cut " << cut << " pdu " << i;
            listed += !back.empty();
        }
        EXPECT_EQ(total, listed) << "cut " << cut;
        uint32_t more = 0;
        EXPECT_TRUE(add(&more, segment(1, 2, 11, "more"), 0, 2)) << "cut " << cut;
        if (!wasCut) {
            EXPECT_EQ(listed, 4);
            ASSERT_EQ(p.messages.size(), 1u); // the second message lacks its first segment
            writes = cut;
            break;
        }
        ASSERT_LT(cut, 3000);
    }
    EXPECT_GT(writes, 4);
}

} // namespace

namespace {

// Every fragment of the store, as the iterator walks it.
std::vector<std::pair<uint32_t, uint8_t>> walk() {
    std::vector<std::pair<uint32_t, uint8_t>> out;
    NqSMSFragsIter it{};
    uint8_t flags = 0;
    for (int32_t guard = 0; guard < 1000; guard++) {
        uint32_t luid = NqSMSFragsIterate(&it, &flags);
        if (!luid) break;
        out.push_back({luid, flags});
    }
    return out;
}

TEST_F(Frags, PutFillsAndUpdatesSlotsAndTheIteratorListsEveryFragment) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(add(&a, segment(1, 3, 20, "a1"), 0, 3));
    ASSERT_TRUE(add(&b, segment(2, 2, 21, "b2"), 1, 2, kSMSFragMarkIn));
    EXPECT_EQ(gTotalFragments, 2);
    // An empty slot gets a new fragment listed by its head.
    const Bytes a3 = segment(3, 3, 20, "a3");
    const uint8_t marked = kSMSFragMarkIn;
    uint8_t old = 0xFF;
    ASSERT_TRUE(NqSMSFragsPut(a, 3, a3.data(), int32_t(a3.size()), &old, &marked, nullptr));
    EXPECT_EQ(old, 0);
    EXPECT_EQ(gTotalFragments, 3);
    EXPECT_EQ(read(a, 3), a3);
    EXPECT_EQ(NqSMSFragsFlags(a, 3), kSMSFragMarkIn);
    // A filled slot: only what is given changes, the old flags come back.
    const uint8_t none = 0;
    ASSERT_TRUE(NqSMSFragsPut(b, 2, nullptr, 0, &old, &none, nullptr));
    EXPECT_EQ(old, kSMSFragMarkIn);
    EXPECT_EQ(NqSMSFragsFlags(b, 2), 0);
    EXPECT_EQ(read(b, 2), segment(2, 2, 21, "b2"));
    NqSMSAddress centre{};
    NqSMSAddressSet(&centre, "+4930");
    ASSERT_TRUE(NqSMSFragsPut(b, 2, nullptr, 0, nullptr, nullptr, &centre));
    NqSMSAddress back{};
    read(b, 2, &back);
    EXPECT_STREQ(back.addrval, "4930");
    EXPECT_EQ(gTotalFragments, 3);
    // Slots outside the head, and no head.
    for (int32_t slot : {0, 4, -1})
        EXPECT_FALSE(NqSMSFragsPut(a, slot, a3.data(), int32_t(a3.size()), nullptr, nullptr,
                                   nullptr))
            << slot;
    EXPECT_FALSE(NqSMSFragsPut(NqSMSFragsAt(a, 1), 1, a3.data(), 3, nullptr, nullptr, nullptr));
    // The iterator: each head's fragments slot by slot, with their flags.
    std::vector<std::pair<uint32_t, uint8_t>> want = {{NqSMSFragsAt(a, 1), 0},
                                                      {NqSMSFragsAt(a, 3), kSMSFragMarkIn},
                                                      {NqSMSFragsAt(b, 2), 0}};
    EXPECT_EQ(walk(), want);
    NqSMSFragsDelete(a);
    NqSMSFragsDelete(b);
    EXPECT_TRUE(walk().empty());
}

// Filling a slot cut at every write: after a restart the slot holds the PDU or nothing, the
// count matches what the iterator lists, and the store takes it again.
TEST_F(Frags, PutSurvivesACutAtEveryWrite) {
    const Bytes first = segment(1, 2, 30, "one"), second = segment(2, 2, 30, "two");
    for (int32_t cut = 0;; cut++) {
        NqSMSFragsStop();
        NqDB::Delete("gsmfrags");
        NqFsDelete("/sys/gsmfrags-master.ind");
        NqSMSFragsStart(nullptr, nullptr);
        uint32_t head = 0;
        ASSERT_TRUE(add(&head, first, 0, 2));
        NqFsHostFailAfterWrites(cut);
        bool put = NqSMSFragsPut(head, 2, second.data(), int32_t(second.size()), nullptr, nullptr,
                                 nullptr);
        bool wasCut = NqFsHostCut();
        NqFsHostFailAfterWrites(-1);
        NqSMSFragsStop();
        Pending p;
        int32_t total = NqSMSFragsStart(Pending::add, &p);
        Bytes back = read(head, 2);
        if (put) EXPECT_EQ(back, second) << "cut " << cut;
        else EXPECT_TRUE(back.empty() || back == second) << "cut " << cut;
        EXPECT_EQ(read(head, 1), first) << "cut " << cut;
        EXPECT_EQ(total, int32_t(walk().size())) << "cut " << cut;
        EXPECT_EQ(total, back.empty() ? 1 : 2) << "cut " << cut;
        if (back.empty()) {
            EXPECT_TRUE(NqSMSFragsPut(head, 2, second.data(), int32_t(second.size()), nullptr,
                                      nullptr, nullptr))
                << "cut " << cut;
        }
        if (!wasCut) {
            EXPECT_TRUE(put);
            EXPECT_GT(cut, 1);
            break;
        }
        ASSERT_LT(cut, 3000);
    }
}

} // namespace

namespace {

TEST_F(Frags, AMessageToSendIsStoredOnePduASegment) {
    NqSMSGSM sms(kSMSBodyText, false);
    NqSMSAddressSet(&sms.meta().peer, "+4917");
    const std::string text(300, 'x');
    ASSERT_TRUE(sms.setBody(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
    EXPECT_EQ(sms.storeOutgoing(kSMSFragOutgoing), 2);
    uint32_t head = sms.storedHead();
    int32_t slots = 0;
    EXPECT_EQ(NqSMSFragsFind(kSMSFindUnmarkedOut, &slots), head);
    EXPECT_EQ(slots, 2);
    EXPECT_EQ(NqSMSFragsFind(kSMSFindUnmarkedIn | kSMSFindMarkedIn, nullptr), 0u);
    // What is stored is what would be sent.
    for (int32_t i = 0; i < 2; i++) {
        uint8_t pdu[kSMSMaxPdu];
        int32_t n = sms.encodeSubmit(pdu, sizeof pdu, i);
        EXPECT_EQ(read(head, i + 1), Bytes(pdu, pdu + n)) << i;
    }
    // A restart keeps it, and an outgoing message is nobody's pending one.
    NqSMSFragsStop();
    Pending p;
    EXPECT_EQ(NqSMSFragsStart(Pending::add, &p), 2);
    EXPECT_TRUE(p.messages.empty());
    // Stored again: the earlier records go first.
    EXPECT_EQ(sms.storeOutgoing(kSMSFragOutgoing | kSMSFragMarkOut), 2);
    EXPECT_FALSE(NqSMSFragsIsHead(head));
    EXPECT_EQ(gTotalFragments, 2);
    EXPECT_EQ(NqSMSFragsFind(kSMSFindMarkedOut, nullptr), sms.storedHead());
    // Without the outgoing flag: refused with its report, and nothing is left.
    EXPECT_EQ(sms.storeOutgoing(kSMSFragMarkIn), 0);
    EXPECT_EQ(new_asserts(), 1u);
    EXPECT_EQ(gTotalFragments, 0);
    EXPECT_EQ(sms.storedHead(), 0u);
}

} // namespace
