// The OBEX servers over the IrDA driver's IrOBEX port: the independent IrDA primary of the IrDA
// tests carries the Python OBEX client through IAS and TinyTP to LSAP 7 (irda_obex_peer.py),
// and what it put is read back from the flash volume.
#include <gtest/gtest.h>

#include <string>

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

TEST(ObexIrda, PythonClientThroughTinyTp) {
    SirPeerProcess peer("obex", IRDA_OBEX_PEER, "3000");
    ASSERT_GT(peer.pid, 0);
    g_port_for_kernel = peer.port;
    ScratchImage img;
    static std::string image;
    image = img.path;
    RunResult r = run_kernel(
        [] {
            kt::boot(true);
            cache_ops_init();
            panic_swi_register();
            rtc_access_init();
            attach(image);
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
            KCHECK(irdrv_open(false) == 0);
            obex_irda_start(irdrv_open_obex());
            std::string reply =
                sim::control_command("irda air tcp:" + std::to_string(g_port_for_kernel));
            if (reply.rfind("ok", 0)) fail("%s", reply.c_str());
            // The peer puts, gets and disconnects; then the link ends.
            for (int i = 0; i < 6000 && ffs_filesize(1, "/service/ft/ir.bin") != 3000; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(ffs_filesize(1, "/service/ft/ir.bin") == 3000);
            std::string got = get(1, "/service/ft/ir.bin");
            for (u32 i = 0; i < 3000; i++)
                if (u8(got[i]) != u8(i * 7 + (i >> 9))) fail("byte %u differs", unsigned(i));
            for (int i = 0; i < 3000 && g_irlap.state != IRLAP_NDM; i++)
                sleep_ticks(ticks_from_ms(10));
            KCHECK(g_irlap.state == IRLAP_NDM);
            KCHECK(obex_irda.send_failures == 0);
            obex_irda_stop(nullptr);
            irdrv_close();
            return 0;
        },
        peer_options());
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_EQ(peer.finish(), 0);
}
