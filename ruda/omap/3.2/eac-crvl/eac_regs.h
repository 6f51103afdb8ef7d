// The EAC audio interface's register block (16-bit registers) and its DMA request lines, as the
// driver programs them and the codec model answers.
#pragma once

#include "ruda/omap/board/board_regs.h"
#include "ruda/port/types.h"

constexpr u32 EAC_PHYS = regblock::eac.phys, EAC_SIZE = regblock::eac.length;

enum : u32 {
    EAC_RATE = 0x00,      // bits 0-2: the sample-rate code
    EAC_POWER = 0x02,     // bit 0 the codec interface powered, bit 1 its clock
    EAC_DATAPATH = 0x04,  // bit 0 playback, bit 1 capture
    EAC_VOICE = 0x06,     // bit 0 the codec's voice path
    EAC_ROUTE = 0x08,     // bits 0-1 mode, 4-6 output, 8-15 option
    EAC_GAIN = 0x0A,      // output gain (0-255)
    EAC_OUTPUT = 0x0C,    // bit 0 the output stage on
    EAC_DEFAULTS = 0x0E,  // the interface's configuration word (written at start-up)
    EAC_STATUS = 0x10,    // bit 0 playback underrun seen, bit 1 capture overrun seen (read clears)
    EAC_PLAY_DATA = 0x20, // 32 bits: one 16-bit stereo frame, left in the low half
    EAC_CAPTURE_DATA = 0x24, // 16 bits: one mono sample
};

constexpr u16 EAC_POWER_ON = 1, EAC_CLOCK_ON = 2;
constexpr u16 EAC_PATH_PLAY = 1, EAC_PATH_CAPTURE = 2;

// DMA request lines of the playback and capture data registers.
constexpr u32 EAC_PLAY_REQUEST = 13, EAC_CAPTURE_REQUEST = 14;

// The sample-rate codes.
inline u32 eac_rate_code(u32 rate) {
    switch (rate) {
    case 11025:
        return 1;
    case 22050:
        return 2;
    case 44100:
        return 3;
    case 48000:
        return 4;
    default:
        return 0; // 8000 and any other rate
    }
}

inline u32 eac_code_rate(u32 code) {
    static const u32 kRates[8] = {8000, 11025, 22050, 44100, 48000, 8000, 8000, 8000};
    return kRates[code & 7];
}

// GPIO lines: the loudspeaker amplifier (output) and the headset jack (input, high = in).
constexpr u32 EAC_AMP_GPIO = 67, EAC_JACK_GPIO = 82;
