// SoundFont 2 output: the samples' data once, a sample header per instrument zone (at the
// sample's own rate, or at 22050 Hz for an instrument that plays its samples at the engine's
// base rate), and the envelope and pitch LFO as generators.
#include "tools/mkbank/bank_sf2.h"

#include <cmath>
#include <cstring>
#include <map>

namespace sf2 {
namespace {

void le16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void le32(std::vector<uint8_t>& v, uint32_t x) {
    le16(v, x & 0xFFFF);
    le16(v, x >> 16);
}

void name20(std::vector<uint8_t>& v, const std::string& s) {
    char n[20] = {};
    strncpy(n, s.c_str(), 19);
    v.insert(v.end(), n, n + 20);
}

void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    le32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

std::vector<uint8_t> list(const char* type, const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> b(type, type + 4);
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

void gen(std::vector<uint8_t>& v, uint16_t op, int32_t amount) {
    le16(v, op);
    le16(v, uint16_t(int16_t(amount)));
}

int32_t timecents(long micros) {
    if (micros <= 1000) return -12000; // as good as instant
    double t = 1200.0 * std::log2(double(micros) / 1e6);
    return int32_t(std::lround(t < -12000 ? -12000 : t > 8000 ? 8000 : t));
}

// The engine's envelope as attack, decay to the sustain and release.
struct Envelope {
    long attack = 0, decay = 0, release = 0;
    double sustain = 1.0;
};

Envelope envelope_of(const std::vector<Stage>& st) {
    Envelope e;
    if (st.empty()) return e;
    size_t sust = st.size();
    for (size_t i = 0; i < st.size(); i++)
        if (st[i].flag == "SUST") {
            sust = i;
            break;
        }
    if (sust == st.size()) { // no sustain: the stages play through, held or not
        e.attack = st[0].time;
        e.sustain = st.back().level / 4096.0;
        return e;
    }
    e.attack = sust > 0 ? st[0].time : 0;
    e.decay = sust > 0 ? st[sust].time : 0;
    if (sust == 0) e.attack = st[0].time;
    e.sustain = st[sust].level > 0 ? st[sust].level / 4096.0 : 1.0;
    for (size_t i = sust + 1; i < st.size(); i++)
        e.release += st[i].time;
    return e;
}

} // namespace

std::vector<uint8_t> write(const std::vector<Sample>& samples,
                           const std::vector<Instrument>& instruments, std::string* error) {
    std::vector<uint8_t> smpl;
    std::map<int32_t, std::pair<uint32_t, const Sample*>> placed; // id -> first frame
    for (const Sample& s : samples) {
        placed[s.id] = {uint32_t(smpl.size() / 2), &s};
        for (int16_t v : s.pcm)
            le16(smpl, uint16_t(v));
        smpl.insert(smpl.end(), 46 * 2, 0);
    }
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr, pmod, imod;
    uint32_t pbags = 0, pgens = 0, ibags = 0, igens = 0, headers = 0, presets = 0;
    for (const Instrument& in : instruments) {
        if (in.id < 0 || in.id > 127) continue;
        name20(inst, in.name.empty() ? "inst" + std::to_string(in.id) : in.name);
        le16(inst, ibags);
        Envelope env = envelope_of(in.stages);
        for (const Zone& z : in.zones) {
            auto it = placed.find(z.sample);
            if (it == placed.end()) {
                *error = "instrument " + std::to_string(in.id) + " plays sample " +
                         std::to_string(z.sample) + ", which the bank does not hold";
                return {};
            }
            uint32_t first = it->second.first;
            const Sample& s = *it->second.second;
            name20(shdr, "s" + std::to_string(s.id) + "i" + std::to_string(in.id));
            le32(shdr, first);
            le32(shdr, first + uint32_t(s.pcm.size()));
            le32(shdr, first + s.loop_start);
            le32(shdr, first + s.loop_end);
            le32(shdr, in.own_rate ? s.rate : 22050);
            // The engine plays key k at the sample's pitch + (k - root) - (instrument root - 60).
            int root = int(s.root) + int(in.root) - 60;
            shdr.push_back(uint8_t(root < 0 ? 0 : root > 127 ? 127 : root));
            shdr.push_back(0);
            le16(shdr, 0);
            le16(shdr, 1); // mono
            le16(ibag, igens);
            le16(ibag, 0);
            ibags++;
            gen(igen, 43, z.low | z.high << 8);
            gen(igen, 34, timecents(env.attack));
            gen(igen, 36, timecents(env.decay));
            double cb = env.sustain >= 1   ? 0
                        : env.sustain <= 0 ? 1440
                                           : -200 * std::log10(env.sustain);
            gen(igen, 37, int32_t(std::lround(cb)));
            gen(igen, 38, timecents(env.release));
            igens += 5;
            for (const Lfo& l : in.lfos) {
                if (l.destination != "PITC" || l.period <= 0) continue;
                // The engine's LFO clock runs 11000 microseconds for each 11610 of a slice.
                double hz = 1e6 / (double(l.period) * 11610.0 / 11000.0);
                gen(igen, 24, int32_t(std::lround(1200 * std::log2(hz / 8.176))));
                gen(igen, 6, int32_t(std::lround(l.depth * 100.0 / 256.0)));
                igens += 2;
            }
            gen(igen, 54, s.loop_end > s.loop_start ? 1 : 0);
            gen(igen, 53, int32_t(headers));
            igens += 2;
            headers++;
        }
        name20(phdr, in.name.empty() ? "preset" + std::to_string(in.id) : in.name);
        le16(phdr, uint16_t(in.id));
        le16(phdr, 0);
        le16(phdr, pbags);
        le32(phdr, 0), le32(phdr, 0), le32(phdr, 0);
        le16(pbag, pgens);
        le16(pbag, 0);
        pbags++;
        gen(pgen, 41, int32_t(presets++));
        pgens++;
    }
    // The terminal records.
    name20(phdr, "EOP");
    le16(phdr, 0), le16(phdr, 0), le16(phdr, pbags);
    le32(phdr, 0), le32(phdr, 0), le32(phdr, 0);
    le16(pbag, pgens), le16(pbag, 0);
    gen(pgen, 0, 0);
    name20(inst, "EOI");
    le16(inst, ibags);
    le16(ibag, igens), le16(ibag, 0);
    gen(igen, 0, 0);
    name20(shdr, "EOS");
    shdr.insert(shdr.end(), 26, 0);
    pmod.assign(10, 0);
    imod.assign(10, 0);

    std::vector<uint8_t> info, ifil, isng = {'E', 'M', 'U', '8', '0', '0', '0', 0};
    le16(ifil, 2), le16(ifil, 1);
    chunk(info, "ifil", ifil);
    chunk(info, "isng", isng);
    std::vector<uint8_t> bank_name = {'m', 'k', 'b', 'a', 'n', 'k', 0, 0}; // even, terminated
    chunk(info, "INAM", bank_name);
    std::vector<uint8_t> sdta, pdta;
    chunk(sdta, "smpl", smpl);
    chunk(pdta, "phdr", phdr);
    chunk(pdta, "pbag", pbag);
    chunk(pdta, "pmod", pmod);
    chunk(pdta, "pgen", pgen);
    chunk(pdta, "inst", inst);
    chunk(pdta, "ibag", ibag);
    chunk(pdta, "imod", imod);
    chunk(pdta, "igen", igen);
    chunk(pdta, "shdr", shdr);
    std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
    chunk(body, "LIST", list("INFO", info));
    chunk(body, "LIST", list("sdta", sdta));
    chunk(body, "LIST", list("pdta", pdta));
    std::vector<uint8_t> out;
    chunk(out, "RIFF", body);
    return out;
}

} // namespace sf2
