// What a player needs on the simulated handset outside a virtual machine: threads and timers
// with the RAM file system, the sound engine on the audio model, the LCD with a screen
// component for the video output (g_target of media_screen.h), and clips put on the RAM file
// system, from where the player reads them through the media file layer.
#pragma once

#include <string>
#include <vector>

#include "ruda/arm/crash/panic.h"
#include "ruda/grl/surface/screen_update.h"
#include "ruda/grl/surface/surface.h"
#include "ruda/omap/3.2/dma-omap/dma.h"
#include "ruda/omap/3.2/eac-crvl/eac.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/audio/audio_queue.h"
#include "ruda/port/dev/devicemgr.h"
#include "ruda/port/input/input.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/pvmedia/file/veltra_file.h"
#include "tests/media/media_screen.h"
#include "tests/media/media_volumes.h"

namespace playrig {

// The sound engine on the audio model, the key input and the LCD with the screen component,
// once the devices and the DMA run.
inline void start_player_devices() {
    audio_init();
    eac_init();
    input_system_queue_init();
    con_attach();
    grl_set_screen_target(con_surface()->renderer, 0, 0, 0);
    make_surface();
}

// Inside the run.
inline void start() {
    mediavol::start("");
    cache_ops_init();
    panic_swi_register();
    devicemgr_init();
    dma_init();
    osEventInit();
    start_player_devices();
}

// The bytes as a file of the RAM file system ("ramfs/NAME"); false when it cannot be written.
inline bool put(const mediavol::Wide& path, const std::vector<u8>& bytes) {
    VeltraFile* f = veltra_file_open(path.units, path.length, "w", false);
    if (!veltra_file_is_open(f)) return false;
    u32 written = bytes.empty() ? 0 : veltra_file_write(bytes.data(), 1, u32(bytes.size()), f);
    return veltra_file_close(f) == 0 && written == bytes.size();
}

} // namespace playrig
