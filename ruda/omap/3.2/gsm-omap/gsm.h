// The modem link: loading and starting the modem's firmware, the mailbox commands, and the
// seven byte-stream channels in memory that both processors see. Every call returns -1 while
// the modem is not running; mailbox time-outs and modem aborts stop the system.
#pragma once

#include "ruda/port/types.h"

// Mailbox commands (word 0 of a command message).
enum GsmCommand : u32 {
    GC_DSP_PLL_REQ = 0x01,
    GC_ARM_PLL_REQ = 0x02,
    GC_READ_MEM_REQ = 0x03,
    GC_SET_MEM_REQ = 0x04,
    GC_SERIAL_CONFIG_REQ = 0x05,
    GC_RESET_REQ = 0x06,
    GC_SW_VERSION_REQ = 0x07,
    GC_HW_VERSION_REQ = 0x08,
    GC_SLEEP_REQ = 0x09,
    GC_IRQ_REQ = 0x0A,
    GC_BATTERY_STATUS_REQ = 0x11,
    GC_AUDIO_VOICE_REQ = 0x12,
    GC_AUDIO_VOICEBANDCTL_REQ = 0x13,
    GC_AUDIO_OUTPUTCTL_REQ = 0x14,
    GC_AUDIO_SIDETONE_REQ = 0x15,
    GC_AUDIO_ECHOCANC_REQ = 0x16,
    GC_AUDIO_STEREO_CODEC_REQ = 0x17,
    GC_AUDIO_PGA_REQ = 0x18,
    GC_AUDIO_PROFILE_LOAD_REQ = 0x19,
    GC_FFS_INIT_RESTORE_REQ = 0x20,
    GC_FFS_RESTORE_REQ = 0x21,
    GC_FFS_BACKUP_REQ = 0x22,
    GC_DAR_GET_INFO_REQ = 0x23,
    GC_AMR_RECORD_START_REQ = 0x30,
    GC_AMR_RECORD_STOP_REQ = 0x31,
    GC_AMR_PLAY_START_REQ = 0x32,
    GC_AMR_PLAY_STOP_REQ = 0x33,
    GC_AMR_GET_STATUS_REQ = 0x34,
    GC_AMR_PURGE_PLAY_BUFFER_REQ = 0x35,
    GC_ABB_REGISTER_REQ = 0x40,
    GC_AUDIO_ENECHOCANC_REQ = 0x41,
};

constexpr u32 GSM_CHANNELS = 7, GSM_MAILBOXES = 12, GSM_RING = 4096;
constexpr u32 GSM_MODE_DEFAULT = 0, GSM_MODE_FACTORY = 1, GSM_MODE_BACKUP = 2, GSM_MODE_NONE = 3,
              GSM_MODE_UNSTARTED = 4;

// The image chosen for the modem's file system at start (GSM_MODE_*).
extern u32 omap_run_mode;

u32 gsm_start(); // 1 when the modem was started, 0 when its firmware could not be loaded
s32 gsm_mbox_xfer(u32 mailbox, u32 wait, void* message);
s32 gsm_mbox_command(u32 command, void* message);
s32 gsm_abb_read(u32 page, u32 reg, u16* value);
void gsm_mbox_command64(u32 page, u32 reg, u32 value);
s32 gsm_chan_read(u32 channel, void* buffer, s32 length);
s32 gsm_chan_read_atleast(u32 channel, void* buffer, u32 maximum, u32 minimum);
s32 gsm_chan_write(u32 channel, const void* bytes, u32 length);
u32 gsm_chan_txspace(u32 channel); // free bytes in the transmit ring
u32 gsm_chan_rxcount(u32 channel); // bytes waiting in the receive ring
s32 gsm_pktio_write(const void* frame, u32 length, u64* flow);
s32 gsm_pktio_read(void* buffer, s32 length, u64* flow);
u32 gsm_mbox_idle();
void gsm_shutdown(u32 unused);
u32 gsm_alive(); // 1 while the modem runs
