// mediarec: records through a recorder handle on the simulated handset. The microphone model
// is fed a tone or a WAV file; the recording goes to the RAM volume, or to an SD card image,
// and is copied out to the host path. The handle's events are printed as they come.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ruda/arm/sched/thread.h"
#include "ruda/omap/3.2/camera-crvl/camdispatch.h"
#include "ruda/omap/3.2/camera-crvl/camera_internal.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "ruda/pvmedia/recorder/veltra_recorder.h"
#include "sim/control.h"
#include "tests/media/media_volumes.h"

namespace {

constexpr const char* kUsage =
    "usage: mediarec [--video] [--seconds N] [--max-size BYTES] [--camera PNG] [--mic WAV]\n"
    "                [--sd IMG] [--media-log] [--pause-after MS --resume-after MS] OUT\n"
    "Boots a kernel on the simulated handset and records through a recorder handle: sound\n"
    "alone as an AMR file, or with --video pictures and sound as a 3GP file. The file is\n"
    "written on the RAM volume (or with --sd on the SD card image IMG) and copied out to OUT.\n"
    "  --seconds N        how long to record (default 3, at most 600)\n"
    "  --max-size BYTES   the largest file the recorder may write\n"
    "  --mic WAV          what the microphone hears (its first channel; default a 440 Hz tone)\n"
    "  --camera PNG       what the camera sees (default its colour bars)\n"
    "  --pause-after MS   pauses MS milliseconds after the start, and resumes\n"
    "  --resume-after MS  MS milliseconds after the pause\n"
    "  --media-log        the media kit's log lines go to the media log (\"pvdebug.log\" in\n"
    "                     the card's root with --sd, else standard output once a flush)\n"
    "  --help             this text\n"
    "The handle's events are printed as \"event CODE VALUE\", then \"duration MS\" and\n"
    "\"bytes N\". Exit status 0 when the recording was made, 1 when it failed, 2 for bad\n"
    "arguments.\n";

bool g_video, g_media_log;
u32 g_seconds = 3;
s64 g_max_size = -1;
std::string g_mic, g_camera, g_sd, g_out;
s64 g_pause_after = -1, g_resume_after = -1;

void out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void out(const char* format, ...) {
    char line[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    sim::blocking_begin();
    ssize_t ignored = write(1, line, size_t(n < 0 ? 0 : n > 511 ? 511 : n));
    (void)ignored;
    sim::blocking_end();
}

bool control(const std::string& line) {
    std::string r = sim::control_command(line);
    if (r.rfind("ok", 0) == 0) return true;
    out("mediarec: %s: %s\n", line.c_str(), r.c_str());
    return false;
}

u32 events_thread(u32 argument) {
    VeltraRecorder* r = reinterpret_cast<VeltraRecorder*>(uptr(argument));
    for (;;) {
        RecorderEvent e = veltra_recorder_next_event(r);
        out("event %d %lld\n", e.code, (long long)e.value);
        if (e.code == RECORDER_EVENT_END) return 0;
    }
}

// Copies the recording from the handset's volume to the host path: false when it cannot.
bool copy_out(const char* path) {
    mediavol::Wide p(path);
    VeltraFile* f = veltra_file_open(p.units, p.length, "r", false);
    if (!veltra_file_is_open(f)) return false;
    sim::blocking_begin();
    int fd = open(g_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    sim::blocking_end();
    bool ok = fd >= 0;
    u64 total = 0;
    static u8 chunk[8192];
    u32 got;
    while (ok && (got = veltra_file_read(chunk, 1, sizeof chunk, f)) > 0) {
        sim::blocking_begin();
        ok = write(fd, chunk, got) == ssize_t(got);
        sim::blocking_end();
        total += got;
    }
    veltra_file_close(f);
    if (fd >= 0) {
        sim::blocking_begin();
        close(fd);
        sim::blocking_end();
    }
    out("bytes %llu\n", (unsigned long long)total);
    return ok;
}

void set_text(VeltraRecorder* r, s32 index, const char* text) {
    mediavol::Wide w(text);
    veltra_recorder_set_metadata(r, index, w.units, u32(w.length));
}

// The kernel as mediavol::start makes it, with the camera started among the privileged
// initialisations as the kernel's init routines start it.
void boot() {
    kt::boot(
        true,
        [] {
            vmem_register_calls();
            rtc_access_init();
            cache_ops_init();
            ramfs_range_init();
            KCHECK(!is_error_ptr(ramfs_recover()));
            devicemgr_init();
            dma_init();
            osEventInit();
            camera_init();
        },
        true);
    if (!g_sd.empty()) {
        sd_detect_start();
        KCHECK(sim::sd_insert(g_sd.c_str()));
        for (int i = 0; i < 50 && storage_standin_log()->hd_state != kHdMounted; i++)
            mediavol::wait_ms(100);
        KCHECK(storage_standin_log()->hd_state == kHdMounted);
    }
    audio_init();
    eac_init();
}

int record() {
    boot();
    if (g_media_log) fkprint_attach_kit_log(true);
    if (g_video) {
        if (camera_open(&camera_device) != 0 || camdispatch_start(&camera_device) != 1) {
            out("mediarec: the camera does not start\n");
            return 1;
        }
    }
    if (!control(g_mic.empty() ? "audio capture tone 440 16000" : "audio capture " + g_mic))
        return 2;
    if (!g_camera.empty() && !control("camera source " + g_camera)) return 2;
    eac_set_state(3, 0, 0, 80);
    const char* path = g_sd.empty() ? (g_video ? "ramfs/rec.3gp" : "ramfs/rec.amr")
                                    : (g_video ? "cf0/rec.3gp" : "cf0/rec.amr");
    VeltraRecorder* r = veltra_recorder_create(nullptr);
    if (!r) return 1;
    s32 status = veltra_recorder_open(r, true, g_video);
    KernelThread* t = nullptr;
    if (status == RECORDER_OK) {
        t = thr_create(nullptr, events_thread, u32(uptr(r)));
        if (is_error_ptr(t)) t = nullptr;
        if (t) {
            thr_joinable(t);
            thr_set_priority(t, 20);
        }
        mediavol::Wide name(path);
        veltra_recorder_set_output(r, name.units, u32(name.length));
        if (g_max_size >= 0) veltra_recorder_set_max_size(r, s32(g_max_size));
        set_text(r, 0, "mediarec title");
        set_text(r, 1, "mediarec author");
        set_text(r, 2, "mediarec copyright");
        set_text(r, 3, "mediarec description");
        status = veltra_recorder_start(r);
    }
    if (status == RECORDER_OK) {
        u64 total = u64(g_seconds) * 1000;
        if (g_pause_after >= 0 && u64(g_pause_after) < total) {
            mediavol::wait_ms(u32(g_pause_after));
            veltra_recorder_pause(r);
            mediavol::wait_ms(u32(g_resume_after < 0 ? 0 : g_resume_after));
            veltra_recorder_start(r);
            total -= u64(g_pause_after);
        }
        mediavol::wait_ms(u32(total));
        s32 stopped = veltra_recorder_stop(r);
        if (stopped != RECORDER_OK) status = stopped;
    }
    out("duration %lld\n", (long long)veltra_recorder_get_duration(r));
    veltra_recorder_close(r);
    veltra_recorder_end_events(r);
    if (t) thr_join(t);
    veltra_recorder_destroy(r);
    if (g_media_log) {
        fkprint_attach_kit_log(false);
        fkprint_close();
    }
    out("status %d\n", status);
    if (status != RECORDER_OK) return 1;
    return copy_out(path) ? 0 : 1;
}

bool number(const char* s, u64 most, u64* v) {
    char* end = nullptr;
    if (!*s) return false;
    unsigned long long n = strtoull(s, &end, 10);
    if (*end || n > most) return false;
    *v = n;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    for (; i < argc; i++) {
        std::string a = argv[i];
        u64 v = 0;
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else if (a == "--video") {
            g_video = true;
        } else if (a == "--media-log") {
            g_media_log = true;
        } else if (a == "--seconds" && i + 1 < argc && number(argv[i + 1], 600, &v) && v) {
            g_seconds = u32(v);
            i++;
        } else if (a == "--max-size" && i + 1 < argc && number(argv[i + 1], 0x7FFFFFFF, &v)) {
            g_max_size = s64(v);
            i++;
        } else if (a == "--pause-after" && i + 1 < argc && number(argv[i + 1], 600000, &v)) {
            g_pause_after = s64(v);
            i++;
        } else if (a == "--resume-after" && i + 1 < argc && number(argv[i + 1], 600000, &v)) {
            g_resume_after = s64(v);
            i++;
        } else if ((a == "--mic" || a == "--camera" || a == "--sd") && i + 1 < argc) {
            (a == "--mic" ? g_mic : a == "--camera" ? g_camera : g_sd) = argv[++i];
        } else {
            break;
        }
    }
    if (i != argc - 1 || argv[i][0] == '-') {
        fputs(kUsage, stderr);
        return 2;
    }
    g_out = argv[i];
    for (const std::string* p : {&g_mic, &g_camera, &g_sd})
        if (!p->empty() && access(p->c_str(), R_OK) != 0) {
            fprintf(stderr, "mediarec: cannot read %s\n", p->c_str());
            return 2;
        }
    sim::testing::RunOptions options;
    options.timeout_s = 1200;
    sim::testing::RunResult r = sim::testing::run_kernel([] { return record(); }, options);
    fwrite(r.output.data(), 1, r.output.size(), stdout);
    fwrite(r.errors.data(), 1, r.errors.size(), stderr);
    fflush(nullptr);
    if (r.timed_out) return 124;
    return r.exit_code;
}
