// The modem's mailbox register area and memory-management unit: the start handshake (state 6,
// the image request on mailbox 1), answers to the handset's commands, the abort report, and the
// "modem" commands of the control socket ("code-md5 LENGTH" the digest of the image in code
// memory, which the model never runs). Writing 1 to the analogue baseband's register 30 of
// page 1 removes the power: the run ends as a power-off.
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ruda/omap/3.2/gsm-omap/gsm_regs.h"
#include "ruda/omap/board/board_regs.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/devices/modem/modem.h"
#include "sim/internal.h"

namespace sim {

namespace modem {
namespace {

constexpr unsigned kMmuEntries = 16;
constexpr unsigned kAbbPowerPage = 1, kAbbPowerReg = 30; // written 1: power off

// Replies to the handset's commands: code and the answer's identifier (0: none).
struct CommandInfo {
    uint16_t code, reply;
};
constexpr CommandInfo kCommands[] = {
    {0x01, 0},      {0x02, 0},      {0x03, 0x1000}, {0x04, 0},      {0x05, 0},      {0x06, 0},
    {0x07, 0x1001}, {0x08, 0x1002}, {0x09, 0},      {0x0A, 0},      {0x11, 0x1005}, {0x12, 0},
    {0x13, 0x1006}, {0x14, 0x1007}, {0x15, 0},      {0x16, 0},      {0x17, 0x1008}, {0x18, 0},
    {0x19, 0x1019}, {0x20, 0x1020}, {0x21, 0},      {0x22, 0x1022}, {0x23, 0x1023}, {0x30, 0x1030},
    {0x31, 0x1031}, {0x32, 0x1032}, {0x33, 0x1033}, {0x34, 0x1034}, {0x35, 0},      {0x40, 0x1040},
    {0x41, 0},
};

struct MmuEntry {
    uint32_t kind, va, pa_high, attrs;
};

struct Modem {
    uint16_t regs[regblock::modem_mailbox.length / 2]; // the register area as halfwords
    uint32_t mmu[regblock::modem_mmu.length / 4];
    MmuEntry entries[kMmuEntries];
    unsigned entry_count;
    uint32_t code_phys, code_size, channel_phys;
    bool started, restored, image_given;
    uint32_t ffs_offset, ffs_size;
    uint16_t battery_mv;
    bool hold_request, request_due; // the image request waits for "modem request"
    uint16_t abb[4][64];
    unsigned commands, unknown, serial_config;
    int last_serial_config;
    unsigned count_by_code[0x80];
    uint8_t last_octet4[0x80]; // octet 4 of each code's last command
} g;

uint16_t& reg(uint32_t off) {
    return g.regs[(off & 0x7FF) / 2];
}

Message slot(uint32_t base, unsigned n) {
    Message m;
    for (unsigned i = 0; i < 8; i++) {
        uint16_t h = reg(base + MB_SLOT_STRIDE * n + 2 * i);
        if (i & 1)
            m.w[i / 2] |= uint32_t(h) << 16;
        else
            m.w[i / 2] = h;
    }
    return m;
}

void put_slot(uint32_t base, unsigned n, const Message& m) {
    for (unsigned i = 0; i < 8; i++)
        reg(base + MB_SLOT_STRIDE * n + 2 * i) = uint16_t(m.w[i / 2] >> (i & 1 ? 16 : 0));
}

uint8_t byte_of(const Message& m, unsigned i) {
    return uint8_t(m.w[i / 4] >> (8 * (i % 4)));
}
void set_byte(Message& m, unsigned i, uint8_t v) {
    m.w[i / 4] = (m.w[i / 4] & ~(0xFFu << (8 * (i % 4)))) | uint32_t(v) << (8 * (i % 4));
}
uint16_t half_of(const Message& m, unsigned i) {
    return uint16_t(m.w[i / 2] >> (i & 1 ? 16 : 0));
}
void set_half(Message& m, unsigned i, uint16_t v) {
    unsigned sh = i & 1 ? 16 : 0;
    m.w[i / 2] = (m.w[i / 2] & ~(0xFFFFu << sh)) | uint32_t(v) << sh;
}

// The firmware starts when the code memory holds a vector table of forward branches.
bool firmware_valid() {
    uint8_t* code = code_memory(0, 32);
    if (!code) return false;
    for (unsigned i = 0; i < 8; i++) {
        uint32_t w;
        memcpy(&w, code + 4 * i, 4);
        if ((w >> 16) != 0xEA00) return false;
    }
    return true;
}

void request_image() {
    g.request_due = false;
    post(1, Message{{0x1020, g.ffs_offset, g.ffs_size, 0}});
}

void start() {
    g.code_phys = 0;
    g.channel_phys = 0;
    for (unsigned i = 0; i < g.entry_count; i++) {
        const MmuEntry& e = g.entries[i];
        if (e.kind == 0 && e.va == 0) g.code_phys = e.pa_high << 16;
        if (e.kind == 1) g.channel_phys = e.pa_high << 16;
    }
    if (!firmware_valid() || !g.channel_phys) {
        reg(MB_STATE) = 0;
        return;
    }
    g.started = true;
    g.restored = g.image_given = false;
    reg(MB_DOORBELL) = 0; // the start doorbell is taken
    reg(MB_STATE) = GSM_STATE_RUNNING;
    channels_reset(g.channel_phys);
    // The boot-time request for the file-system image.
    if (g.hold_request)
        g.request_due = true;
    else
        request_image();
}

void answer(Message m) {
    uint16_t code = uint16_t(m.w[0]);
    const CommandInfo* info = nullptr;
    for (const CommandInfo& c : kCommands)
        if (c.code == code) info = &c;
    g.commands++;
    if (code < 0x80) {
        g.count_by_code[code]++;
        g.last_octet4[code] = byte_of(m, 4);
    }
    if (!info) {
        g.unknown++;
        return;
    }
    switch (code) {
    case 0x03: { // read a word of modem memory
        uint8_t* p = code_memory(m.w[1], 4);
        uint32_t v = 0;
        if (p) memcpy(&v, p, 4);
        m.w[1] = v;
        break;
    }
    case 0x04:
        if (uint8_t* p = code_memory(m.w[1], 4)) memcpy(p, &m.w[2], 4);
        break;
    case 0x05:
        g.serial_config++;
        g.last_serial_config = byte_of(m, 4);
        break;
    case 0x07:
        m.w[1] = 0x0001000D; // firmware 1.13
        break;
    case 0x08:
        m.w[1] = 0x730;
        break;
    case 0x11:
        if (byte_of(m, 4) == 0) set_half(m, 2, g.battery_mv);
        break;
    case 0x19: // four profiles exist
        set_byte(m, 4, byte_of(m, 4) < 4 ? 1 : 0);
        break;
    case 0x20:
        m.w[1] = g.ffs_offset;
        m.w[2] = g.ffs_size;
        break;
    case 0x21: {
        g.restored = true;
        uint8_t* img = code_memory(g.ffs_offset, g.ffs_size);
        g.image_given = byte_of(m, 4) == 1 && img && !memcmp(img, "Ffs#", 4);
        if (!g.image_given && img) { // a fresh, empty file system
            memset(img, 0, g.ffs_size);
            memcpy(img, "Ffs#", 4);
        }
        etm_restored(img, g.ffs_size);
        channels_start();
        break;
    }
    case 0x22:
        m.w[1] = g.ffs_offset;
        m.w[2] = g.ffs_size;
        break;
    case 0x40: {
        unsigned page = half_of(m, 3) & 3, r = half_of(m, 4) & 63;
        if (half_of(m, 2) == 1) {
            g.abb[page][r] = half_of(m, 5);
            // The analogue baseband's switch-off: the handset's power goes.
            if (page == kAbbPowerPage && r == kAbbPowerReg && half_of(m, 5) == 1)
                halt(kExitPowerOff, "powered off");
        } else
            set_half(m, 2, g.abb[page][r]);
        break;
    }
    default:
        break;
    }
    if (info->reply) {
        m.w[0] = info->reply;
        post(1, m);
    }
}

void doorbell(uint16_t bits) {
    for (unsigned n = 0; n < kMailboxes; n++) {
        if (!(bits & (1u << n))) continue;
        Message m = slot(MB_TO_MODEM, n);
        reg(MB_DOORBELL) &= uint16_t(~(1u << n));
        if (!g.started || reg(MB_STATE) != GSM_STATE_RUNNING) continue;
        if (n == 1)
            answer(m);
        else if (n >= 5)
            channel_notified(n - 5, m);
    }
}

uint32_t mbox_read(void*, uint32_t off, unsigned size) {
    models_lock();
    uint32_t v = reg(off);
    if (size == 4) v |= uint32_t(reg(off + 2)) << 16;
    models_unlock();
    return v;
}

void mbox_write(void*, uint32_t off, uint32_t value, unsigned size) {
    models_lock();
    if (size == 4) {
        mbox_write(nullptr, off, value & 0xFFFF, 2);
        mbox_write(nullptr, off + 2, value >> 16, 2);
        models_unlock();
        return;
    }
    uint16_t v = uint16_t(value);
    switch (off) {
    case MB_DOORBELL:
        reg(MB_DOORBELL) |= v;
        if (g.started) doorbell(v);
        break;
    case MB_PENDING:
        reg(MB_PENDING) &= uint16_t(~v);
        break;
    case MB_CONTROL: {
        uint16_t old = reg(MB_CONTROL);
        reg(MB_CONTROL) = v;
        if ((v & MB_CONTROL_RUN) && !(old & MB_CONTROL_RUN) &&
            (v & MB_CONTROL_START_MASK) == MB_CONTROL_START)
            start();
        if (!(v & MB_CONTROL_RUN) && (old & MB_CONTROL_RUN)) {
            g.started = false;
            reg(MB_STATE) = 0;
        }
        break;
    }
    case MB_STATE:
        break; // the modem's own
    default:
        reg(off) = v;
    }
    models_unlock();
}

const DeviceOps kMailboxOps = {mbox_read, mbox_write};

uint32_t mmu_read(void*, uint32_t off, unsigned) {
    models_lock();
    uint32_t v = g.mmu[(off % regblock::modem_mmu.length) / 4];
    models_unlock();
    return v;
}

void mmu_write(void*, uint32_t off, uint32_t value, unsigned) {
    models_lock();
    g.mmu[(off % regblock::modem_mmu.length) / 4] = value;
    if (off == MMU_LOCK && value == 1 && g.entry_count < kMmuEntries) // lock the entry
        g.entries[g.entry_count++] = {g.mmu[MMU_KIND / 4], g.mmu[MMU_VIRT / 4], g.mmu[MMU_PHYS / 4],
                                      g.mmu[MMU_ATTRS / 4]};
    if (off == MMU_RESET) g.entry_count = 0; // the table is rewritten
    models_unlock();
}

const DeviceOps kMmuOps = {mmu_read, mmu_write};

std::string state_text() {
    char b[320];
    snprintf(b, sizeof b,
             "ok state=%u control=0x%x doorbell=0x%x pending=0x%x entries=%u code=0x%x "
             "channels=0x%x restored=%d image=%d commands=%u unknown=%u serial_config=%d ",
             reg(MB_STATE), reg(MB_CONTROL), reg(MB_DOORBELL), reg(MB_PENDING), g.entry_count,
             g.code_phys, g.channel_phys, g.restored, g.image_given, g.commands, g.unknown,
             g.last_serial_config);
    return b + channels_state();
}

std::string control(const char* args) {
    char what[16] = {};
    sscanf(args, "%15s", what);
    models_lock();
    std::string reply = "ok";
    if (!strcmp(what, "state")) {
        reply = state_text();
    } else if (!strcmp(what, "at")) {
        reply = "ok " + at_state();
    } else if (!strcmp(what, "abort")) {
        unsigned off = 0, len = 0;
        sscanf(args, "%*s %x %x", &off, &len);
        if (!g.started)
            reply = "error the modem is not running";
        else
            post(0, Message{{1, 0xDEAD, off, len}});
    } else if (!strcmp(what, "ffs-size")) {
        unsigned n = 0;
        if (sscanf(args, "%*s %u", &n) != 1 || n < 4 || g.ffs_offset + n > (1u << 20))
            reply = "error the size is 4 to 524288";
        else
            g.ffs_size = n;
    } else if (!strcmp(what, "hold")) {
        g.hold_request = true;
    } else if (!strcmp(what, "request")) {
        g.hold_request = false;
        if (!g.request_due)
            reply = "error no image request is waiting";
        else
            request_image();
    } else if (!strcmp(what, "command")) {
        unsigned code = 0;
        if (sscanf(args, "%*s %i", &code) != 1 || code >= 0x80) {
            reply = "error command CODE";
        } else {
            char b[64];
            snprintf(b, sizeof b, "ok count=%u octet4=%u", g.count_by_code[code],
                     g.last_octet4[code]);
            reply = b;
        }
    } else if (!strcmp(what, "code-md5")) {
        // The image the handset gave the modem, as it lies in the code memory (never run here).
        unsigned n = 0;
        uint8_t* code = sscanf(args, "%*s %u", &n) == 1 && n > 0 ? code_memory(0, n) : nullptr;
        uint8_t d[16];
        unsigned dn = 0;
        if (!code)
            reply = g.code_phys ? "error code-md5 LENGTH (1 to 4194304)" : "error no code memory";
        else if (EVP_Digest(code, n, d, &dn, EVP_md5(), nullptr) != 1 || dn != 16)
            reply = "error digest failed";
        else
            reply = "ok " + control_hex(d, 16);
    } else if (!strcmp(what, "sms")) {
        char hex[512] = {};
        std::vector<uint8_t> pdu;
        if (sscanf(args, "%*s %511s", hex) != 1 || !control_unhex(hex, &pdu))
            reply = "error sms HEX (an SMS-DELIVER PDU)";
        else
            reply = at_store_sms(pdu);
    } else if (!strcmp(what, "battery")) {
        unsigned mv = 0;
        if (sscanf(args, "%*s %u", &mv) != 1 || mv > 0xFFFF)
            reply = "error battery MILLIVOLTS";
        else
            g.battery_mv = uint16_t(mv);
    } else {
        reply =
            "error usage: modem state|at|abort [OFFSET LENGTH]|ffs-size N|battery MV|sms HEX|hold|request|"
            "command CODE|code-md5 LENGTH|mux ...|etm ...";
    }
    models_unlock();
    return reply;
}

} // namespace

void post(unsigned n, const Message& m) {
    put_slot(MB_FROM_MODEM, n, m);
    reg(MB_PENDING) |= uint16_t(1u << n);
    intc_pulse(GSM_IRQ_LINE);
}

bool running() {
    return g.started && reg(MB_STATE) == GSM_STATE_RUNNING;
}

uint8_t* ffs_image(uint32_t* size) {
    *size = g.ffs_size;
    return code_memory(g.ffs_offset, g.ffs_size);
}

uint8_t* code_memory(uint32_t offset, uint32_t length) {
    if (!g.code_phys || offset + uint64_t(length) > (4u << 20)) return nullptr;
    return phys(g.code_phys + offset, length);
}

} // namespace modem

void modem_model_init() {
    memset(&modem::g, 0, sizeof modem::g);
    modem::g.ffs_offset = 0x80000;
    modem::g.ffs_size = kModemDefaultFfsSize;
    modem::g.battery_mv = 3900;
    modem::g.last_serial_config = -1;
    map_device(regblock::modem_mailbox.phys, regblock::modem_mailbox.length, &modem::kMailboxOps,
               nullptr, "modem mailboxes");
    map_device(regblock::modem_mmu.phys, regblock::modem_mmu.length, &modem::kMmuOps, nullptr,
               "modem memory unit");
    control_register("modem", [](const std::vector<std::string>& words) {
        if (!words.empty() && (words[0] == "mux" || words[0] == "etm")) {
            std::lock_guard<std::recursive_mutex> lk(models_mutex());
            return words[0] == "mux" ? modem::mux_control(words) : modem::etm_control(words);
        }
        return modem::control(control_join(words).c_str());
    },
    "state | at | abort [OFFSET LENGTH] | ffs-size N | battery MV | sms HEX | hold | request | "
    "command CODE | code-md5 LENGTH | mux state|log|send HEX|mode DLCI echo|icmp|drop|refuse DLCI on|off|dm "
    "DLCI|stop BITS|pty DLCI|ppp DLCI|tun DLCI [NAME]|raw DLCI|raw-state DLCI | etm state|ls|file NAME|put NAME HEX|corrupt N|"
    "unstuffed N|quiet on|off|send HEX|commands");
}

} // namespace sim
