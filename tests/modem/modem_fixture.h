// The modem link's tests: a booted kernel with timers, a formatted GSM volume holding the
// build's dummy firmware, the device manager, and the modem model's state through the control
// socket.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/crash/panic.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/3.2/gsm-omap/gsm_port.h"
#include "ruda/omap/idle/idle.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "sim/control.h"
#include "tests/ffs/ffs_fixture.h"
#include "tests/threads/kernel_fixture.h"

namespace modem_test {

using sim::testing::fail;

inline std::string modem_file(const char* name) {
    FILE* f = fopen((std::string(MODEM_FILES) + "/" + name).c_str(), "rb");
    if (!f) return {};
    std::string s;
    char b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        s.append(b, n);
    fclose(f);
    return s;
}

// A number of the model's "modem state" reply.
inline long model(const char* key) {
    std::string r = sim::control_command("modem state");
    std::string k = std::string(" ") + key + "=";
    size_t at = r.find(k);
    if (at == std::string::npos) fail("no %s in '%s'", key, r.c_str());
    return strtol(r.c_str() + at + k.size(), nullptr, 0);
}

inline void control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) != 0) fail("'%s': %s", line.c_str(), r.c_str());
}

// Boots with the firmware (and other files: path, content) on the GSM volume.
inline void boot(const std::string& image, const std::string& firmware,
                 std::initializer_list<std::pair<const char*, std::string>> files = {}) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    netbufs();
    ffstest::attach(image);
    ffstest::format_volume(0);
    KCHECK(ffs_mkdir(0, "/gsm") == 0);
    if (!firmware.empty())
        KCHECK(write_to_ffs(0, "/gsm/gsm.raw", firmware.data(), u32(firmware.size())) == 0);
    for (auto& [path, data] : files)
        KCHECK(write_to_ffs(0, path, data.data(), u32(data.size())) == 0);
    devicemgr_init();
}

// Boots again over the flash image an earlier run left: nothing is formatted or written.
inline void reboot(const std::string& image) {
    kt::boot(true);
    cache_ops_init();
    panic_swi_register();
    rtc_access_init();
    netbufs();
    ffstest::attach(image);
    KCHECK(ffs_mount_volume(0, 0) == 0);
    devicemgr_init();
}

// Waits (up to 5 s of kernel time) until the model has had its image answered.
inline void wait_restored() {
    for (int i = 0; i < 500 && model("restored") != 1; i++)
        sleep_ticks(65000);
    KCHECK(model("restored") == 1);
}

// Waits until the three GSM serial ports exist.
inline void wait_ports() {
    for (int i = 0; i < 500 && !gsmport_at(2); i++)
        sleep_ticks(65000);
    KCHECK(gsmport_at(2) != nullptr);
}

// Reads exactly n bytes from channel c.
inline std::string read_n(u32 c, u32 n) {
    std::string s(n, '\0');
    s32 r = gsm_chan_read_atleast(c, s.data(), n, n);
    if (r != s32(n)) fail("channel %u: %d of %u bytes", c, int(r), n);
    return s;
}

// Reads from channel c until the text ends with want.
inline std::string read_until(u32 c, const std::string& want) {
    std::string got;
    while (got.size() < 4096 &&
           (got.size() < want.size() || got.compare(got.size() - want.size(), want.size(), want))) {
        char b[256];
        s32 r = gsm_chan_read(c, b, sizeof b);
        if (r <= 0) fail("channel %u: read %d after '%s'", c, int(r), got.c_str());
        got.append(b, u32(r));
    }
    return got;
}

} // namespace modem_test
