// The audio gateway's AT command dialogue with a headset or hands-free unit, as plain code: the
// bounded assembly of command lines from the RFCOMM stream, the commands the gateway knows,
// and result codes built from outside text (caller numbers) that can never break a line.
#pragma once

#include "ruda/port/int_types.h"

namespace agat {

constexpr u32 kLineMax = 256;  // a longer line is discarded up to its CR and answered ERROR
constexpr u32 kNumberMax = 32; // dialling characters kept of a caller's number

struct LineBuffer {
    char data[kLineMax];
    u32 n;
    bool overlong;
};

// A complete line (without CR or LF, NUL-terminated), or an overlong one (line null).
using LineFn = void (*)(const char* line, u32 n, void* cookie);
// Feeds received bytes: a line ends at CR; LF and other control bytes are dropped.
void feed(LineBuffer* b, const u8* p, u32 n, LineFn fn, void* cookie);

enum class Cmd : u8 {
    Unknown,
    Brsf,             // AT+BRSF=<features>
    CindTest,         // AT+CIND=?
    CindRead,         // AT+CIND?
    Cmer,             // AT+CMER=<mode>,<keyp>,<disp>,<ind>; value = ind
    ChldTest,         // AT+CHLD=?
    Chld,             // AT+CHLD=<n>
    Answer,           // ATA
    HangUp,           // AT+CHUP
    Dial,             // ATD<number>;  text = the number
    DialMemory,       // ATD><location>;  text = the location
    Redial,           // AT+BLDN
    SpeakerGain,      // AT+VGS=<0-15>
    MicrophoneGain,   // AT+VGM=<0-15>
    KeyPress,         // AT+CKPD=<n>
    Dtmf,             // AT+VTS=<c>; value = the character
    VoiceRecognition, // AT+BVRA=<0|1>
    NoiseReduction,   // AT+NREC=<0>
    CallerId,         // AT+CLIP=<0|1>
    CallWaiting,      // AT+CCWA=<0|1>
    ErrorReports,     // AT+CMEE=<0|1>
};

struct Command {
    Cmd cmd;
    s32 value;
    char text[kNumberMax + 1];
};

// The command of one line; Cmd::Unknown for an unknown or malformed one.
Command parse(const char* line, u32 n);

// The dialling characters of a number (0-9 * # + A-D, a leading '+' only first), at most 32:
// everything else (CR, LF, quotes, letters) is dropped. The kept count; out gets a NUL.
u32 clean_number(const char* in, u32 n, char out[kNumberMax + 1]);
// "\r\n+CLIP: \"NUMBER\",TYPE\r\n" and "\r\n+CCWA: \"NUMBER\",TYPE,1\r\n" with the cleaned
// number (type 145 international for a leading '+', else 129); the length, 0 when it does not
// fit.
u32 format_clip(const char* number, u32 n, char* out, u32 size);
u32 format_ccwa(const char* number, u32 n, char* out, u32 size);
// "\r\nTEXT\r\n", or with a number "\r\nTEXT<n>\r\n"; the length, 0 when it does not fit.
u32 format_result(const char* text, char* out, u32 size);
u32 format_result_number(const char* text, s32 n, char* out, u32 size);

} // namespace agat
