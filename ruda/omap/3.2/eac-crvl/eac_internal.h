// What the EAC audio path's files share: the state, the route table, register access, the
// device and the threads' hand-offs.
#pragma once

#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/3.2/eac-crvl/eac_regs.h"

struct Device;
struct Semaphore;
struct KernelThread;

// One row of the route table for a mode and output.
struct EacRoute {
    bool codec_on;
    u32 rate;
    u32 designation;
    u32 profile;
    const u8* volume_table; // ten ABB values for the bounds 10..100, or null
    bool amplifier;
    bool extra_gain;
    bool voice_path;
};
EacRoute eac_route(u32 mode, u32 output, u32 voice_rate);
// The ABB value of a volume in a table (the first bound at least the volume, else the tenth).
u32 eac_volume_value(const u8* table, u32 volume);

extern EacState eac_state;
extern Device* eac_device;
extern u32 eac_last_rate;

constexpr s32 EAC_PRIORITY = 25;
constexpr const char* EAC_NO_DMA = "No DMA channel for EAC\n";

u16 eac_reg(u32 offset);
void eac_reg_write(u32 offset, u16 value);
void eac_reg_set(u32 offset, u16 bits);
void eac_reg_clear(u32 offset, u16 bits);
void eac_set_rate(u32 rate);

// The playback thread's DMA channels, taken at start-up.
void eac_playback_start();
// The capture thread: running flag and the semaphore a route change waits on for its end.
extern volatile u32 eac_capture_running;
extern Semaphore* eac_capture_ended;
void eac_headset_start();

// A linked pair of DMA channels between a data register and audio buffers.
struct EacChannel {
    u32 channel;
    s32 line;
    Semaphore* done; // signalled by the channel's block interrupt
    u32 bytes;       // of the transfer programmed
    void* buffer;    // AudioBuffer in the transfer, or null
};
void eac_channel_take(EacChannel* c, bool playback);
void eac_channel_free(EacChannel* c);
// Programs c for bytes of buffer (playback: buffer → data register; capture: the other way).
void eac_channel_program(EacChannel* c, void* buffer, u32 bytes, bool playback);
// Starts c after prev's block (linked) or at once when prev no longer runs.
void eac_channel_follow(EacChannel* c, EacChannel* prev);
void eac_channel_wait(EacChannel* c);
void eac_channel_stop(EacChannel* c);
bool eac_channel_running(const EacChannel* c);
u32 eac_channel_progress(const EacChannel* c); // elements moved of the running transfer
