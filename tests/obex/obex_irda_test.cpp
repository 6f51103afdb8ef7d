// OBEX over the IrDA driver's IrOBEX port. The servers: the independent IrDA primary of the
// IrDA tests carries the Python OBEX client through IAS and TinyTP to LSAP 7
// (irda_obex_peer.py), and what it put is read back from the flash volume. The outgoing Object
// Push: the handset connects out as the primary to a Python secondary that serves Object Push.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_push_client.h"
#include "bluetooth/obex/obex_serial.h"
#include "ruda/arm/crash/panic.h"
#include "ruda/irda/lap.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/time/ticks_convert.h"
#include "sim/control.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/irda/sir_peer_process.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace ffstest;

namespace {
std::string g_image;
const std::string& image_path() {
    return g_image;
}

void boot_with_irda_servers() {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    attach(image_path());
    format_volume(0);
    format_volume(1);
    osEventInit();
    devicemgr_init();
    irda_init();
    KCHECK(obex_start() == 0);
    obex_flash_roots_prepare();
    KCHECK(obex_push_server_create(OBEX_TRANSPORT_IRDA, 0));
    KCHECK(obex_ft_server_create(OBEX_TRANSPORT_IRDA, 0));
    KCHECK(obex_sync_server_create(OBEX_TRANSPORT_IRDA, 0));
}

// Puts the handset's IrDA port on the air towards the peer process.
void join_peer_air() {
    std::string reply = sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
    if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
}

// Waits up to tries * 10 ms for the link to end.
void wait_for_link_down(int tries) {
    for (int i = 0; i < tries && g_irlap.state != IRLAP_NDM; i++)
        sleep_ticks(ticks_from_ms(10));
    KCHECK(g_irlap.state == IRLAP_NDM);
}

// Runs body in a kernel booted with the IrDA servers on a fresh flash image, the IrDA OBEX peer
// in the given mode on the air's other end; the kernel's result and the peer's must be 0.
void run_against_peer(const char* mode, const std::function<int()>& body) {
    SirPeerProcess peer(mode, IRDA_OBEX_PEER, "3000");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    ScratchImage img;
    g_image = img.path;
    RunResult r = run_kernel(
        [&] {
            boot_with_irda_servers();
            return body();
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}
} // namespace

TEST(ObexIrda, PythonClientThroughTinyTp) {
    run_against_peer("obex", [] {
        KCHECK(irdrv_open(false) == 0);
        obex_irda_start(irdrv_open_obex());
        join_peer_air();
        // The peer puts, gets and disconnects; then the link ends.
        for (int i = 0; i < 6000 && ffs_filesize(1, "/service/ft/ir.bin") != 3000; i++)
            sleep_ticks(ticks_from_ms(10));
        KCHECK(ffs_filesize(1, "/service/ft/ir.bin") == 3000);
        std::string got = get(1, "/service/ft/ir.bin");
        for (u32 i = 0; i < 3000; i++)
            if (u8(got[i]) != u8(i * 7 + (i >> 9))) fail("byte %u differs", unsigned(i));
        wait_for_link_down(3000);
        KCHECK(obex_irda.send_failures == 0);
        obex_irda_stop(nullptr);
        irdrv_close();
        return 0;
    });
}

// The handset beams a file: the link, IAS, TinyTP and the OBEX Connect come up in
// obex_client_connect, the Put goes in 1 KB packets with its progress and end events, the peer
// checks every byte it took, and the disconnect ends the session and the link.
TEST(ObexIrda, PushToAPythonObjectPushServer) {
    run_against_peer("push-server", [] {
        std::string data(3000, '\0');
        for (u32 i = 0; i < data.size(); i++)
            data[i] = char(i * 7 + (i >> 9));
        KCHECK(!is_error(put(1, "/service/op/beam.bin", data)));
        s32 q = obex_evq_create();
        KCHECK(q >= 0);
        KCHECK(irdrv_open(true) == 0);
        join_peer_air();
        obex_irda_start(irdrv_open_obex());
        s32 cookie = obex_client_connect(q, OBEX_KIND_PUSH, OBEX_TRANSPORT_IRDA, nullptr);
        KCHECK(cookie > 0);
        lock_acquire(&obex_service_lock);
        ObexClient* c = obex_client_by_cookie(u32(cookie), nullptr);
        KCHECK(c && c->state == OBEX_CLIENT_CONNECTED && c->service != 0);
        KCHECK(obex_irda.session == c->service);
        c->op_queue = q;
        c->endpoint = 0x4321;
        lock_release(&obex_service_lock);
        KCHECK(obex_push_put(u32(cookie), "/service/op/beam.bin", "beam.bin",
                             "application/octet-stream") == 0);
        u32 progress = 0, last = 0;
        for (;;) {
            BtEvent e;
            KCHECK(obex_evq_get(q, &e) == 1);
            KCHECK(e.a == u32(cookie) && e.b == 0x4321);
            if (e.code == 0x20009) {
                KCHECK(e.c > last && e.c <= data.size() && e.d == data.size());
                last = e.c;
                progress++;
                continue;
            }
            if (e.code != 0x20006 || e.c != 1) fail("event 0x%x c=%u", e.code, e.c);
            break;
        }
        KCHECK(progress >= 3 && last == data.size());
        KCHECK(obex_irda.send_failures == 0);
        KCHECK(obex_client_disconnect(u32(cookie), 0) == 0);
        lock_acquire(&obex_service_lock);
        KCHECK(obex_client_by_cookie(u32(cookie), nullptr) == nullptr);
        lock_release(&obex_service_lock);
        KCHECK(obex_irda.session == 0);
        wait_for_link_down(300);
        obex_irda_stop(nullptr);
        irdrv_close();
        return 0;
    });
}

// The peer disconnects TinyTP at the first packet of the Put: the Put ends failed, Java hears
// that the client is gone, the client stays without its session until Java disconnects it,
// and the disconnect then takes the link down.
TEST(ObexIrda, PushEndsWhenThePeerDropsTheConnection) {
    run_against_peer("push-drop", [] {
        KCHECK(!is_error(put(1, "/service/op/beam.bin", std::string(3000, 'b'))));
        s32 q = obex_evq_create();
        KCHECK(irdrv_open(true) == 0);
        join_peer_air();
        obex_irda_start(irdrv_open_obex());
        s32 cookie = obex_client_connect(q, OBEX_KIND_PUSH, OBEX_TRANSPORT_IRDA, nullptr);
        KCHECK(cookie > 0);
        lock_acquire(&obex_service_lock);
        ObexClient* c = obex_client_by_cookie(u32(cookie), nullptr);
        c->op_queue = q;
        c->endpoint = 0x4321;
        lock_release(&obex_service_lock);
        KCHECK(obex_push_put(u32(cookie), "/service/op/beam.bin", "beam.bin", "text/plain") == 0);
        bool put_failed = false, gone = false;
        while (!put_failed || !gone) {
            BtEvent e;
            KCHECK(obex_evq_get(q, &e) == 1 && e.a == u32(cookie));
            if (e.code == 0x20006) {
                KCHECK(e.c == 2 && e.b == 0x4321);
                put_failed = true;
            } else if (e.code == 0x20002) {
                gone = true;
            } else if (e.code != 0x20009) {
                fail("event 0x%x", e.code);
            }
        }
        KCHECK(obex_irda.session == 0);
        lock_acquire(&obex_service_lock);
        c = obex_client_by_cookie(u32(cookie), nullptr);
        KCHECK(c && c->service == 0 && c->state == OBEX_CLIENT_CREATED);
        lock_release(&obex_service_lock);
        KCHECK(obex_push_put(u32(cookie), "/service/op/beam.bin", "again.bin", nullptr) ==
               OBEX_FAILED);
        KCHECK(obex_client_disconnect(u32(cookie), 0) == 0);
        lock_acquire(&obex_service_lock);
        KCHECK(obex_client_by_cookie(u32(cookie), nullptr) == nullptr);
        lock_release(&obex_service_lock);
        wait_for_link_down(300);
        obex_irda_stop(nullptr);
        irdrv_close();
        return 0;
    });
}
