// The sound engine on a booted scheduler: set up as the audio path does at start, with the
// mixer monitor held by the test thread, so that the output thread never mixes beside the test
// (the engine's own calls enter the monitor again).
#pragma once

#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "tests/threads/kernel_fixture.h"

namespace snd_test {

inline void boot_engine(u32 rate_code = 6, u32 flags = 7) {
    kt::boot(false);
    KCHECK(snd_setup(0, rate_code, 2, flags, 40, 6, 32) == SND_OK);
    mon_enter(&snd_mixer->monitor);
}

} // namespace snd_test
