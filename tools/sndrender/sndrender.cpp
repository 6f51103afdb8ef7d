// sndrender: plays a WAV sample, or a sample resource of an IREZ file, through the sound
// engine's mixer off-line into a 16-bit stereo WAV.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kits/sound/snd.h"
#include "sound/snd_engine.h"
#include "sound/snd_hooks.h"
#include "sound/snd_instrument.h"
#include "sound/snd_midi.h"
#include "sound/snd_notes.h"
#include "sound/snd_resfile.h"
#include "sound/snd_util.h"

namespace {

const char kHelp[] =
    "usage: sndrender [--rate CODE] [--pitch STEP] [--seconds S] [--volume V]\n"
    "                 [--resource TYPE:ID] [--stream] [--buffer BYTES] [--reverb TYPE]\n"
    "                 INPUT OUT.wav\n"
    "       sndrender [--rate CODE] [--seconds S] --bank FILE --note INST:NOTE:VELOCITY:MS\n"
    "                 OUT.wav\n"
    "       sndrender [--rate CODE] [--seconds S] [--seek MS] --bank FILE --midi SONG.mid\n"
    "                 OUT.wav\n"
    "       sndrender --bank FILE --midi SONG.mid --length\n"
    "Plays INPUT through the sound engine's mixer into OUT.wav (16-bit stereo at the output\n"
    "rate of CODE, 0 to 7, default 6: 44100 Hz). INPUT is a PCM WAV sample (8 or 16 bits, mono\n"
    "or stereo), or with --resource an IREZ file whose sample resource of that type (\"snd \",\n"
    "\"csnd\" or \"esnd\") and id is played. STEP (default 1.0) multiplies the sample's own\n"
    "rate; a sample with a loop (a resource's, or a WAV's played whole) loops for S seconds\n"
    "(default 1); V is the sample voice's volume, 0 to 127 (default 127).\n"
    "--stream plays the sample through a PCM stream instead, whose fill callback copies it in\n"
    "pieces of 16 frames into a stream buffer of BYTES (default 2000); STEP sets the stream's\n"
    "rate. --reverb sends the voice or stream through the reverberation of TYPE (2 to 11).\n"
    "--note plays instrument INST of the IREZ bank FILE at NOTE (0 to 127) and VELOCITY (1 to\n"
    "127) as a song's note on channel 0, holds it for MS milliseconds (to the end of that\n"
    "slice), releases it and renders\n"
    "until it has ended (at most S seconds, default 1, after the release).\n"
    "--midi plays the standard MIDI file SONG.mid with the bank's instruments to its end and\n"
    "on until its notes have ended (at most S seconds more); --seek starts it MS milliseconds\n"
    "in. --length prints the song's length as \"micros N ticks N\" instead.\n";

bool read_file(const char* path, std::vector<u8>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    u8 b[65536];
    size_t n;
    while ((n = fread(b, 1, sizeof b, f)) > 0)
        out->insert(out->end(), b, b + n);
    fclose(f);
    return true;
}

// A sample record and its data in engine blocks; the error text or "".
std::string sample_of_wav(const std::vector<u8>& d, SndSample* s) {
    if (d.size() < 12 || memcmp(d.data(), "RIFF", 4) || memcmp(d.data() + 8, "WAVE", 4))
        return "not a RIFF/WAVE file";
    u32 rate = 0, channels = 0, bits = 0;
    const u8* data = nullptr;
    u32 bytes = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        u32 len = snd_get32le(&d[at + 4]);
        if (len > d.size() - at - 8) return "a chunk runs past the file";
        if (!memcmp(&d[at], "fmt ", 4) && len >= 16) {
            if (snd_get16le(&d[at + 8]) != 1) return "not PCM";
            channels = snd_get16le(&d[at + 10]);
            rate = snd_get32le(&d[at + 12]);
            bits = snd_get16le(&d[at + 22]);
        } else if (!memcmp(&d[at], "data", 4)) {
            data = &d[at + 8];
            bytes = len;
        }
        at += 8 + len + (len & 1);
    }
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || !data)
        return "only 8- or 16-bit mono or stereo PCM";
    if (rate == 0 || rate > 65535) return "rate out of range";
    u32 frames = bytes / (channels * bits / 8);
    if (frames < 2) return "no samples";
    void* copy = snd_alloc(bytes);
    if (!copy) return "out of memory";
    memcpy(copy, data, bytes);
    *s = SndSample{bits, channels, frames, 0, 0, rate << 16, 60, bytes, copy};
    return "";
}

// A sample resource in the engine's header form (format 3).
std::string sample_of_resource(const std::vector<u8>& file, const char* wanted, SndSample* s) {
    if (strlen(wanted) < 6 || wanted[4] != ':') return "--resource TYPE:ID";
    u32 type = snd_get32be(wanted);
    s32 id = s32(strtol(wanted + 5, nullptr, 0));
    void* image = snd_alloc(u32(file.size()));
    if (!image) return "out of memory";
    memcpy(image, file.data(), file.size());
    SndResFile* f = snd_openMemoryResourceFile(image, u32(file.size()));
    if (!f) {
        snd_free(image);
        return "not an IREZ file";
    }
    u32 length = 0;
    auto* r = static_cast<u8*>(snd_getResource(type, id, &length));
    snd_closeResourceFile(f);
    if (!r) return "no such resource";
    if (type == snd_type("csnd")) {
        auto* plain = static_cast<u8*>(snd_decompress(r, length, false));
        snd_free(r);
        if (!plain) return "the compressed resource does not expand";
        r = plain;
        length = snd_blockSize(plain);
    } else if (type == snd_type("esnd")) {
        snd_descramble(r, length);
    }
    if (length < 126 || snd_get16be(r) != 3 || memcmp(r + 2, "none", 4)) {
        snd_free(r);
        return "not a sample resource of format 3";
    }
    const u8* h = r + 2;
    u32 frames = snd_get32be(h + 8), bytes = snd_get32be(h + 12);
    u32 channels = snd_get16be(h + 26), bits = snd_get16be(h + 28);
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || frames < 2 ||
        bytes != frames * channels * bits / 8 || bytes > length - 126) {
        snd_free(r);
        return "a sample header out of range";
    }
    void* data = snd_alloc(bytes);
    if (!data) return "out of memory";
    memcpy(data, r + 126, bytes);
    if (bits == 16)
        for (u32 i = 0; i < bytes; i += 2)
            std::swap(static_cast<u8*>(data)[i], static_cast<u8*>(data)[i + 1]);
    *s = SndSample{bits,
                   channels,
                   frames,
                   snd_get32be(h + 16),
                   snd_get32be(h + 20),
                   snd_get32be(h + 4),
                   snd_get16be(h + 24),
                   bytes,
                   data};
    snd_free(r);
    return "";
}

void put32(FILE* f, u32 v) {
    u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
    fwrite(b, 1, 4, f);
}

bool write_wav(const char* path, u32 rate, const std::vector<u8>& pcm) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    fwrite("RIFF", 1, 4, f);
    put32(f, u32(36 + pcm.size()));
    fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put32(f, 1 | 2u << 16);
    put32(f, rate);
    put32(f, rate * 4);
    put32(f, 4 | 16u << 16);
    fwrite("data", 1, 4, f);
    put32(f, u32(pcm.size()));
    // The engine's frames hold the left channel in their upper half; WAV wants it first.
    std::vector<u8> frames(pcm.size() & ~size_t(3));
    for (size_t i = 0; i < frames.size(); i += 4) {
        frames[i] = pcm[i + 2], frames[i + 1] = pcm[i + 3];
        frames[i + 2] = pcm[i], frames[i + 3] = pcm[i + 1];
    }
    bool written = fwrite(frames.data(), 1, frames.size(), f) == frames.size();
    return fclose(f) == 0 && written;
}

// The stream's source: the sample, copied 16 frames at a time into each data request.
struct Source {
    const SndSample* sample;
    u32 at; // frames delivered
};
Source g_source;

s32 fill_from_sample(u32, s32 message, SndStreamInfo* info) {
    const SndSample* s = g_source.sample;
    u32 frame = s->channels * s->bits / 8;
    switch (message) {
    case SND_STREAM_CREATE:
        info->data = snd_alloc(info->length * frame);
        return info->data ? 0 : 2;
    case SND_STREAM_DESTROY:
        snd_free(info->data);
        return 0;
    case SND_STREAM_DATA: {
        u32 written = 0;
        while (written < info->length && g_source.at < s->frames) {
            u32 n = 16;
            if (n > info->length - written) n = info->length - written;
            if (n > s->frames - g_source.at) n = s->frames - g_source.at;
            memcpy(static_cast<u8*>(info->data) + written * frame,
                   static_cast<const u8*>(s->data) + g_source.at * frame, n * frame);
            written += n;
            g_source.at += n;
        }
        info->length = written;
        return g_source.at >= s->frames ? kSndStreamEnd : 0;
    }
    case SND_STREAM_RANGE:
        return 0;
    default:
        return message >= 1 && message <= 10 ? 0 : kSndStreamUnsupported;
    }
}

[[noreturn]] void die(const std::string& what) {
    fprintf(stderr, "sndrender: %s\n", what.c_str());
    exit(1);
}

bool mix_into(std::vector<u8>* pcm) {
    std::vector<u8> slice(snd_outputBytesPerSlice());
    if (!snd_mixSlice(0, slice.data(), u32(slice.size()), snd_outputFramesPerSlice())) return false;
    pcm->insert(pcm->end(), slice.begin(), slice.end());
    return true;
}

// One held note of a bank's instrument and its release.
void play_note(const char* bank, const char* note, u32 code, double seconds, const char* out) {
    unsigned inst = 0, key = 0, velocity = 0, ms = 0;
    char end = 0;
    if (sscanf(note, "%u:%u:%u:%u%c", &inst, &key, &velocity, &ms, &end) != 4 ||
        inst >= kSndInstruments || key > 127 || velocity < 1 || velocity > 127 || ms > 600000)
        die("--note INST:NOTE:VELOCITY:MS (INST below 768, NOTE 0 to 127, VELOCITY 1 to 127)");
    std::vector<u8> file;
    if (!read_file(bank, &file)) die(std::string("cannot read ") + bank);
    if (snd_setup(0, code, 2, 7, 8, 1, 1) != SND_OK) die("the engine does not set up");
    void* image = snd_alloc(u32(file.size()));
    if (!image) die("out of memory");
    memcpy(image, file.data(), file.size());
    if (!snd_openMemoryResourceFile(image, u32(file.size())))
        die(std::string(bank) + ": not an IREZ file");
    auto* song = static_cast<SndSong*>(snd_alloc(sizeof(SndSong)));
    if (!song) die("out of memory");
    memset(song, 0, sizeof *song);
    snd_resetChannels(song, -1, true);
    song->volume = 127;
    song->velocity_curve = 4;
    if (snd_loadInstrument(song, s32(inst)) != SND_OK)
        die("instrument " + std::to_string(inst) + " cannot be built from " + bank);
    snd_startNote(song, s32(inst), 0, 0, s32(key), s32(velocity));
    u32 rate = snd_sampleRate(code);
    std::vector<u8> pcm;
    u64 held = u64(ms) * rate / 1000;
    // The note is released at the first slice's end at or after MS.
    while (pcm.size() / 4 < held && mix_into(&pcm)) {
    }
    snd_releaseNote(song, 0, s32(key));
    u64 limit = held + u64(seconds * rate);
    while (pcm.size() / 4 < limit && snd_anyVoiceActive() && mix_into(&pcm)) {
    }
    if (pcm.size() / 4 > limit) pcm.resize(limit * 4);
    if (!write_wav(out, rate, pcm)) die(std::string("cannot write ") + out);
}

// A MIDI file played as a song through the bank's instruments.
void play_midi(const char* bank, const char* midi, u32 code, double seconds, s32 seek_ms,
               bool length_only, const char* out) {
    std::vector<u8> file, song_file;
    if (!read_file(bank, &file)) die(std::string("cannot read ") + bank);
    if (!read_file(midi, &song_file)) die(std::string("cannot read ") + midi);
    if (snd_setup(0, code, 2, 7, 24, 4, 2) != SND_OK) die("the engine does not set up");
    void* image = snd_alloc(u32(file.size()));
    void* data = snd_alloc(u32(song_file.size()) + 1);
    if (!image || !data) die("out of memory");
    memcpy(image, file.data(), file.size());
    memcpy(data, song_file.data(), song_file.size());
    if (!snd_openMemoryResourceFile(image, u32(file.size())))
        die(std::string(bank) + ": not an IREZ file");
    SndSong* song = snd_createSong(0, data, u32(song_file.size()));
    if (!song) die("out of memory");
    song->midi_voices = 24;
    song->mix_level = 4;
    song->sample_voices = 2;
    s32 r = snd_parseMidiFile(song);
    if (r != SND_OK)
        die(std::string(midi) + ": not a playable MIDI file (error " + std::to_string(r) + ")");
    if (length_only) {
        s32 e1 = 0, e2 = 0;
        u32 us = snd_songDurationMicroseconds(song, &e1);
        u32 ticks = snd_songDurationTicks(song, &e2);
        printf("micros %u ticks %u\n", us, ticks);
        return;
    }
    r = snd_loadSongInstruments(song, nullptr, true);
    if (r != SND_OK)
        die("the song's instruments cannot be loaded (error " + std::to_string(r) + ")");
    r = snd_startSong(song, nullptr, false, false);
    if (r != SND_OK) die("the song does not start (error " + std::to_string(r) + ")");
    if (seek_ms > 0) snd_seekSongMicroseconds(song, u32(seek_ms) * 1000);
    u32 rate = snd_sampleRate(code);
    std::vector<u8> pcm;
    // At most ten minutes of song, then S seconds for its notes to end.
    while (!song->finished && pcm.size() / 4 < u64(rate) * 600 && mix_into(&pcm)) {
    }
    u64 limit = pcm.size() / 4 + u64(seconds * rate);
    snd_stopSong(song, 0);
    while (pcm.size() / 4 < limit && snd_anyVoiceActive() && mix_into(&pcm)) {
    }
    if (pcm.size() / 4 > limit) pcm.resize(limit * 4);
    if (!write_wav(out, rate, pcm)) die(std::string("cannot write ") + out);
}

} // namespace

int main(int argc, char** argv) {
    u32 code = 6;
    double pitch = 1.0, seconds = 1.0;
    s32 volume = 127;
    u32 reverb = 0, buffer_bytes = 2000;
    bool as_stream = false;
    const char* resource = nullptr;
    const char* bank = nullptr;
    const char* note = nullptr;
    const char* midi = nullptr;
    s32 seek_ms = 0;
    bool length_only = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(kHelp, stdout);
            return 0;
        }
        bool value = i + 1 < argc;
        if (a == "--rate" && value)
            code = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--pitch" && value)
            pitch = atof(argv[++i]);
        else if (a == "--seconds" && value)
            seconds = atof(argv[++i]);
        else if (a == "--volume" && value)
            volume = s32(strtol(argv[++i], nullptr, 0));
        else if (a == "--resource" && value)
            resource = argv[++i];
        else if (a == "--reverb" && value)
            reverb = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--buffer" && value)
            buffer_bytes = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--stream")
            as_stream = true;
        else if (a == "--bank" && value)
            bank = argv[++i];
        else if (a == "--note" && value)
            note = argv[++i];
        else if (a == "--midi" && value)
            midi = argv[++i];
        else if (a == "--seek" && value)
            seek_ms = s32(strtol(argv[++i], nullptr, 0));
        else if (a == "--length")
            length_only = true;
        else if (a.size() > 1 && a[0] == '-')
            die("unknown option " + a + " (see --help)");
        else
            files.push_back(argv[i]);
    }
    if (code > 7) die("--rate is 0 to 7");
    if (midi) {
        if (!bank || note || files.size() != (length_only ? 0u : 1u)) {
            fputs(kHelp, stderr);
            return 2;
        }
        if (!(seconds > 0 && seconds <= 600)) die("--seconds is above 0 and at most 600");
        if (seek_ms < 0 || seek_ms > 600000) die("--seek is 0 to 600000");
        play_midi(bank, midi, code, seconds, seek_ms, length_only, length_only ? "" : files[0]);
        return 0;
    }
    if (bank || note) {
        if (!bank || !note || files.size() != 1) {
            fputs(kHelp, stderr);
            return 2;
        }
        if (!(seconds > 0 && seconds <= 600)) die("--seconds is above 0 and at most 600");
        play_note(bank, note, code, seconds, files[0]);
        return 0;
    }
    if (files.size() != 2) {
        fputs(kHelp, stderr);
        return 2;
    }
    if (!(pitch > 0 && pitch < 16)) die("--pitch is above 0 and below 16");
    if (!(seconds > 0 && seconds <= 600)) die("--seconds is above 0 and at most 600");
    if (volume < 0 || volume > 127) die("--volume is 0 to 127");
    std::vector<u8> input;
    if (!read_file(files[0], &input)) die(std::string("cannot read ") + files[0]);
    if (reverb > 11 || (reverb != 0 && reverb < 2)) die("--reverb is 2 to 11");
    if (buffer_bytes < 64 || buffer_bytes > 1000000) die("--buffer is 64 to 1000000");
    if (snd_setup(0, code, 2, reverb ? 3 : 7, 0, 1, 1) != SND_OK) die("the engine does not set up");
    if (reverb) {
        snd_setReverbType(reverb);
        snd_mixer->keep_running = 1; // the tail is mixed for the whole time asked for
    }
    auto* sample = static_cast<SndSample*>(snd_alloc(sizeof(SndSample)));
    std::string e =
        resource ? sample_of_resource(input, resource, sample) : sample_of_wav(input, sample);
    if (!e.empty()) die(std::string(files[0]) + ": " + e);
    SndStream* stream = nullptr;
    if (as_stream) {
        g_source = Source{sample, 0};
        u32 rate16 = u32(double(sample->rate) * pitch);
        stream = snd_streamCreate(0, 0, fill_from_sample, buffer_bytes, rate16, sample->bits,
                                  sample->channels);
        if (!stream) die("the stream cannot be made");
        snd_streamSetVolume(stream, volume, false);
        if (reverb) snd_streamSetReverb(stream, true);
        if (snd_streamStart(stream) != SND_OK) die("the stream cannot start");
    } else {
        sample->loop_count = 0;
        s32 v = snd_startSample(sample, 0, volume, 0, nullptr, nullptr, 0);
        if (v < 0) die("the sample cannot be played");
        SndVoice* voice = &snd_mixer->voices[v];
        voice->pitch = u32(double(voice->pitch) * pitch);
        if (reverb) snd_setVoiceReverb(v, true);
        snd_playVoice(v);
    }
    u32 rate = snd_sampleRate(code), bytes = snd_outputBytesPerSlice();
    u64 frames = u64(seconds * rate);
    std::vector<u8> pcm;
    std::vector<u8> slice(bytes);
    while (pcm.size() / 4 < frames) {
        if (!snd_mixSlice(0, slice.data(), bytes, snd_outputFramesPerSlice())) break;
        pcm.insert(pcm.end(), slice.begin(), slice.end());
        snd_streamTrackPlayed();
        if (stream && !snd_streamIsValid(stream) && !reverb) break;
    }
    if (pcm.size() / 4 > frames) pcm.resize(frames * 4);
    if (!write_wav(files[1], rate, pcm)) die(std::string("cannot write ") + files[1]);
    return 0;
}
