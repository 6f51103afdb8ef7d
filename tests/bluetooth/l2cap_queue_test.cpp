// A channel record's L2CAP receive queue in the kernel: what is queued is read back byte for
// byte; data beyond 2048 bytes is dropped until a reader takes some; taking the first chain
// loses its rest, taking across chains keeps it; records free what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bluetooth/btreq.h"
#include "kits/btstack/btstack.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

StackBuf* chain_of(const std::string& a, const std::string& b = "") {
    StackBuf* head = bt_buf_from_bytes(reinterpret_cast<const u8*>(a.data()), u32(a.size()), 1);
    if (!b.empty())
        head->next =
            ptr_word(bt_buf_from_bytes(reinterpret_cast<const u8*>(b.data()), u32(b.size()), 1));
    return head;
}

std::string take(BtRequest* r, u32 n, bool all) {
    std::string out(n, '\0');
    u32 got = all ? l2cap_take_all(r, reinterpret_cast<u8*>(out.data()), n)
                  : l2cap_take(r, reinterpret_cast<u8*>(out.data()), n);
    out.resize(got);
    return out;
}

} // namespace

TEST(L2capQueue, LimitTakeAndTakeAll) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        BtRequest* r = btreq_create(0, BTREQ_L2CAP, 0x11);
        KCHECK(r);
        // A chain of two buffers, then 1000-byte packets up to the limit.
        l2cap_queue_data(r, chain_of("hello ", "world"));
        std::string k(1000, 'k'), j(1037, 'j'), x(100, 'x');
        l2cap_queue_data(r, chain_of(k));
        KCHECK(r->rx_bytes == 1011);
        l2cap_queue_data(r, chain_of(j)); // exactly 2048 now
        KCHECK(r->rx_bytes == 2048);
        l2cap_queue_data(r, chain_of(x)); // over the limit: dropped
        KCHECK(r->rx_bytes == 2048);
        l2cap_queue_data(r, chain_of("")); // empty: nothing
        KCHECK(r->rx_bytes == 2048);
        // The first chain, across its two buffers, cut at the asked length: its rest is lost.
        KCHECK(take(r, 8, false) == "hello wo");
        KCHECK(r->rx_bytes == 2037);
        // Across chains: 1000 k, then 5 of the j chain, which keeps its rest.
        KCHECK(take(r, 1005, true) == k + "jjjjj");
        KCHECK(r->rx_bytes == 1032);
        l2cap_queue_data(r, chain_of(x)); // room again
        KCHECK(take(r, 4000, true) == j.substr(0, 1032) + x);
        KCHECK(r->rx_bytes == 0 && take(r, 10, false).empty());
        // A flattened chain holds every byte in order; a pointing buffer points.
        StackBuf* c = chain_of("abc", "defg");
        StackBuf* flat = bt_buf_flatten(c);
        KCHECK(flat->length == 7 && !memcmp(sb_data(flat), "abcdefg", 7) && !flat->next);
        static const u8 mine[4] = {1, 2, 3, 4};
        StackBuf* view = bt_buf_from_bytes(mine, 4, 0);
        KCHECK(sb_data(view) == mine && view->length == 4);
        sb_free(c);
        sb_free(flat);
        sb_free(view);
        l2cap_queue_data(r, chain_of(k));
        btreq_remove(r); // frees the queued chain with the record
        KCHECK(btreq_count() == 0);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
