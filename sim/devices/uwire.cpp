// The uWire serial bus controller (0xFFFB3000, 16-bit registers 2 bytes apart: UWIRE_TDR/RDR, UWIRE_CSR,
// UWIRE_SR1 to UWIRE_SR5) with a device on each of its four chip selects. A write of UWIRE_TDR shifts out the
// write count's top bits of it; a UWIRE_CSR write with the start bit reads the read count's bits from
// the selected device into RDR and sets read-data-ready. While a transfer runs the chip-select
// busy bit is set; its end, 2 us per bit later, pulses interrupt line 49 (so does asserting a
// chip select). Each device records
// the words written to it and answers reads from a queue of words (0 when empty); a device set
// mute never answers. Control verbs (device "uwire"): status, words CS (the words written, and
// cleared), answer CS WORD..., mute CS 0|1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ruda/omap/board/board_regs.h"
#include "ruda/omap/uwire/uwire_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"
#include "sim/sim.h"

namespace sim {

namespace {

constexpr uint32_t kBase = regblock::uwire.phys, kSize = regblock::uwire.length;
constexpr uint64_t kTicksPerBit = kTicksPerSecond / 500000;

struct Device {
    std::vector<uint16_t> written, answers;
    bool mute = false;
};

struct Uwire {
    uint16_t csr, rdr, sr[5];
    Device dev[4];
    uint32_t transfers, unselected;
    int event = -1;
} g;

unsigned selected() {
    return g.csr >> 10 & 3;
}

void done(void* ctx) {
    models_lock();
    g.event = -1;
    bool read = ctx != nullptr;
    Device& d = g.dev[selected()];
    if (read && !d.mute) {
        unsigned bits = g.csr & 0x1F;
        uint16_t word = 0;
        if (!d.answers.empty()) {
            word = d.answers.front();
            d.answers.erase(d.answers.begin());
        }
        g.rdr = uint16_t(bits >= 16 ? word : word & ((1u << bits) - 1));
        g.csr |= UWIRE_READY;
    }
    g.csr &= uint16_t(~UWIRE_BUSY);
    intc_pulse(IRQ_UWIRE);
    models_unlock();
}

void start(bool read, unsigned bits) {
    if (g.event >= 0) cancel_event(g.event);
    g.transfers++;
    if (!(g.csr & UWIRE_CS_CMD)) g.unselected++;
    g.csr |= UWIRE_BUSY;
    if (read) g.csr &= uint16_t(~UWIRE_READY);
    g.event = schedule_event(ticks() + (bits ? bits : 1) * kTicksPerBit, done, read ? &g : nullptr);
}

uint32_t read_reg(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = 0;
    if (off == UWIRE_TDR) {
        v = g.rdr;
        g.csr &= uint16_t(~UWIRE_READY);
    } else if (off == UWIRE_CSR) {
        v = g.csr;
    } else if (off >= UWIRE_SR1 && off <= UWIRE_SR5) {
        v = g.sr[(off - UWIRE_SR1) / 2];
    }
    models_unlock();
    return v;
}

void write_reg(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    uint16_t v = uint16_t(value);
    if (off == UWIRE_TDR) {
        unsigned bits = g.csr >> 5 & 0x1F;
        if (bits) {
            // The word's top bits go out first.
            uint16_t word = uint16_t(bits >= 16 ? v : v >> (16 - bits));
            g.dev[selected()].written.push_back(word);
            start(false, bits);
        }
    } else if (off == UWIRE_CSR) {
        bool selecting = (v & UWIRE_CS_CMD) && !(g.csr & UWIRE_CS_CMD);
        g.csr = uint16_t((g.csr & (UWIRE_BUSY | UWIRE_READY)) | (v & ~(UWIRE_BUSY | UWIRE_READY | UWIRE_START)));
        if (v & UWIRE_START)
            start(true, v & 0x1F);
        else if (selecting)
            start(false, 1); // asserting the chip select completes like a one-bit transfer
    } else if (off >= UWIRE_SR1 && off <= UWIRE_SR5) {
        g.sr[(off - UWIRE_SR1) / 2] = v;
    }
    models_unlock();
}

const DeviceOps kOps = {read_reg, write_reg};

int chip_select(const std::string& s) {
    if (s.size() != 1 || s[0] < '0' || s[0] > '3') return -1;
    return s[0] - '0';
}

std::string control(const std::vector<std::string>& args) {
    const char* usage =
        "error usage: uwire status | uwire words CS | uwire answer CS WORD... | uwire mute CS 0|1";
    models_lock();
    std::string reply;
    if (args.size() == 1 && args[0] == "status") {
        char buf[160];
        snprintf(buf, sizeof buf,
                 "ok csr %#06x sr1 %#06x sr2 %#06x sr3 %#06x transfers %u unselected %u", g.csr,
                 g.sr[0], g.sr[1], g.sr[2], g.transfers, g.unselected);
        reply = buf;
    } else if (args.size() == 2 && args[0] == "words" && chip_select(args[1]) >= 0) {
        Device& d = g.dev[chip_select(args[1])];
        reply = "ok";
        for (uint16_t w : d.written) {
            char buf[12];
            snprintf(buf, sizeof buf, " %#x", w);
            reply += buf;
        }
        d.written.clear();
    } else if (args.size() >= 3 && args[0] == "answer" && chip_select(args[1]) >= 0) {
        Device& d = g.dev[chip_select(args[1])];
        reply = "ok";
        for (size_t i = 2; i < args.size(); i++) {
            char* end;
            unsigned long w = strtoul(args[i].c_str(), &end, 0);
            if (*end || w > 0xFFFF) {
                reply = "error bad word " + args[i];
                break;
            }
            d.answers.push_back(uint16_t(w));
        }
    } else if (args.size() == 3 && args[0] == "mute" && chip_select(args[1]) >= 0 &&
               (args[2] == "0" || args[2] == "1")) {
        g.dev[chip_select(args[1])].mute = args[2] == "1";
        reply = "ok";
    } else {
        reply = usage;
    }
    models_unlock();
    return reply;
}

} // namespace

void uwire_model_init() {
    models_lock();
    g = Uwire{};
    models_unlock();
    map_device(kBase, kSize, &kOps, nullptr, "uWire");
    control_register("uwire", control,
                     "status | words CS | answer CS WORD... | mute CS 0|1");
}

} // namespace sim
