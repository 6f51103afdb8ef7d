// Exceptions and stack cleanups, reference counts, lock guards, uintvar coding, byte swapping
// and the inflate wrapper.
#include <cstring>
#include <vector>

#include "browser/framework/core/nq_bytes.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/memory/heap_region.h"
#include "inflate_vectors.h"
#include "suite_fixture.h"

namespace {

using CoreTest = Suite;

int g_log[16];
int g_logged;

class Logged : public NqStackCleanup {
  public:
    explicit Logged(int id) : id_(id) {}
    ~Logged() override { g_log[g_logged++] = id_; }

  private:
    int id_;
};

void throw_through_two_guards(int32_t code) {
    Logged outer(1);
    {
        Logged inner(2);
        NqThrow("S32", code);
    }
}

TEST_F(CoreTest, ThrowRunsEachCleanupOnceInnermostFirst) {
    g_logged = 0;
    uintptr_t top = NqExceptions_GetTopFrame();
    volatile int resumed = 0;
    NQ_TRY(frame) {
        throw_through_two_guards(77);
    }
    NQ_CATCH(frame) {
        resumed = 1;
        EXPECT_STREQ(frame.fType, "S32");
        EXPECT_EQ(frame.fValue, 77);
    }
    NQ_END_TRY
    EXPECT_EQ(resumed, 1);
    ASSERT_EQ(g_logged, 2);
    EXPECT_EQ(g_log[0], 2);
    EXPECT_EQ(g_log[1], 1);
    EXPECT_EQ(NqExceptions_GetTopFrame(), top);
    // The normal path: guards run at scope end, the frame unlinks itself.
    g_logged = 0;
    NQ_TRY(quiet) {
        Logged g(5);
    }
    NQ_CATCH(quiet) {
        ADD_FAILURE() << "nothing was thrown";
    }
    NQ_END_TRY
    EXPECT_EQ(g_logged, 1);
    EXPECT_EQ(NqExceptions_GetTopFrame(), top);
}

TEST_F(CoreTest, AHandlerThatThrowsAgainReachesTheOuterFrame) {
    g_logged = 0;
    volatile int inner_seen = 0;
    int32_t outer = thrown_by([&] {
        Logged between(9);
        NQ_TRY(frame) {
            Logged deep(8);
            NqThrow("S32", 3);
        }
        NQ_CATCH(frame) {
            inner_seen = frame.fValue;
            NqThrow("S32", frame.fValue + 100);
        }
        NQ_END_TRY
    });
    EXPECT_EQ(inner_seen, 3);
    EXPECT_EQ(outer, 103);
    ASSERT_EQ(g_logged, 2);
    EXPECT_EQ(g_log[0], 8);
    EXPECT_EQ(g_log[1], 9);
    EXPECT_EQ(NqExceptions_GetTopFrame(), 0u);
}

NqCriticalSection g_section; // a static lock: set up by the start-up queue

void guarded(bool fail) {
    g_section.enter();
    NqAutoCriticalSection guard(&g_section);
    if (fail) NqThrow("S32", 42);
    g_section.leave(); // the function's own release; the guard only unlinks
}

TEST_F(CoreTest, LockGuardsReleaseExactlyOnceOnBothPaths) {
    guarded(false);
    EXPECT_EQ(thrown_by([] { guarded(true); }), 42);
    // The lock is free again either way: taking it twice more would stop the host device layer.
    g_section.enter();
    g_section.leave();
    NqMutex m;
    m.lock();
    m.lock(); // recursive
    EXPECT_EQ(thrown_by([&] {
                  NqAutoMutex g(&m);
                  NqThrow("S32", 1);
              }),
              1);
    m.unlock();
}

TEST_F(CoreTest, TempBufferGuardFreesOnce) {
    void* kept = nullptr;
    EXPECT_EQ(thrown_by([&] {
                  NqAutoTempBuffer buf(NqTempAlloc(64, 3));
                  kept = buf.get();
                  NqThrow("S32", 6);
              }),
              6);
    { NqAutoTempBuffer buf(NqTempAlloc(64, 3)); }
    // Both were freed: all four slots are free again.
    void* s[4];
    for (void*& p : s)
        p = NqTempAlloc(64, 3);
    EXPECT_EQ(s[0], kept);
    for (void* p : s) {
        EXPECT_FALSE(nqheap::NqHeap::Contains(p));
        NqTempFree(p);
    }
}

class Shared : public NqRefCnt {
  public:
    static int destroyed;
    void Destroy() override {
        destroyed++;
        EXPECT_EQ(fRefCnt, 1);
        NqRefCnt::Destroy();
    }
};
int Shared::destroyed;

TEST_F(CoreTest, ReferenceCountsDestroyAtOneAndSaturateAtTheLimit) {
    Shared::destroyed = 0;
    Shared* s = new Shared;
    s->AddRef();
    s->AddRef();
    s->Release();
    EXPECT_EQ(s->RefCount(), 2);
    EXPECT_EQ(Shared::destroyed, 0);
    s->Release();
    s->Release();
    EXPECT_EQ(Shared::destroyed, 1);
    EXPECT_EQ(new_asserts(), 0u);
    Shared* t = new Shared;
    for (int i = 1; i < NqRefCnt::kMaxRefs; i++)
        t->AddRef();
    EXPECT_EQ(t->RefCount(), NqRefCnt::kMaxRefs);
    t->AddRef(); // refused, reported
    EXPECT_EQ(t->RefCount(), NqRefCnt::kMaxRefs);
    EXPECT_EQ(new_asserts(), 1u);
    while (t->RefCount() > 1)
        t->Release();
    t->Release();
    EXPECT_EQ(Shared::destroyed, 2);
    { NqAutoRefCnt guard(new Shared); }
    EXPECT_EQ(Shared::destroyed, 3);
}

TEST(Uintvar, EncodingsAndTheirBounds) {
    struct Case {
        uint32_t value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {128, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        uint8_t buf[5];
        ASSERT_EQ(NqUintvarEncode(c.value, buf), int32_t(c.bytes.size())) << c.value;
        EXPECT_EQ(NqUintvarEncode(c.value, nullptr), int32_t(c.bytes.size()));
        EXPECT_EQ(0, memcmp(buf, c.bytes.data(), c.bytes.size()));
        uint32_t v = 1234;
        const uint8_t* end = c.bytes.data() + c.bytes.size();
        EXPECT_EQ(NqUintvarDecode(c.bytes.data(), end, &v), end);
        EXPECT_EQ(v, c.value);
        // Cut one byte short: refused, nothing read past the bound.
        std::vector<uint8_t> cut(c.bytes.begin(), c.bytes.end() - 1);
        v = 1234;
        EXPECT_EQ(NqUintvarDecode(cut.data(), cut.data() + cut.size(), &v), nullptr);
        EXPECT_EQ(v, 1234u);
    }
    const uint8_t six[] = {0x81, 0x80, 0x80, 0x80, 0x80, 0x00};
    EXPECT_EQ(NqUintvarDecode(six, six + sizeof six, nullptr), nullptr);
    const uint8_t wide[] = {0x90, 0x80, 0x80, 0x80, 0x00}; // 2^32: does not fit
    EXPECT_EQ(NqUintvarDecode(wide, wide + sizeof wide, nullptr), nullptr);
    const uint8_t two[] = {0x81, 0x00, 0x55};
    EXPECT_EQ(NqUintvarDecode(two, two + 3, nullptr), two + 2);
}

TEST(ByteSwap, InPlaceAndEmpty) {
    uint8_t w[4] = {1, 2, 3, 4};
    EXPECT_EQ(NqSwapBytes32(w, 1), w);
    EXPECT_EQ(w[0], 4);
    EXPECT_EQ(w[1], 3);
    EXPECT_EQ(w[2], 2);
    EXPECT_EQ(w[3], 1);
    uint8_t h[4] = {1, 2, 3, 4};
    NqSwapBytes16(h, 2);
    EXPECT_EQ(h[0], 2);
    EXPECT_EQ(h[3], 3);
    uint32_t before = DevAssertCount();
    EXPECT_EQ(NqSwapBytes16(nullptr, 0), nullptr);
    EXPECT_EQ(NqSwapBytes32(nullptr, 0), nullptr);
    EXPECT_EQ(DevAssertCount(), before);
    NqSwapBytes32(w, -1);
    EXPECT_EQ(DevAssertCount(), before + 1);
}

std::vector<uint8_t> inflate_plain() {
    std::vector<uint8_t> p;
    for (int i = 0; i < 40; i++)
        p.insert(p.end(), kInflatePlainHead, kInflatePlainHead + strlen(kInflatePlainHead));
    for (int i = 0; i < 256; i++)
        p.push_back(uint8_t(i));
    return p;
}

TEST_F(CoreTest, InflateOfAStreamMadeWithAn8KWindow) {
    std::vector<uint8_t> plain = inflate_plain();
    ASSERT_EQ(plain.size(), kInflatePlainSize);
    std::vector<uint8_t> out(kInflatePlainSize + 10);
    uint32_t size = uint32_t(out.size());
    EXPECT_EQ(NqInflate(out.data(), &size, kInflateStream, sizeof kInflateStream), 0);
    EXPECT_EQ(size, kInflatePlainSize);
    EXPECT_EQ(0, memcmp(out.data(), plain.data(), plain.size()));
    // Too small a destination, a cut stream, a corrupt header, a corrupt body.
    size = kInflatePlainSize - 1;
    EXPECT_EQ(NqInflate(out.data(), &size, kInflateStream, sizeof kInflateStream), -5);
    size = uint32_t(out.size());
    EXPECT_EQ(NqInflate(out.data(), &size, kInflateStream, sizeof kInflateStream - 6), -5);
    std::vector<uint8_t> bad(kInflateStream, kInflateStream + sizeof kInflateStream);
    bad[0] ^= 0x01;
    size = uint32_t(out.size());
    EXPECT_EQ(NqInflate(out.data(), &size, bad.data(), uint32_t(bad.size())), -3);
    bad[0] ^= 0x01;
    bad[bad.size() - 1] ^= 0xFF; // the Adler-32 check
    size = uint32_t(out.size());
    EXPECT_EQ(NqInflate(out.data(), &size, bad.data(), uint32_t(bad.size())), -3);
    // All temporary memory went back.
    void* s = NqTempAlloc(8, 3);
    EXPECT_FALSE(nqheap::NqHeap::Contains(s));
    NqTempFree(s);
}

} // namespace
