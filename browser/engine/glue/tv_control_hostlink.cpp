// The "browser" and "config" commands of the engineering host port: the port's thread hands the
// line to the browser's control mailbox (tv_control.h) and waits, sleeping, until the suite's
// loop thread has answered it; it never runs suite code itself. Registered when the image
// starts, so the commands answer before the browser suite runs too.
#include <cstring>

#include "browser/engine/glue/tv_control.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

// The host's end waits 5 s for an answer: the loop gets 4 s of them.
constexpr u32 kWaitRounds = 80;
constexpr u64 kWaitTicks = 50 * TICKS_PER_MS;

// words[0] is "browser" or "config": the errors name it.
void suite_command(u32 count, char** words, char* answer, u32 size) {
    const char* device = words[0];
    char line[HOSTLINK_LINE];
    u32 at = 0;
    for (u32 i = 0; i < count; i++) {
        u32 n = u32(strlen(words[i]));
        if (at + n + 2 > sizeof line) {
            ksnprintf(answer, int(size), "error %s: the command is too long", device);
            return;
        }
        if (i) line[at++] = ' ';
        memcpy(line + at, words[i], n);
        at += n;
    }
    line[at] = 0;
    switch (TVControlSubmit(line)) {
    case kTVControlNoSuite:
        if (count == 2 && !strcmp(device, "browser") && !strcmp(words[1], "state"))
            ksnprintf(answer, int(size), "ok started no (the browser suite is not running)");
        else
            ksnprintf(answer, int(size),
                      "error %s: the browser suite is not running: start the browser with "
                      "the idle screen's left soft key (./handset key 0xE0C1)",
                      device);
        return;
    case kTVControlBusy:
        ksnprintf(answer, int(size), "error %s: still busy with the last command", device);
        return;
    case kTVControlQueued:
        break;
    }
    for (u32 round = 0; round < kWaitRounds; round++) {
        if (TVControlTakeAnswer(answer, size)) return;
        if (sleep_ticks(kWaitTicks) != 0) break;
    }
    if (TVControlTakeAnswer(answer, size)) return;
    TVControlAbandon();
    ksnprintf(answer, int(size), "error %s: the browser suite did not answer in time", device);
}

struct Registration {
    Registration() {
        hostlink_register("browser", suite_command);
        hostlink_register("config", suite_command);
    }
};
Registration gRegistration;

} // namespace

// Named as undefined by the natives' links, so this object (and its registration) is kept.
void tv_control_hostlink_keep() {}
