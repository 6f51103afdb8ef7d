// The audio state and its route: the route table, the modem's profile and volume, the codec
// interface's registers and the amplifier; power-down.
#include <cstring>

#include "ruda/arm/regs.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/eac-crvl/eac_internal.h"
#include "ruda/omap/3.2/gsm-omap/gsm.h"
#include "ruda/omap/gpio/gpio.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/timer.h"

EacState eac_state = {0, 2, 2, 80, 0, 1, 0, -1, 0, 0};
u32 eac_last_rate = 44100;

namespace {

// ABB values for the volume bounds 10, 20, ..., 100.
const u8 kTableA[10] = {55, 67, 69, 71, 3, 5, 99, 104, 39, 43};
const u8 kTableB[10] = {71, 3, 5, 7, 100, 102, 35, 38, 41, 44};
const u8 kTableC[10] = {55, 67, 69, 71, 3, 6, 99, 102, 35, 38};

struct OutputRow {
    u32 profile;
    const u8* table;
    bool amplifier, extra_gain;
};
const OutputRow kOutputs[6] = {
    {1, kTableA, false, false}, // handset
    {2, kTableB, false, false}, // headset
    {0, kTableC, true, false},  // default (loudspeaker)
    {3, nullptr, false, false}, // bheadset
    {2, kTableB, true, true},   // headset with the amplifier and its extra gain
    {3, nullptr, true, false},  // bheadset with the amplifier
};

// One route change at a time: the Java side, the playback thread and the device manager's
// thread all apply it.
LockWord route_lock;

constexpr u32 kVolumeVoiceModes = 0x70;
constexpr u32 kAbbPageVolume = 1, kAbbVolume = 6;
constexpr u32 kAbbPageAmp = 2, kAbbAmp = 15, kAbbAmp8 = 8, kAbbVoiceband = 11;
constexpr u16 kAmpOn = 0x6, kAmpGain = 0x100, kVoicebandBit = 0x8;

void modem_command(u32 code, u8 octet4, u32 word2 = 0) {
    u32 m[4] = {};
    reinterpret_cast<u8*>(m)[4] = octet4;
    m[2] = word2;
    gsm_mbox_command(code, m);
}

void amplifier(bool on, bool extra_gain) {
    u16 r15 = 0, r8 = 0, r11 = 0;
    gsm_abb_read(kAbbPageAmp, kAbbAmp, &r15);
    gsm_abb_read(kAbbPageAmp, kAbbAmp8, &r8);
    gsm_abb_read(kAbbPageAmp, kAbbVoiceband, &r11);
    if (on) {
        r15 = u16(r15 | kAmpOn | (extra_gain ? kAmpGain : 0));
        gsm_mbox_command64(kAbbPageAmp, kAbbAmp, r15);
        u16 m[8] = {};
        m[2] = u16(r11 | kVoicebandBit);
        gsm_mbox_command(GC_AUDIO_VOICEBANDCTL_REQ, m);
    } else {
        r15 = u16(r15 & ~(kAmpOn | kAmpGain));
        gsm_mbox_command64(kAbbPageAmp, kAbbAmp, r15);
    }
    gpio_write(EAC_AMP_GPIO, on ? 1 : 0);
}

// Sends the profile when it differs from the one the modem confirmed last.
void load_profile(u32 profile) {
    if (s32(profile) == eac_state.current_profile) return;
    u32 m[4] = {};
    reinterpret_cast<u8*>(m)[4] = u8(profile);
    if (gsm_mbox_command(GC_AUDIO_PROFILE_LOAD_REQ, m) != 0) return;
    if (reinterpret_cast<u8*>(m)[4] != 1) return;
    eac_state.current_profile = s32(profile);
    osEventPost("AudioEvent", "profileChanged", int(profile));
}

} // namespace

// The register window: the physical block until the memory unit is on, then one uncached
// mapping made at the first access.
u32 eac_base() {
    static u32 mapped;
    if (!vm_paging_on) return EAC_PHYS;
    if (!mapped) {
        u32 va = vmem_map_physical_in(EAC_PHYS, EAC_SIZE, vm_kernel_space(), 3);
        if (is_error(va)) return EAC_PHYS;
        mapped = va;
    }
    return mapped;
}

u16 eac_reg(u32 off) {
    return reg_read16(eac_base() + off);
}
void eac_reg_write(u32 off, u16 v) {
    reg_write16(eac_base() + off, v);
}
void eac_reg_set(u32 off, u16 bits) {
    eac_reg_write(off, u16(eac_reg(off) | bits));
}
void eac_reg_clear(u32 off, u16 bits) {
    eac_reg_write(off, u16(eac_reg(off) & ~bits));
}

void eac_set_rate(u32 rate) {
    eac_reg_write(EAC_RATE, u16((eac_reg(EAC_RATE) & ~7u) | eac_rate_code(rate)));
    eac_last_rate = rate;
}

EacRoute eac_route(u32 mode, u32 output, u32 voice_rate) {
    if (output > 5) output = 2;
    mode &= 3;
    const OutputRow& o = kOutputs[output];
    EacRoute r{};
    r.codec_on = mode != 0 || output == 3 || output == 5;
    switch (mode) {
    case 0:
        r.rate = output == 3 ? 8000 : 44100;
        break;
    case 1:
        r.rate = 44100;
        break;
    case 2:
        r.rate = voice_rate ? 8000 : 44100;
        break;
    default:
        r.rate = 8000;
    }
    r.designation = mode == 0 ? 0 : mode == 3 ? 2 : 1;
    r.profile = mode <= 1 ? o.profile : 0;
    r.volume_table = mode <= 1 ? o.table : nullptr;
    r.amplifier = o.amplifier;
    r.extra_gain = o.extra_gain;
    r.voice_path = output == 5;
    return r;
}

u32 eac_volume_value(const u8* table, u32 volume) {
    for (u32 i = 0; i < 10; i++)
        if ((i + 1) * 10 >= volume) return table[i];
    return table[9];
}

void eac_set_state(u32 mode, u32 output, u32 option, u32 volume) {
    lock_acquire(&eac_state.lock);
    eac_state.output = output;
    eac_state.option = option & 0xFF;
    eac_state.volume = volume;
    eac_state.mode = mode;
    eac_state.dirty = 1;
    // Without the driver's device (a kernel that did not start the audio path) only the state
    // is kept.
    bool open = false, close = false;
    if (!eac_device) {
    } else if (mode == 2) {
        close = eac_state.device_opened;
        eac_state.device_opened = 0;
    } else {
        open = !eac_state.device_opened;
        eac_state.device_opened = 1;
    }
    lock_release(&eac_state.lock);
    if (close) audioDeviceClose();
    if (open) audioDeviceOpen();
    if (eac_device && eac_device->level >= 1) eac_apply_route(0);
}

// The Java side's and the factory tests' request: the mode is the path state, the output its
// setting, the option its flag and the volume its value. The audio power follows the state: the
// device is held open for every state but 2, whose release lets the power policy switch it off.
void eac_setAudioState(u32 state, u32 setting, u32 flag, u32 value) {
    eac_set_state(state, setting, flag, value);
}

EacAudioState eac_audioState() {
    lock_acquire(&eac_state.lock);
    EacAudioState s{eac_state.mode, eac_state.output, eac_state.option, eac_state.volume};
    lock_release(&eac_state.lock);
    return s;
}

void eac_apply_route(u32 force) {
    lock_acquire(&route_lock);
    lock_acquire(&eac_state.lock);
    if (!eac_state.dirty && !force) {
        lock_release(&eac_state.lock);
        lock_release(&route_lock);
        return;
    }
    u32 mode = eac_state.mode & 3, output = eac_state.output, option = eac_state.option;
    u32 volume = eac_state.volume;
    EacRoute r = eac_route(mode, output, eac_state.voice_rate);
    lock_release(&eac_state.lock);

    // Capture under another designation ends first.
    if (r.designation != 0 && eac_capture_running &&
        eac_state.capture_designation != r.designation) {
        eac_state.capture_designation = 0;
        while (eac_capture_running)
            sem_wait(eac_capture_ended);
    }
    eac_state.capture_designation = r.designation;

    load_profile(r.profile);
    if (r.volume_table)
        gsm_mbox_command64(kAbbPageVolume, kAbbVolume, eac_volume_value(r.volume_table, volume));
    else if (mode >= 2)
        gsm_mbox_command64(kAbbPageVolume, kAbbVolume, kVolumeVoiceModes);

    eac_reg_set(EAC_POWER, EAC_POWER_ON | EAC_CLOCK_ON);
    if (r.codec_on) eac_set_rate(r.rate);
    if (r.voice_path)
        eac_reg_set(EAC_VOICE, 1);
    else
        eac_reg_clear(EAC_VOICE, 1);
    if (mode != 3) modem_command(GC_AUDIO_STEREO_CODEC_REQ, r.codec_on ? 1 : 0, r.rate);
    eac_reg_write(EAC_ROUTE, u16(mode | output << 4 | option << 8));
    if (output == 4 || output == 5) modem_command(GC_AUDIO_OUTPUTCTL_REQ, u8(mode << 4 | output));

    if (r.codec_on) {
        eac_reg_set(EAC_DATAPATH, EAC_PATH_PLAY);
        eac_reg_write(EAC_OUTPUT, 1);
    } else {
        eac_reg_write(EAC_OUTPUT, 0);
        eac_reg_clear(EAC_DATAPATH, EAC_PATH_PLAY | EAC_PATH_CAPTURE);
        eac_reg_clear(EAC_POWER, EAC_POWER_ON | EAC_CLOCK_ON);
    }
    amplifier(r.amplifier, r.extra_gain);
    eac_state.dirty = 0;
    lock_release(&route_lock);
}

void eac_power_down() {
    eac_reg_write(EAC_OUTPUT, 0);
    eac_reg_clear(EAC_DATAPATH, EAC_PATH_PLAY | EAC_PATH_CAPTURE);
    eac_reg_clear(EAC_VOICE, 1);
    modem_command(GC_AUDIO_STEREO_CODEC_REQ, 0, 44100);
    eac_set_rate(44100);
    eac_reg_clear(EAC_POWER, EAC_POWER_ON | EAC_CLOCK_ON);
    amplifier(false, false);
}

u32 eac_supports_stereo() {
    return 1;
}
u32 eac_supports_16bit() {
    return 1;
}
u32 eac_supports_8bit() {
    return 1;
}
