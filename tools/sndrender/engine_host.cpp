// The kernel services the sound engine calls, for running it off-line in one host thread: no
// output thread (its creation fails, so the renderer fills the buffers itself), monitors and
// the audio device that do nothing, no flash volumes, the EAC path's capabilities.
#include "ruda/arm/cpu.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/time/timeconv.h"
#include "ruda/port/time/timer.h"
#include "ruda/port/power/vibrator.h"

u32 mon_enter(volatile Monitor*) {
    return 0;
}
u32 mon_exit(volatile Monitor*) {
    return 0;
}
u32 mon_wait(volatile Monitor*, s32) {
    return 0;
}
u32 mon_notify(volatile Monitor*, u32) {
    return 0;
}
KernelThread* thr_create(ThreadGroup*, ThreadEntry, u32) {
    return word_ptr<KernelThread>(0x80000000u);
}
void thr_set_priority(KernelThread*, s32) {}
ThreadGroup* audio_group() {
    return nullptr;
}
AudioQueue* aq_playback_queue() {
    return nullptr;
}
void aq_set_rate(u32) {}
AudioBuffer* aq_get_empty(AudioQueue*, u32*) {
    return word_ptr<AudioBuffer>(AQ_CLOSED);
}
void aq_return_empty(AudioQueue*, AudioBuffer*) {}
void aq_put_full(AudioQueue*, AudioBuffer*, u32) {}
void aq_end(AudioQueue*) {}
void audioDeviceOpen() {}
void audioDeviceClose() {}
u32 sleep_ticks(u64) {
    return 0;
}
u64 time_raw_ms() {
    return 0;
}
u64 eac_playedFrames() {
    return 0;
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
FfsFile* ffs_open_w(u32, const u16*, u32, const char*) {
    return word_ptr<FfsFile>(kFfsErrNoEntry);
}
u32 ffs_size(FfsFile*) {
    return kFfsErrNotOpen;
}
u32 fs_read(void*, u32, u32, FfsFile*) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_seek(FfsFile*, s32, u32) {
    return kFfsErrNotOpen;
}
ErrorCode ffs_close(FfsFile*) {
    return 0;
}
extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}
// No vibrator off-line: the vibrator instrument's notes do nothing.
u32 vibrate(u32) {
    return 0;
}
u32 vibrate_stop() {
    return 0;
}
