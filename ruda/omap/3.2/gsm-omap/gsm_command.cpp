// Mailbox commands: the command table, and one command at a time through mailbox 1, waiting
// for the answer when the command has one.
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"

namespace {

constexpr u32 kCommandMailbox = 1;

struct CommandInfo {
    u16 code, reply;
};
constexpr CommandInfo kCommands[] = {
    {GC_DSP_PLL_REQ, 0},
    {GC_ARM_PLL_REQ, 0},
    {GC_READ_MEM_REQ, 0x1000},
    {GC_SET_MEM_REQ, 0},
    {GC_SERIAL_CONFIG_REQ, 0},
    {GC_RESET_REQ, 0},
    {GC_SW_VERSION_REQ, 0x1001},
    {GC_HW_VERSION_REQ, 0x1002},
    {GC_SLEEP_REQ, 0},
    {GC_IRQ_REQ, 0},
    {GC_BATTERY_STATUS_REQ, 0x1005},
    {GC_AUDIO_VOICE_REQ, 0},
    {GC_AUDIO_VOICEBANDCTL_REQ, 0x1006},
    {GC_AUDIO_OUTPUTCTL_REQ, 0x1007},
    {GC_AUDIO_SIDETONE_REQ, 0},
    {GC_AUDIO_ECHOCANC_REQ, 0},
    {GC_AUDIO_STEREO_CODEC_REQ, 0x1008},
    {GC_AUDIO_PGA_REQ, 0},
    {GC_AUDIO_PROFILE_LOAD_REQ, 0x1019},
    {GC_FFS_INIT_RESTORE_REQ, 0x1020},
    {GC_FFS_RESTORE_REQ, 0},
    {GC_FFS_BACKUP_REQ, 0x1022},
    {GC_DAR_GET_INFO_REQ, 0x1023},
    {GC_AMR_RECORD_START_REQ, 0x1030},
    {GC_AMR_RECORD_STOP_REQ, 0x1031},
    {GC_AMR_PLAY_START_REQ, 0x1032},
    {GC_AMR_PLAY_STOP_REQ, 0x1033},
    {GC_AMR_GET_STATUS_REQ, 0x1034},
    {GC_AMR_PURGE_PLAY_BUFFER_REQ, 0},
    {GC_ABB_REGISTER_REQ, 0x1040},
    {GC_AUDIO_ENECHOCANC_REQ, 0},
};

const CommandInfo* find_command(u32 code) {
    for (const CommandInfo& c : kCommands)
        if (c.code == code) return &c;
    return nullptr;
}

} // namespace

s32 gsm_mbox_command(u32 code, void* message) {
    if (!gsm_running()) return -1;
    if (!gsm.restore_sent && code != GC_FFS_RESTORE_REQ) return -1;
    const CommandInfo* info = find_command(code);
    if (!info) return -1;
    static_cast<u32*>(message)[0] = code;
    lock_acquire(&gsm.command_lock);
    s32 r = gsm_mbox_xfer(kCommandMailbox, info->reply != 0, message);
    if (code == GC_FFS_RESTORE_REQ) gsm.restore_sent = 1;
    lock_release(&gsm.command_lock);
    return r;
}
