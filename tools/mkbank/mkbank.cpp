// mkbank: writes an "IREZ" sound bank from WAV samples and a text description.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/snd_scramble_key.h"
#include "tools/common/host_files.h"
#include "tools/mkbank/bank_lzss.h"
#include "tools/mkbank/bank_sf2.h"

namespace {

const char kHelp[] =
    "usage: mkbank [--sf2 FONT] DESCRIPTION OUT\n"
    "Writes the IREZ sound bank OUT from the text DESCRIPTION; WAV paths in it are relative to\n"
    "the description's folder. --sf2 also writes the same samples and instruments as the\n"
    "SoundFont 2 file FONT (instrument ids below 128 as presets of bank 0: envelope, pitch\n"
    "LFO, key splits and loops; filters and other LFOs are not carried over). One statement a "
    "line, '#' starts a comment, texts with blanks\n"
    "in double quotes:\n"
    "  bank NUMBER NAME [TEXT]          the \"BANK\" resource (id 0)\n"
    "  version MAJOR MINOR SUB          the \"VERS\" resource (id 0)\n"
    "  sample ID WAV [root KEY] [loop START END] [name NAME] [compress | scramble]\n"
    "      a \"snd \" resource from a PCM WAV (8 or 16 bits, mono or stereo) in the engine's\n"
    "      header form; compress stores it as \"csnd\" (LZSS and the delta method of its\n"
    "      format), scramble as \"esnd\"; a loop in frames, END exclusive\n"
    "  instrument ID SAMPLE [root KEY] [pan PAN] [name NAME] [rate] [nomod]\n"
    "             [adsr LEVEL:TIME:FLAG,...] [lfo DEST:WAVE:PERIOD:STEADY:DEPTH]...\n"
    "             [filter CUTOFF:RESONANCE:AMOUNT] [split LOW:HIGH:SAMPLE]...\n"
    "      an \"INST\" resource playing that sample id (with splits: each key range LOW to HIGH\n"
    "      its own sample; SAMPLE is then not played); rate plays samples at their own rate\n"
    "      (else 22050 Hz is the root key's); adsr gives up to 8 envelope stages (level 4096 =\n"
    "      full, time in microseconds, FLAG SUST, LAST, RELS or -), lfo up to 6 oscillators\n"
    "      (DEST PITC, VOLU, PAN, LPFR, LPAM or LPRE; WAVE SINE, SAW2, SAWT, SQUA or SQU2;\n"
    "      PERIOD in microseconds; depths in the destination's units), filter the low-pass\n"
    "      filter; nomod leaves out the modulation wheel's vibrato\n"
    "The sample resource: 16-bit format 3, then a 124-byte header: codec \"none\", rate 16.16,\n"
    "frames, bytes, loop start, loop end (32 bits each), root key, channels, bits (16 bits\n"
    "each), zeros; then the data (16-bit samples big-endian, 8-bit unsigned). All numbers of\n"
    "the bank are big-endian.\n";

struct Resource {
    std::string type;
    int32_t id;
    std::string name;
    std::vector<uint8_t> data;
};

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}

void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

[[noreturn]] void die(const std::string& where, const std::string& what) {
    fprintf(stderr, "mkbank: %s: %s\n", where.c_str(), what.c_str());
    exit(1);
}

// The whole file, or false with *why ("x: Is a directory").
bool read_file(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
    return hostfiles::read_all(path.c_str(), out, why);
}

// The whole of data as the file path, or a message and exit status 1 (a new file is removed).
void write_or_die(const char* path, const std::vector<uint8_t>& data) {
    hostfiles::Output out;
    std::string why;
    if (!hostfiles::open_output(path, &out, &why) ||
        !hostfiles::write_all(&out, data.data(), data.size(), &why) ||
        !hostfiles::finish(&out, &why)) {
        hostfiles::abandon(&out);
        fprintf(stderr, "mkbank: %s\n", why.c_str());
        exit(1);
    }
}

uint32_t le(const std::vector<uint8_t>& d, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v |= uint32_t(d[at + i]) << (8 * i);
    return v;
}

struct Wav {
    uint32_t rate = 0, channels = 0, bits = 0;
    std::vector<uint8_t> data; // as stored (little-endian 16-bit)
};

std::string read_wav(const std::string& path, Wav* w) {
    std::vector<uint8_t> d;
    std::string why;
    if (!read_file(path, &d, &why)) return why;
    if (d.size() < 12 || memcmp(d.data(), "RIFF", 4) || memcmp(d.data() + 8, "WAVE", 4))
        return path + " is no RIFF/WAVE file";
    bool fmt = false;
    for (size_t at = 12; at + 8 <= d.size();) {
        uint32_t len = le(d, at + 4, 4);
        if (len > d.size() - at - 8) return path + ": a chunk runs past the file";
        if (!memcmp(&d[at], "fmt ", 4) && len >= 16) {
            if (le(d, at + 8, 2) != 1) return path + " is not PCM";
            w->channels = le(d, at + 10, 2);
            w->rate = le(d, at + 12, 4);
            w->bits = le(d, at + 22, 2);
            fmt = true;
        } else if (!memcmp(&d[at], "data", 4)) {
            w->data.assign(d.begin() + long(at) + 8, d.begin() + long(at) + 8 + len);
        }
        at += 8 + len + (len & 1);
    }
    if (!fmt || w->data.empty()) return path + " has no format or no data";
    if ((w->bits != 8 && w->bits != 16) || (w->channels != 1 && w->channels != 2))
        return path + ": only 8- or 16-bit mono or stereo samples";
    if (w->rate == 0 || w->rate > 65535) return path + ": rate out of range";
    return "";
}

std::vector<std::string> tokens(const std::string& line, std::string* error) {
    std::vector<std::string> t;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '#') break;
        if (isspace(u_char(line[i]))) {
            i++;
            continue;
        }
        std::string tok;
        if (line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *error = "unterminated text";
                return {};
            }
            tok = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !isspace(u_char(line[i])))
                tok += line[i++];
        }
        t.push_back(tok);
    }
    return t;
}

bool number(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    long v = strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::vector<uint8_t> sample_resource(const Wav& w, long root, long loop_start, long loop_end) {
    uint32_t frame_bytes = w.channels * w.bits / 8;
    uint32_t frames = uint32_t(w.data.size() / frame_bytes);
    std::vector<uint8_t> r;
    put16(r, 3);
    size_t header = r.size();
    r.insert(r.end(), {'n', 'o', 'n', 'e'});
    put32(r, w.rate << 16);
    put32(r, frames);
    put32(r, frames * frame_bytes);
    put32(r, uint32_t(loop_start));
    put32(r, uint32_t(loop_end));
    put16(r, uint16_t(root));
    put16(r, uint16_t(w.channels));
    put16(r, uint16_t(w.bits));
    r.resize(header + 124, 0);
    for (size_t i = 0; i + w.bits / 8 <= frames * size_t(frame_bytes); i += w.bits / 8) {
        if (w.bits == 8) {
            r.push_back(w.data[i]);
        } else {
            r.push_back(w.data[i + 1]);
            r.push_back(w.data[i]);
        }
    }
    return r;
}

std::vector<uint8_t> compress(std::vector<uint8_t> data, int method) {
    std::vector<uint8_t> out;
    out.push_back(uint8_t(method));
    out.push_back(uint8_t(data.size() >> 16));
    out.push_back(uint8_t(data.size() >> 8));
    out.push_back(uint8_t(data.size()));
    delta_encode(data, method);
    std::vector<uint8_t> z = lzss_encode(data);
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

void scramble(std::vector<uint8_t>& d) {
    uint16_t state = kSndScrambleSeed;
    for (uint8_t& b : d) {
        uint8_t c = uint8_t(b ^ (state >> 8));
        b = c;
        state = snd_scrambleNext(state, c);
    }
}

// The extended data of an instrument: its tags as written, their count, the key splits.
struct Extended {
    bool rate = false, nomod = false;
    std::vector<sf2::Stage> stages;
    std::vector<sf2::Lfo> lfos;
    std::vector<uint8_t> tags;
    int count = 0, lfo_count = 0;
    std::vector<long> splits; // low, high, sample, unused
};

std::vector<std::string> fields(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        size_t end = s.find(sep, at);
        out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

bool code_of(std::string c, uint32_t* out) {
    if (c == "-") c = "NONE";
    if (c == "PAN") c = "PAN ";
    if (c.size() != 4) return false;
    *out = uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
    return true;
}

void put_code(std::vector<uint8_t>& v, uint32_t c) {
    put32(v, c);
}

// adsr, lfo, filter and split values; an error text or "".
std::string extended_word(const std::string& k, const std::string& value, Extended* x) {
    if (k == "adsr") {
        std::vector<std::string> stages = fields(value, ',');
        if (stages.size() > 8) return "adsr has at most 8 stages";
        put_code(x->tags, 0x41445352); // "ADSR"
        x->tags.push_back(uint8_t(stages.size()));
        for (const std::string& st : stages) {
            std::vector<std::string> f = fields(st, ':');
            long level, time;
            uint32_t flag;
            if (f.size() != 3 || !number(f[0], -0x7FFFFFFFL, 0x7FFFFFFFL, &level) ||
                !number(f[1], 0, 0x7FFFFFFFL, &time) || !code_of(f[2], &flag))
                return "adsr LEVEL:TIME:FLAG,... (FLAG SUST, LAST, RELS or -)";
            put32(x->tags, uint32_t(level));
            put32(x->tags, uint32_t(time));
            put_code(x->tags, flag);
            x->stages.push_back(sf2::Stage{level, time, f[2]});
        }
        x->count++;
        return "";
    }
    if (k == "lfo") {
        std::vector<std::string> f = fields(value, ':');
        uint32_t dest = 0, wave = 0;
        long period = 0, steady = 0, depth = 0;
        if (f.size() != 5 || !code_of(f[0], &dest) || !code_of(f[1], &wave) ||
            !number(f[2], 0, 0x7FFFFFFFL, &period) ||
            !number(f[3], -0x7FFFFFFFL, 0x7FFFFFFFL, &steady) ||
            !number(f[4], -0x7FFFFFFFL, 0x7FFFFFFFL, &depth))
            return "lfo DEST:WAVE:PERIOD:STEADY:DEPTH";
        if (++x->lfo_count > 6) return "an instrument has at most 6 lfo";
        put_code(x->tags, dest);
        x->tags.push_back(1); // its envelope: full depth at once
        put32(x->tags, 0x10000);
        put32(x->tags, 0);
        put_code(x->tags, 0x4C415354); // "LAST"
        put32(x->tags, uint32_t(period));
        put_code(x->tags, wave);
        put32(x->tags, uint32_t(steady));
        put32(x->tags, uint32_t(depth));
        x->lfos.push_back(sf2::Lfo{f[0], f[1], period, steady, depth});
        x->count++;
        return "";
    }
    if (k == "filter") {
        std::vector<std::string> f = fields(value, ':');
        long c, r, a;
        if (f.size() != 3 || !number(f[0], 0, 0x7FFF, &c) || !number(f[1], 0, 256, &r) ||
            !number(f[2], -255, 255, &a))
            return "filter CUTOFF:RESONANCE:AMOUNT (0 to 32767, 0 to 256, -255 to 255)";
        put_code(x->tags, 0x4C504746); // "LPGF"
        put32(x->tags, uint32_t(c));
        put32(x->tags, uint32_t(r));
        put32(x->tags, uint32_t(a));
        x->count++;
        return "";
    }
    std::vector<std::string> f = fields(value, ':');
    long low, high, sample;
    if (f.size() != 3 || !number(f[0], 0, 127, &low) || !number(f[1], low, 127, &high) ||
        !number(f[2], 0, 32767, &sample))
        return "split LOW:HIGH:SAMPLE (keys 0 to 127, LOW at most HIGH)";
    if (x->splits.size() / 4 >= 128) return "at most 128 splits";
    x->splits.insert(x->splits.end(), {low, high, sample, 0});
    return "";
}

// What the SoundFont is made of.
std::vector<sf2::Sample> g_samples;
std::vector<sf2::Instrument> g_instruments;

sf2::Sample sf2_sample(int32_t id, const Wav& w, long root, long loop_start, long loop_end) {
    sf2::Sample s{id, {}, w.rate, uint32_t(root), uint32_t(loop_start), uint32_t(loop_end)};
    uint32_t frame = w.channels * w.bits / 8;
    for (size_t at = 0; at + frame <= w.data.size(); at += frame)
        s.pcm.push_back(w.bits == 8 ? int16_t((w.data[at] - 128) * 256)
                                    : int16_t(w.data[at] | w.data[at + 1] << 8));
    return s;
}

// One statement; an error text or "".
std::string statement(const std::vector<std::string>& t, const std::string& folder,
                      std::vector<Resource>* out) {
    const std::string& verb = t[0];
    long v[3];
    if (verb == "bank") {
        if (t.size() < 3 || t.size() > 4 || !number(t[1], 0, 0xFFFFFFFFL, &v[0]))
            return "bank NUMBER NAME [TEXT]";
        Resource r{"BANK", 0, "", {}};
        put32(r.data, uint32_t(v[0]));
        r.data.insert(r.data.end(), t[2].begin(), t[2].end());
        r.data.push_back(0);
        std::string text = t.size() > 3 ? t[3] : "";
        r.data.insert(r.data.end(), text.begin(), text.end());
        r.data.push_back(0);
        out->push_back(r);
        return "";
    }
    if (verb == "version") {
        if (t.size() != 4) return "version MAJOR MINOR SUB";
        Resource r{"VERS", 0, "", {}};
        for (int i = 0; i < 3; i++) {
            if (!number(t[1 + i], 0, 65535, &v[i])) return "version numbers are 0 to 65535";
            put16(r.data, uint16_t(v[i]));
        }
        out->push_back(r);
        return "";
    }
    if (verb == "sample" || verb == "instrument") {
        if (t.size() < 3 || !number(t[1], -0x7FFFFFFFL - 1, 0x7FFFFFFFL, &v[0]))
            return verb + " ID ...";
        long root = 60, loop_start = 0, loop_end = 0, pan = 0, sample = 0;
        bool packed = false, scrambled = false;
        std::string name;
        Extended x;
        if (verb == "instrument" && !number(t[2], 0, 32767, &sample))
            return "instrument SAMPLE is a sample id of 0 to 32767";
        for (size_t i = 3; i < t.size(); i++) {
            const std::string& k = t[i];
            if (k == "root" && i + 1 < t.size()) {
                if (!number(t[++i], 0, 127, &root)) return "root KEY is 0 to 127";
            } else if (k == "pan" && i + 1 < t.size() && verb == "instrument") {
                if (!number(t[++i], -63, 63, &pan)) return "pan is -63 to 63";
            } else if (k == "name" && i + 1 < t.size()) {
                name = t[++i];
                if (name.size() > 255) return "a name has at most 255 characters";
            } else if (k == "loop" && i + 2 < t.size() && verb == "sample") {
                if (!number(t[i + 1], 0, 0xFFFFF, &loop_start) ||
                    !number(t[i + 2], 0, 0xFFFFF, &loop_end) || loop_end <= loop_start)
                    return "loop START END in frames, START below END";
                i += 2;
            } else if (verb == "instrument" && (k == "rate" || k == "nomod")) {
                (k == "rate" ? x.rate : x.nomod) = true;
            } else if (verb == "instrument" && i + 1 < t.size() &&
                       (k == "adsr" || k == "lfo" || k == "filter" || k == "split")) {
                std::string e = extended_word(k, t[++i], &x);
                if (!e.empty()) return e;
            } else if (k == "compress" && verb == "sample") {
                packed = true;
            } else if (k == "scramble" && verb == "sample") {
                scrambled = true;
            } else {
                return "unknown word '" + k + "'";
            }
        }
        if (packed && scrambled) return "a sample is compressed or scrambled, not both";
        if (verb == "instrument") {
            Resource r{"INST", int32_t(v[0]), name, {}};
            put16(r.data, uint16_t(sample));
            put16(r.data, uint16_t(root));
            r.data.push_back(uint8_t(int8_t(pan)));
            bool extended = !x.tags.empty() || x.nomod;
            r.data.push_back(uint8_t((extended ? 2 : 0) | (x.rate ? 8 : 0)));
            r.data.insert(r.data.end(), {0, 0});
            put16(r.data, 0);   // root adjustment
            put16(r.data, 100); // volume percentage
            put16(r.data, uint16_t(x.splits.size() / 4));
            for (size_t k = 0; k < x.splits.size(); k += 4) {
                r.data.push_back(uint8_t(x.splits[k]));
                r.data.push_back(uint8_t(x.splits[k + 1]));
                put16(r.data, uint16_t(x.splits[k + 2]));
                put16(r.data, 0);
                put16(r.data, 100);
            }
            if (extended) {
                put16(r.data, 0x8000);
                put16(r.data, 0);
                r.data.insert(r.data.end(), 14, 0); // two empty names, 12 bytes
                r.data.push_back(uint8_t(x.count + (x.nomod ? 1 : 0)));
                if (x.nomod) r.data.insert(r.data.end(), {'D', 'M', 'O', 'D'});
                r.data.insert(r.data.end(), x.tags.begin(), x.tags.end());
            }
            out->push_back(r);
            sf2::Instrument si{int32_t(v[0]), name, uint32_t(root), x.rate, {}, x.stages, x.lfos};
            for (size_t k = 0; k + 4 <= x.splits.size() && x.splits.size() > 4; k += 4)
                si.zones.push_back(
                    {int(x.splits[k]), int(x.splits[k + 1]), int32_t(x.splits[k + 2])});
            if (si.zones.empty()) si.zones.push_back({0, 127, int32_t(sample)});
            g_instruments.push_back(si);
            return "";
        }
        Wav w;
        std::string e = read_wav(folder + t[2], &w);
        if (!e.empty()) return e;
        uint32_t frames = uint32_t(w.data.size() / (w.channels * w.bits / 8));
        if (frames == 0 || frames > 0xFFFFF) return t[2] + ": 1 to 1048575 frames";
        if (loop_end > long(frames)) return "the loop ends past the sample";
        std::vector<uint8_t> data = sample_resource(w, root, loop_start, loop_end);
        std::string type = "snd ";
        if (packed) {
            int method = (w.bits == 16 ? 2 : 0) + (w.channels == 2 ? 1 : 0);
            if (data.size() > 0xFFFFFF) return "a compressed sample has at most 16 MB";
            data = compress(data, method);
            type = "csnd";
        } else if (scrambled) {
            scramble(data);
            type = "esnd";
        }
        out->push_back(Resource{type, int32_t(v[0]), name, data});
        g_samples.push_back(sf2_sample(int32_t(v[0]), w, root, loop_start, loop_end));
        return "";
    }
    return "unknown statement '" + verb + "'";
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(kHelp, stdout);
        return 0;
    }
    const char* font = nullptr;
    if (argc == 5 && !strcmp(argv[1], "--sf2")) {
        font = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        fputs(kHelp, stderr);
        return 2;
    }
    std::string desc = argv[1];
    std::vector<uint8_t> text;
    std::string why;
    if (!read_file(desc, &text, &why)) {
        fprintf(stderr, "mkbank: %s\n", why.c_str());
        return 1;
    }
    size_t slash = desc.rfind('/');
    std::string folder = slash == std::string::npos ? "" : desc.substr(0, slash + 1);
    std::vector<Resource> resources;
    std::string all(text.begin(), text.end());
    size_t line_no = 0;
    for (size_t at = 0; at <= all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        line_no++;
        std::string error;
        std::vector<std::string> t = tokens(line, &error);
        if (t.empty() && error.empty()) continue;
        if (error.empty()) error = statement(t, folder, &resources);
        if (!error.empty()) die(desc + ":" + std::to_string(line_no), error);
    }
    std::vector<uint8_t> out = {'I', 'R', 'E', 'Z', 0, 0, 0, 1};
    put32(out, uint32_t(resources.size()));
    // Each entry names the next one's offset; the last names the end of the file.
    for (const Resource& r : resources) {
        size_t entry = out.size();
        size_t next = entry + 17 + r.name.size() + r.data.size();
        if (next > 0xFFFFFFF0u) die(argv[2], "the bank would exceed 4 GB");
        put32(out, uint32_t(next));
        out.insert(out.end(), r.type.begin(), r.type.end());
        put32(out, uint32_t(r.id));
        out.push_back(uint8_t(r.name.size()));
        out.insert(out.end(), r.name.begin(), r.name.end());
        put32(out, uint32_t(r.data.size()));
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    write_or_die(argv[2], out);
    if (font) {
        std::string error;
        std::vector<uint8_t> sf = sf2::write(g_samples, g_instruments, &error);
        if (!error.empty()) die(font, error);
        write_or_die(font, sf);
    }
    return 0;
}
