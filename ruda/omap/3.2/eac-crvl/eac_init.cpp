// Start-up of the EAC audio path and its "OMAP audio" device: the device's power hooks, the
// amplifier pin, the codec interface's first set-up, the playback and headset threads and the
// sound engine's set-up.
#include "kits/sound/snd.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/dev/devicemgr.h"

Device* eac_device;

namespace {

constexpr u32 kParentId = 100;
constexpr u32 kAmpPin = 0xFF64;
constexpr s32 kOpenLevel = 30, kIdleLevel = 20;
constexpr u16 kDefaults = 0x0843; // the interface's configuration word: I2S, 16-bit, master

// Open: level 30, the route applied when the interface comes up from 0.
u32 open_hook(u32) {
    bool from_off = eac_device->level == 0;
    deviceLevelChanged(eac_device, kOpenLevel);
    if (from_off) eac_apply_route(1);
    return 0;
}

u32 close_hook(u32) {
    deviceLevelChanged(eac_device, kIdleLevel);
    return 0;
}

u32 power_off_hook(u32) {
    return 0;
}

const DeviceDescriptor kDescriptor = {
    kAudioDeviceId,
    ptr_word("OMAP audio"),
    100,
    fn_word(open_hook),
    fn_word(close_hook),
    0,
    0,
    fn_word(power_off_hook),
    0,
    fn_word(omapAudioStateChange),
    0,
    0,
};

} // namespace

// Only power-down is requested by the power policy; another level is taken as it comes, and a
// level above 0 reached from 0 applies the route again (the interface was off).
u32 omapAudioStateChange(u32, s32 level) {
    if (!eac_device) return 0;
    s32 old = eac_device->level;
    if (level == 0) {
        eac_power_down();
    } else if (old == 0) {
        deviceLevelChanged(eac_device, level);
        eac_apply_route(1);
        return 0;
    }
    deviceLevelChanged(eac_device, level);
    return 0;
}

void eac_init() {
    pinmux_select(kAmpPin);
    gpio_set_output(EAC_AMP_GPIO);
    gpio_write(EAC_AMP_GPIO, 0);
    eac_capture_ended = sem_create();
    eac_reg_write(EAC_POWER, EAC_CLOCK_ON);
    eac_reg_set(EAC_POWER, EAC_POWER_ON);
    eac_reg_write(EAC_ROUTE, u16(2 | 2 << 4));
    eac_set_rate(44100);
    eac_reg_write(EAC_DEFAULTS, kDefaults);
    eac_reg_write(EAC_GAIN, 0x80);
    eac_reg_clear(EAC_POWER, EAC_POWER_ON);
    eac_playback_start();
    eac_device = deviceRegister(&kDescriptor, 0, 0, deviceLookup(kParentId));
    eac_headset_start();
    snd_setup(0, 6, 2, 7, 40, 6, 32);
}
