// The OBEX records and the Bluetooth registration over an RFCOMM layer of the test's own:
// identifiers that wrap, kinds refused, the channel security of each kind, an incoming link to a
// server whose registration failed or that does not exist, and a link lost while this side
// disconnects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bluetooth/obex/obex_bluetooth.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;

namespace {

ObexRfcommEvent g_pending;
std::vector<u32> g_security;
std::vector<u32> g_accepts;
bool g_fail_record;

// The RFCOMM layer answers on a thread of its own, as the stack thread would.
void deliver_later(const ObexRfcommEvent& e) {
    g_pending = e;
    KernelThread* t = thr_create(
        nullptr,
        [](u32) {
            obex_bt_event(&g_pending);
            return 0u;
        },
        0);
    thr_set_priority(t, 15);
}

const ObexRfcommOps kRfcomm = {
    [](u32 id, u32 security) -> u32 {
        g_security.push_back(security);
        ObexRfcommEvent e = {};
        e.kind = 1;
        e.channel = u16(id + 10);
        e.server_id = id;
        deliver_later(e);
        return 0;
    },
    [](u32 id, u16, u32, const u8*, u32) -> u32 {
        ObexRfcommEvent e = {};
        e.kind = 8;
        e.failed = g_fail_record;
        e.server_id = id;
        deliver_later(e);
        return 0;
    },
    [](u32, u16, u32, const u8*) -> u32 { return 0; },
    [](u16) -> u32 { return 0; },
    [](u16, const u8*, u32) -> u32 { return 1; },
    [](u16, u32 accept) -> u32 {
        g_accepts.push_back(accept);
        return 0;
    },
    nullptr,
};

} // namespace

TEST(ObexRecords, IdentifiersKindsAndBluetoothRegistration) {
    RunResult r = run_kernel([] {
        kt::boot(true);
        KCHECK(obex_start() == 0);
        // Kinds other than 2 to 4, and an unknown transport, make nothing.
        KCHECK(obex_server_create(0, 5, OBEX_TRANSPORT_USB, 1) == nullptr);
        KCHECK(obex_server_create(0, OBEX_KIND_FT, 8, 1) == nullptr);
        KCHECK(obex_server_count == 0);
        // No RFCOMM layer: no Bluetooth server.
        KCHECK(obex_ft_server_create(OBEX_TRANSPORT_BT, 1) == nullptr);
        obex_bt_set_rfcomm(&kRfcomm);
        ObexServer* ft = obex_ft_server_create(OBEX_TRANSPORT_BT, 1);
        KCHECK(ft && ft->channel == ft->id + 10 && ft->java_queue == 0);
        ObexServer* push = obex_push_server_create(OBEX_TRANSPORT_BT, 1);
        KCHECK(push && push->java_queue == -1);
        KCHECK(g_security == std::vector<u32>({7, 0}));
        // A refused service record removes the half-made server.
        g_fail_record = true;
        u32 count = obex_server_count;
        KCHECK(obex_sync_server_create(OBEX_TRANSPORT_BT, 1) == nullptr);
        KCHECK(obex_server_count == count && g_security.back() == 7);
        g_fail_record = false;
        // An incoming link to a server whose kind was reset is rejected.
        u32 kind = push->kind;
        lock_acquire(&obex_service_lock);
        push->kind = 0;
        lock_release(&obex_service_lock);
        static const u8 addr[6] = {1, 2, 3, 4, 5, 6};
        ObexRfcommEvent in = {};
        in.kind = 5;
        in.handle = 77;
        in.server_id = push->id;
        in.address = addr;
        obex_bt_event(&in);
        KCHECK(g_accepts == std::vector<u32>({0}) && push->first_client == 0);
        // So is one to a server that does not exist.
        in.server_id = 999;
        obex_bt_event(&in);
        KCHECK(g_accepts == std::vector<u32>({0, 0}));
        in.server_id = push->id;
        lock_acquire(&obex_service_lock);
        push->kind = kind;
        lock_release(&obex_service_lock);
        // The same link to the working server is accepted with a client and its connection.
        obex_bt_event(&in);
        KCHECK(g_accepts.back() == 1);
        ObexClient* c = word_ptr<ObexClient>(push->first_client);
        KCHECK(c && c->rfcomm == 77 && c->connection && c->state == OBEX_CLIENT_CONNECTED);
        KCHECK(!memcmp(c->remote, addr, 6));
        // Lost while this side disconnects: the waiting disconnect completes, no event.
        c->state = OBEX_CLIENT_UNLINKING;
        c->result = -1;
        ObexRfcommEvent lost = {};
        lost.kind = 6;
        lost.handle = 77;
        lost.server_id = push->id;
        obex_bt_event(&lost);
        KCHECK(push->first_client == ptr_word(c) && c->result == 0);
        // Lost otherwise: the client and its connection go.
        c->state = OBEX_CLIENT_CONNECTED;
        obex_bt_event(&lost);
        KCHECK(push->first_client == 0);
        // Identifiers run from 1 to 0x7FFE and start again.
        lock_acquire(&obex_service_lock);
        obex_records_reset();
        ObexServer* first = obex_server_new(OBEX_KIND_FT, OBEX_TRANSPORT_USB, 0);
        KCHECK(first->id == 1);
        u32 last = 0;
        for (u32 i = 2; i <= 0x7FFE; i++) {
            ObexServer* s = obex_server_new(OBEX_KIND_FT, OBEX_TRANSPORT_USB, 0);
            last = s->id;
            obex_server_remove(s);
        }
        KCHECK(last == 0x7FFE);
        ObexServer* again = obex_server_new(OBEX_KIND_FT, OBEX_TRANSPORT_USB, 0);
        KCHECK(again->id == 1);
        obex_records_reset();
        lock_release(&obex_service_lock);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}
