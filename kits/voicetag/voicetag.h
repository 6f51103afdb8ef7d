// Our voice-tag recogniser: it listens to 8 kHz 16-bit PCM handed over in blocks of 100
// samples, finds the spoken word by its energy against the noise floor, describes it by the log
// energies of nine frequency bands over twenty stretches of time, trains a 183-byte template
// from one or more recordings, and matches a word against the stored tags by the distance of
// their band energies, accepting the nearest below a threshold.
//
// The recogniser reads audio and stored tags only through the platform's callbacks, on the
// thread that calls it; it keeps one set of recordings for training and the last word heard.
#pragma once

#include "ruda/port/types.h"

constexpr u32 VT_TEMPLATE_BYTES = 183;
constexpr u32 VT_BLOCK_SAMPLES = 100;
constexpr u32 VT_RATE = 8000;
constexpr u32 VT_BANDS = 9, VT_STRETCHES = 20;

// Results of a listening run.
enum : u32 {
    VT_HEARD = 0x80000000u,     // a word was heard
    VT_TOO_SOFT = 0x02000000u,  // nothing above the noise floor
    VT_FADED = 0x04000000u,     // a sound too short to be a word
    VT_TOO_SOON = 0x10000000u,  // speech before the noise floor was measured
    VT_TOO_NOISY = 0x20000000u, // the noise floor itself is too loud
    VT_TOO_LONG = 0x40000000u,  // the word did not end in time
    VT_FAILED = 0x00000001u,    // no request or no audio
};

// States of training and matching.
enum : u32 {
    VT_OK = 0x80000000u,
    VT_DISSIMILAR = 0x200u, // the recordings are not one word
    VT_SIMILAR = 0x10000u,  // the new template is too near a stored tag
    VT_NO_TAGS = 0x4000u,   // no stored tag to compare with
    VT_NO_MATCH = 0x8000u,  // nothing near enough
    VT_NO_WORD = 0x100u,    // nothing heard to train or match
};

// The listening request: mode byte 1 is 3 for matching, byte 2 is 1 for a training recording;
// the run ends at the latest after the time-out.
struct VtRequest {
    u8 mode[4];
    u32 seconds;
};

struct VtPlatform {
    u32 (*audio_open)(void* argument); // 1 when audio comes
    u32 (*audio_read)(s16* block);     // VT_BLOCK_SAMPLES samples; 1, or 0 when audio ended
    void (*audio_close)();
    // Stored tags: the first (1, or 0 with no tags) and the next (0 at the end) copy their
    // template into the buffer; the identity of the tag last copied (-1 none).
    u32 (*first_tag)(u8* template_out);
    u32 (*next_tag)(u8* template_out);
    u32 (*tag_identity)();
    // A template finished by training.
    u32 (*template_ready)(const u8* template_in);
};

// Tuning; the defaults are the recogniser's.
struct VtTuning {
    u32 match_distance;   // a tag nearer than this is a match
    u32 similar_distance; // a new tag nearer than this to a stored one is refused
    u32 train_distance;   // recordings farther apart than this are not one word
    u32 noisy_rms;        // a noise floor above this is too noisy
    u32 speech_rms;       // the least level of speech
};
extern VtTuning vt_tuning;

void vt_init(const VtPlatform* platform);
void vt_shutdown();
void vt_request_reset(VtRequest* request);
void vt_submit(const VtRequest* request);
// One listening run on the submitted request.
u32 vt_listen(u8 alternate);
// Training from the recordings made since the last training: begin (VT_OK or VT_DISSIMILAR or
// VT_NO_WORD), check against the stored tags (VT_SIMILAR, VT_NO_TAGS or VT_OK), finish (hands
// the template to template_ready and forgets the recordings; VT_OK).
u32 vt_train_begin();
u32 vt_train_check();
u32 vt_train_finish();
// The last word heard against the stored tags: VT_OK with the best tag's identity, VT_NO_TAGS,
// VT_NO_MATCH or VT_NO_WORD.
u32 vt_match(u8 alternate, u32* identity);
// The distance of two templates, and whether a block of 183 bytes is a template.
u32 vt_distance(const u8* a, const u8* b);
bool vt_template_valid(const u8* t);
// The features of a whole utterance of samples (for tests): a template of it alone, or false
// when no word is found in it.
bool vt_template_of(const s16* samples, u32 count, u8* template_out, u32* result);
