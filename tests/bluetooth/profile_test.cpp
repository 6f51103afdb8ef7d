// Profile records, the name cache and the audio gateway's indications.
#include <gtest/gtest.h>

#include <cstring>

#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "ruda/port/mem/heap.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

AgIndication ind(u8 kind, u8 b1 = 0, u8 b2 = 0, u8 b4 = 0, const void* addr = nullptr,
                 const char* text = nullptr) {
    AgIndication m{};
    m.kind = kind;
    m.b1 = b1;
    m.b2 = b2;
    m.b4 = b4;
    m.addr = ptr_word(addr);
    m.text = ptr_word(text);
    return m;
}

void send_hf(const AgIndication& m) {
    ag_handsfree_indication(reinterpret_cast<const u8*>(&m));
}

void send_hs(const AgIndication& m) {
    ag_headset_indication(reinterpret_cast<const u8*>(&m));
}

} // namespace

TEST(BtProfile, RecordsNodesAndIdentifiers) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        profile_reset();
        profile_lock();
        BtProfileRecord* link = profile_create(3, PROFILE_LINK, 77);
        KCHECK(link && link->id == 1 && link_state(link) == 1 && link->words[0] == ~0u);
        BtNode* first = word_ptr<BtNode>(link_nodes(link));
        KCHECK(first && first->id == 0 && !first->next); // its first node
        BtNode* n = profile_node_add(link, 5, 6);
        KCHECK(n->id == 1 && link_nodes(link) == ptr_word(n)); // newest first
        KCHECK(profile_node_find(link, 5, 6) == n && profile_node_find_first(link, 0) == first);
        KCHECK(profile_pair_add(n, 1, 2) && profile_pair_add(n, 3, 4));
        KCHECK(profile_pair_find(n, 1, 2) && !profile_pair_find(n, 2, 1));
        profile_node_remove(link, n);
        KCHECK(word_ptr<BtNode>(link_nodes(link)) == first);
        KCHECK(profile_find_arg(77, 3) == link && !profile_find_arg(77, 4));
        profile_unlock();
        KCHECK(bt_any_link_up());
        profile_lock();
        link_state(link) = 0;
        profile_unlock();
        KCHECK(!bt_any_link_up());
        profile_lock();
        // Identifiers run 1 to 0x7FFE and start again at 1.
        for (s32 i = 2; i < PROFILE_ID_LIMIT; i++) {
            BtProfileRecord* t = profile_create(0, PROFILE_KIND5, 0);
            KCHECK(t && t->id == i);
            profile_remove(t);
        }
        BtProfileRecord* again = profile_create(0, PROFILE_KIND5, 0);
        KCHECK(again->id == 1 && profile_count() == 2);
        KCHECK(profile_find_id(1) == again); // the newer one is nearer the head
        KCHECK(profile_find_kind(PROFILE_LINK) == link);
        profile_remove(again);
        profile_remove(link);
        KCHECK(profile_count() == 0 && !profile_first());
        profile_unlock();
        // The name cache.
        btname_lock();
        BtAddr a{0x123456, 7, 0, 0x89};
        KCHECK(btname_add(&a, 0x200404, 0, nullptr));
        BtNameEntry* e = btname_update(&a, ~0u, 0, "Phone");
        KCHECK(e && e->cod == 0x200404 && !strcmp(word_ptr<char>(e->name), "Phone"));
        BtAddr b = a;
        b.zero = 9;
        KCHECK(btname_find(&b) == e);
        btname_clear();
        KCHECK(!btname_find(&a));
        btname_unlock();
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(BtProfile, AudioGatewayIndications) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        profile_reset();
        bt_evq_reset();
        s32 q0 = bt_evq_create(); // queue 0 takes the headset's connections
        s32 q = bt_evq_create();
        profile_lock();
        BtProfileRecord* ag = profile_create(q, PROFILE_AG, 0);
        ag_bytes(ag)[1] = AG_IDLE;
        profile_unlock();
        // Headset 10 with a non-zero third byte: the failure, the state as it was.
        send_hs(ind(10, 4, 9));
        KCHECK(ag->result == 9 && ag_bytes(ag)[1] == AG_IDLE && ag_bytes(ag)[2] == 0xFF);
        send_hs(ind(10, 4, 0));
        KCHECK(ag->result == 0 && ag_bytes(ag)[1] == AG_CONNECTED && ag_bytes(ag)[2] == 4);
        BtAddr remote{0xABCDEF, 0x89, 0, 0x4567};
        send_hs(ind(3, 0, 0, 0, &remote));
        BtEvent e;
        KCHECK(bt_evq_get(q0, &e) == 1 && e.code == 0x40001 && e.a == u32(ag->id));
        KCHECK(e.d && bt_addr_equal(word_ptr<BtAddr>(e.d), &remote));
        efree(word_ptr<void>(e.d));
        KCHECK(ag_bytes(ag)[0] == AG_ROLE_HEADSET);
        // Hands-free 6 with 2 and a text: 0x50013 with a copy of the text; without a text none.
        char text[] = "+CLIP";
        send_hf(ind(6, 2, 0, 0, nullptr, text));
        send_hf(ind(6, 2));
        send_hf(ind(6, 3));
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 0x50013);
        KCHECK(e.d && e.d != ptr_word(text) && !strcmp(word_ptr<char>(e.d), "+CLIP"));
        efree(word_ptr<void>(e.d));
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 0x50012 && e.d == 0);
        // 9 completes a connection only while one is waited for.
        ag_bytes(ag)[1] = AG_CONNECTING;
        send_hf(ind(9, 0, 0, 0));
        KCHECK(ag_bytes(ag)[1] == AG_CONNECTED);
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 0x50002);
        send_hf(ind(14, 5));
        send_hf(ind(16, 6));
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 0x5000a && e.c == 5);
        KCHECK(bt_evq_get(q, &e) == 1 && e.code == 0x5000c && e.c == 6);
        // Without a running stack registration is refused and leaves no record.
        profile_lock();
        profile_remove(ag);
        profile_unlock();
        KCHECK(ag_headset_register(1) == 8 && ag_handsfree_register(1) == 8);
        KCHECK(!profile_find_kind(PROFILE_AG));
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
