// The stack's floor: the 32-buffer pool, the bounded packet queue with its one reader, the
// interface table and netif_output, the traffic indication and the address conversions.
#include <gtest/gtest.h>

#include "ruda/port/print/print.h"
#include "tests/ip/ip_fixture.h"

using namespace iptest;
using sim::testing::run_kernel;

namespace {

volatile u32 g_waited_ticks;
Netbuf* volatile g_got;
PacketQueue g_queue;
KernelThread* g_reader;

u32 alloc_waiter(u32) {
    u64 start = ticks_now();
    Netbuf* b = netbuf_alloc_wait();
    g_waited_ticks = u32(ticks_now() - start);
    g_got = b;
    return 0;
}

u32 queue_reader(u32) {
    g_got = pktq_get(&g_queue, 1);
    return 0;
}

} // namespace

// 32 buffers and no more; a waiting allocation gets the first one freed within its 5 ms retry;
// a copy keeps the data's place and every header field; a freed buffer carries 0xDEADBEEF.
TEST(Netbuf, PoolOf32WithWaitingAllocationAndCopies) {
    auto r = run_kernel([] {
        boot();
        KCHECK(netbuf_free_count() == 32);
        Netbuf* all[32];
        for (Netbuf*& b : all) {
            b = netbuf_alloc();
            KCHECK(b && b->link == 0 && b->length == 0 && b->counted == 0);
            KCHECK(b->data == ptr_word(b->payload) + NETBUF_HEADROOM);
        }
        KCHECK(netbuf_alloc() == nullptr && netbuf_dup(all[0]) == nullptr);
        KCHECK(netbuf_free_count() == 0);

        g_got = nullptr;
        kt::spawn(alloc_waiter, 0, 12);
        settle(20);
        KCHECK(g_got == nullptr);
        u64 freed_at = ticks_now();
        netbuf_free(all[5]);
        KCHECK(all[5]->length == s32(0xDEADBEEF));
        for (int i = 0; i < 20 && !g_got; i++)
            settle(1);
        KCHECK(g_got == all[5] && g_got->data == ptr_word(g_got->payload)); // no room in front
        KCHECK(ticks_now() - freed_at <= 5 * TICKS_PER_MS + TICKS_PER_MS);

        Netbuf* src = all[0];
        src->data += 30;
        src->length = 77;
        src->counted = 1;
        src->interface = 0x1234;
        src->link = 0x5678;
        memcpy(netbuf_data(src), "packet bytes", 12);
        netbuf_free(all[1]);
        Netbuf* c = netbuf_dup(src);
        KCHECK(c && c != src && c->data == ptr_word(c->payload) + NETBUF_HEADROOM + 30);
        KCHECK(c->length == 77 && c->counted == 1 && c->interface == 0x1234 && c->link == 0x5678);
        KCHECK(!memcmp(netbuf_data(c), "packet bytes", 12));
        netbuf_free(c);
        netbuf_free(g_got);
        for (int i = 0; i < 32; i++)
            if (i != 1 && i != 5) netbuf_free(all[i]);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// A ring of 20 slots holds 19; the 20th put is refused and the caller keeps the buffer. A get
// without waiting on an empty ring returns 0; a waiting reader gets what another thread puts,
// and an interrupted one gets "operation interrupted". A counted buffer of a counting interface
// raises its queued-buffer count.
TEST(PacketQueue, BoundedRingWithOneWaitingReader) {
    auto r = run_kernel([] {
        boot();
        pktq_init(&g_queue, 20);
        g_queue.semaphore = ptr_word(sem_create());
        KCHECK(pktq_get(&g_queue, 0) == nullptr && g_queue.nonempty == 0);
        Netbuf* b[20];
        for (int i = 0; i < 20; i++)
            b[i] = netbuf_alloc();
        for (int i = 0; i < 19; i++)
            KCHECK(pktq_put(&g_queue, b[i]) == 1 && g_queue.nonempty == 1);
        KCHECK(pktq_put(&g_queue, b[19]) == 0);
        for (int i = 0; i < 19; i++)
            KCHECK(pktq_get(&g_queue, 0) == b[i]);
        KCHECK(g_queue.nonempty == 0 && pktq_get(&g_queue, 0) == nullptr);

        g_got = nullptr;
        g_reader = kt::spawn(queue_reader, 0, 12);
        settle(5);
        KCHECK(g_got == nullptr);
        NetworkIf* ifc = add_if("count0", 16, 0);
        b[19]->interface = ptr_word(ifc);
        b[19]->counted = 1;
        KCHECK(pktq_put(&g_queue, b[19]) == 1);
        settle(1);
        KCHECK(g_got == b[19] && ifc->queued == 1);

        g_got = nullptr;
        g_reader = kt::spawn(queue_reader, 0, 12);
        settle(5);
        thr_interrupt(g_reader);
        settle(1);
        KCHECK(g_got == word_ptr<Netbuf>(NET_E_INTERRUPTED));

        // A queue whose slots could not be allocated refuses every put.
        PacketQueue none{};
        KCHECK(pktq_put(&none, b[0]) == 0);
        pktq_put(&g_queue, b[0]);
        pktq_flush(&g_queue);
        KCHECK(g_queue.capacity == 0 && g_queue.slots == 0 && pktq_put(&g_queue, b[1]) == 0);
        for (int i = 1; i < 20; i++)
            netbuf_free(b[i]);
        KCHECK(netbuf_free_count() == 32);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// netif_output: a packet queued and counted; a full queue and a removed interface free the
// buffer and return 0 with the queued-buffer count as it was; an Ethernet interface goes to the
// Ethernet output (refused until ARP exists). Look-ups by address, name, link keys and kind.
TEST(NetworkIf, TableLookupsAndOutput) {
    auto r = run_kernel([] {
        boot();
        NetworkIf* p = add_if("pktio0", 16, 0x0A000002);
        NetworkIf* e = add_if("usbc_ether", 1, 0xC0A8FE01);
        (&e->link_word)[1] = 0x11;
        (&e->link_word)[2] = 0x22;
        KCHECK(p->magic == NETIF_MAGIC && p->config_flags == 3 && p->output.capacity == 32);
        KCHECK(netif_find_by_addr(0xC0A8FE01) == e && netif_has_address(0x0A000002) == 1);
        KCHECK(netif_has_address(0x0A000003) == 0 && netif_find_by_name("pktio0") == p);
        KCHECK(netif_find_by_name("pktio") == nullptr && netif_first_ether() == e);
        KCHECK(netif_find_by_link(0x11, 0x22) == e && netif_find_by_link(0x11, 0x23) == nullptr);
        KCHECK(ip_local_address() == 0x0A000002);
        auto ctl = word_fn<u32(NetworkIf*, u32, u32)>(p->control_op);
        KCHECK(ctl(p, 5, 0) == 1 && p->config_flags == 3);
        KCHECK(ctl(p, 3, 0x0A000009) == 1 && p->address == 0x0A000009 && p->config_flags == 0);

        Netbuf* b = netbuf_alloc();
        b->interface = ptr_word(p);
        b->counted = 1;
        KCHECK(netif_output(b, 100) == 100 && p->packets_out == 1 && p->bytes_out == 100);
        KCHECK(p->queued == 1 && b->length == 100);
        for (int i = 1; i < 31; i++) {
            Netbuf* f = netbuf_alloc();
            f->interface = ptr_word(p);
            KCHECK(netif_output(f, 20) == 20);
        }
        Netbuf* over = netbuf_alloc();
        over->interface = ptr_word(p);
        over->counted = 1;
        u32 before = netbuf_free_count();
        KCHECK(netif_output(over, 20) == 0 && p->queued == 1 && p->packets_out == 31);
        KCHECK(netbuf_free_count() == before + 1);

        Netbuf* eb = netbuf_alloc();
        eb->interface = ptr_word(e);
        KCHECK(netif_output(eb, 60) == 0 && e->packets_out == 0);

        netif_remove(p);
        KCHECK(p->magic == 0 && netif_find_by_name("pktio0") == nullptr);
        KCHECK(netbuf_free_count() == 32); // the flush freed the 31 queued
        Netbuf* late = netbuf_alloc();
        late->interface = ptr_word(p);
        late->counted = 1;
        s32 queued = p->queued;
        KCHECK(netif_output(late, 40) == 0 && p->queued == queued && netbuf_free_count() == 32);
        Netbuf* nowhere = netbuf_alloc();
        KCHECK(netif_output(nowhere, 40) == 0 && netbuf_free_count() == 32);

        // 20 slots: the 21st interface is set up but never found.
        netif_remove(e);
        NetworkIf* many[21];
        char names[21][16];
        for (int i = 0; i < 21; i++) {
            snprintf(names[i], sizeof names[i], "if%d", i);
            many[i] = add_if(names[i], 16, 0x0B000000u + u32(i));
        }
        KCHECK(many[20]->magic == NETIF_MAGIC && netif_find_by_name("if20") == nullptr);
        KCHECK(netif_find_by_name("if19") == many[19] && netif_find_by_addr(0x0B000014) == nullptr);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// One indication 1 for a burst on a kind-16 interface, 0 about 250 ms after its last packet,
// nothing for an Ethernet interface; received packets count as traffic too.
TEST(NetworkIf, TrafficIndication) {
    auto r = run_kernel([] {
        boot();
        ProtoStandinLog* log = proto_standin_log();
        NetworkIf* p = add_if("pktio0", 16, 0x0A000002);
        NetworkIf* e = add_if("usbc_ether", 1, 0xC0A8FE01);
        u64 last = 0;
        for (int i = 0; i < 5; i++) {
            Netbuf* b = netbuf_alloc();
            b->interface = ptr_word(p);
            KCHECK(netif_output(b, 20) == 20);
            last = ticks_now();
            settle(50);
            KCHECK(log->traffic_posts == 1 && log->traffic_last == 1);
            sent(p, 0);
        }
        while (log->traffic_posts < 2 && ticks_now() - last < 400 * TICKS_PER_MS)
            settle(1);
        u64 quiet = ticks_now() - last;
        KCHECK(log->traffic_posts == 2 && log->traffic_last == 0);
        if (quiet < 250 * TICKS_PER_MS || quiet > 260 * TICKS_PER_MS)
            fail("indication 0 after %llu ticks", (unsigned long long)quiet);

        Netbuf* b = netbuf_alloc();
        b->interface = ptr_word(e);
        netif_output(b, 20);
        inject(e, udp_packet(0xC0A8FE02, 0xC0A8FE01, 1, 9, {1}));
        settle(300);
        KCHECK(log->traffic_posts == 2);
        inject(p, udp_packet(0x0A000001, 0x0A000002, 1, 9, {1}));
        KCHECK(log->traffic_posts == 3 && log->traffic_last == 1);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}

// The address verbs, with the engine's width and precision applied to their text.
TEST(NetworkIf, AddressConversions) {
    auto r = run_kernel([] {
        boot();
        static const u8 hw[6] = {0x00, 0x1a, 0x2B, 0xc3, 0xff, 0x09};
        char t[96];
        ksnprintf(t, sizeof t, "%I|%M|%E|%E|%-10I|%4.3I", 0x7F000001u, 0xFFFFFF00u, hw,
                  static_cast<const u8*>(nullptr), 0x0A000001u, 0xC0A80001u);
        if (strcmp(t, "127.0.0.1|255.255.255.0|001a2bc3ff09|<nil>|10.0.0.1  | 192"))
            fail("'%s'", t);
        return 0;
    });
    ASSERT_EQ(r.exit_code, 0) << r.output << r.errors;
}
