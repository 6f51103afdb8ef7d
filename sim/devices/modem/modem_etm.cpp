// The modem's test-mode service on channel 2: the start report after the boot handshake, an
// answer to every command frame, and the file service over data frames of type 7 on a small
// file system that lives in the modem's file-system image (the memory the handset restores at
// boot and saves as its backup), so what the handset writes survives through its backup.
//
// Image layout after "Ffs#": records {kind 1 file or 2 directory, name length, name, 16-bit
// size, data}, ended by a kind 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/devices/modem/modem.h"

namespace sim::modem {

namespace {

constexpr unsigned kChannel = 2;
constexpr uint8_t kStx = 0x02, kDle = 0x10, kData = 0x14, kCommand = 0x13, kFileService = 7;
constexpr uint8_t kFirstHandle = 0x10; // the first handle needs stuffing
constexpr uint8_t kNoSpace = 10, kNotFound = 13, kExists = 14, kGeneric = 1;

using Bytes = std::vector<uint8_t>;

struct Open {
    std::string name;
    bool write;
    size_t pos;
};

struct Etm {
    // The receiver: raw octets of the frame in progress.
    enum { Hunt, Start, Type, Body, CommandHead, CommandBody } state;
    uint8_t type;
    bool escaped;
    Bytes body;
    unsigned command_left;
    std::map<std::string, Bytes> files;
    std::set<std::string> dirs;
    std::map<uint8_t, Open> open;
    uint8_t next_handle;
    std::vector<std::string> commands; // texts of the command frames received
    std::vector<unsigned> read_pieces; // counts asked for by reads
    unsigned writes, csum_errors, answers;
} g;

// Kept across starts: test set-ups.
std::map<std::string, Bytes> g_preload;
unsigned g_corrupt_answer, g_unstuffed_answer; // the nth answer from now on (0: none)
bool g_quiet;                                  // no start report

void put_stuffed(Bytes& out, uint8_t b, bool stuff = true) {
    if (stuff && (b == kDle || b == kStx)) out.push_back(kDle);
    out.push_back(b);
}

void send_data(uint8_t type, const Bytes& payload) {
    g.answers++;
    bool corrupt = g_corrupt_answer && --g_corrupt_answer == 0;
    bool unstuffed = g_unstuffed_answer && --g_unstuffed_answer == 0;
    Bytes f = {kStx, kData, type};
    uint8_t sum = type;
    for (uint8_t b : payload) {
        sum ^= b;
        put_stuffed(f, b, !unstuffed);
    }
    put_stuffed(f, corrupt ? uint8_t(sum ^ 0xFF) : sum, !unstuffed);
    f.push_back(kStx);
    channel_send(kChannel, f.data(), unsigned(f.size()));
}

// A command frame to the handset: 0xB7, length, value, text and its 0, stuffed, no checksum.
void send_command(uint32_t value, const std::string& text) {
    Bytes payload = {0xB7, uint8_t(text.size() + 5), uint8_t((text.size() + 5) >> 8)};
    for (unsigned i = 0; i < 4; i++)
        payload.push_back(uint8_t(value >> (8 * i)));
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    Bytes f = {kStx, kCommand};
    for (uint8_t b : payload)
        put_stuffed(f, b);
    f.push_back(kStx);
    channel_send(kChannel, f.data(), unsigned(f.size()));
}

size_t image_bytes() {
    size_t n = 4 + 1;
    for (const std::string& d : g.dirs)
        n += 2 + d.size() + 2;
    for (auto& [name, data] : g.files)
        n += 2 + name.size() + 2 + data.size();
    return n;
}

// Writes the file system into the image; false when it does not fit.
bool store() {
    uint32_t size = 0;
    uint8_t* img = ffs_image(&size);
    if (!img) return true;
    if (image_bytes() > size) return false;
    Bytes out = {'F', 'f', 's', '#'};
    auto record = [&](uint8_t kind, const std::string& name, const Bytes* data) {
        out.push_back(kind);
        out.push_back(uint8_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        size_t n = data ? data->size() : 0;
        out.push_back(uint8_t(n));
        out.push_back(uint8_t(n >> 8));
        if (data) out.insert(out.end(), data->begin(), data->end());
    };
    for (const std::string& d : g.dirs)
        record(2, d, nullptr);
    for (auto& [name, data] : g.files)
        record(1, name, &data);
    out.push_back(0);
    memset(img, 0, size);
    memcpy(img, out.data(), out.size());
    return true;
}

void load(const uint8_t* img, uint32_t size) {
    g.files.clear();
    g.dirs.clear();
    if (!img || size < 5 || memcmp(img, "Ffs#", 4)) return;
    size_t at = 4;
    while (at + 2 <= size && img[at]) {
        uint8_t kind = img[at], n = img[at + 1];
        if (at + 2 + n + 2 > size) break;
        std::string name(reinterpret_cast<const char*>(img + at + 2), n);
        size_t length = img[at + 2 + n] | img[at + 3 + n] << 8;
        at += 4 + n;
        if (kind == 2) {
            g.dirs.insert(name);
        } else {
            if (at + length > size) break;
            g.files[name] = Bytes(img + at, img + at + length);
            at += length;
        }
    }
}

std::string name_of(const Bytes& p, size_t* end) {
    // code, name length + 1, name, 0
    if (p.size() < 3) return {};
    size_t n = p[1];
    if (n == 0 || 2 + n > p.size()) return {};
    *end = 2 + n;
    return std::string(p.begin() + 2, p.begin() + 2 + n - 1);
}

std::string parent(const std::string& name) {
    size_t slash = name.rfind('/');
    return slash == 0 || slash == std::string::npos ? "" : name.substr(0, slash);
}

void file_service(const Bytes& p) {
    if (p.empty()) return;
    size_t end = 0;
    switch (p[0]) {
    case 'x': {
        std::string name = name_of(p, &end);
        auto f = g.files.find(name);
        if (f == g.files.end()) return send_data(kFileService, {kNotFound});
        size_t n = f->second.size();
        return send_data(kFileService, {0, 0, 0, 0, 0, 0, uint8_t(n), uint8_t(n >> 8)});
    }
    case 'O': {
        std::string name = name_of(p, &end);
        if (name.empty() || end >= p.size()) return send_data(kFileService, {kGeneric});
        bool write = p[end] & 0x01;
        if (!write && !g.files.count(name)) return send_data(kFileService, {kNotFound});
        if (write && !parent(name).empty() && !g.dirs.count(parent(name)))
            return send_data(kFileService, {kNotFound});
        if (write) g.files[name].clear();
        uint8_t h = g.next_handle++;
        g.open[h] = Open{name, write, 0};
        return send_data(kFileService, {0, h});
    }
    case 'R': {
        if (p.size() < 3 || !g.open.count(p[1])) return send_data(kFileService, {kGeneric});
        Open& o = g.open[p[1]];
        g.read_pieces.push_back(p[2]);
        const Bytes& data = g.files[o.name];
        size_t n = std::min<size_t>(p[2], data.size() - std::min(o.pos, data.size()));
        Bytes a = {0, uint8_t(n)};
        a.insert(a.end(), data.begin() + long(o.pos), data.begin() + long(o.pos + n));
        o.pos += n;
        return send_data(kFileService, a);
    }
    case 'W': {
        if (p.size() < 3 || !g.open.count(p[1]) || !g.open[p[1]].write)
            return send_data(kFileService, {kGeneric});
        size_t n = std::min<size_t>(p[2], p.size() - 3);
        Open& o = g.open[p[1]];
        Bytes& data = g.files[o.name];
        data.insert(data.end(), p.begin() + 3, p.begin() + 3 + long(n));
        g.writes++;
        if (!store()) {
            data.resize(data.size() - n);
            return send_data(kFileService, {kNoSpace});
        }
        return send_data(kFileService, {0});
    }
    case 'C':
        if (p.size() < 2 || !g.open.erase(p[1])) return send_data(kFileService, {kGeneric});
        return send_data(kFileService, {0});
    case 'm': {
        std::string name = name_of(p, &end);
        if (name.empty()) return send_data(kFileService, {kGeneric});
        if (g.dirs.count(name)) return send_data(kFileService, {kExists});
        g.dirs.insert(name);
        if (!store()) {
            g.dirs.erase(name);
            return send_data(kFileService, {kNoSpace});
        }
        return send_data(kFileService, {0});
    }
    default:
        return send_data(kFileService, {kGeneric});
    }
}

void data_frame() {
    if (g.body.empty()) return;
    uint8_t sum = g.type;
    for (size_t i = 0; i + 1 < g.body.size(); i++)
        sum ^= g.body[i];
    if (sum != g.body.back()) g.csum_errors++;
    Bytes payload(g.body.begin(), g.body.end() - 1);
    if (g.type == kFileService) file_service(payload);
}

void command_frame() {
    // value (4), text, 0
    std::string text;
    if (g.body.size() > 4)
        text.assign(g.body.begin() + 4, g.body.end() - (g.body.back() == 0 ? 1 : 0));
    g.commands.push_back(text);
    send_command(0, "ETM OK");
}

void receive(unsigned, const uint8_t* d, unsigned n) {
    for (unsigned i = 0; i < n; i++) {
        uint8_t c = d[i];
        switch (g.state) {
        case Etm::Hunt:
            if (c == kStx) g.state = Etm::Start;
            break;
        case Etm::Start:
            g.body.clear();
            g.escaped = false;
            if (c == kData)
                g.state = Etm::Type;
            else if (c == kCommand)
                g.state = Etm::CommandHead;
            else if (c != kStx)
                g.state = Etm::Hunt;
            break;
        case Etm::Type:
            g.type = c;
            g.state = Etm::Body;
            break;
        case Etm::Body:
            if (!g.escaped && c == kDle) {
                g.escaped = true;
            } else if (!g.escaped && c == kStx) {
                data_frame();
                g.state = Etm::Hunt;
            } else {
                g.escaped = false;
                if (g.body.size() < 4096) g.body.push_back(c);
            }
            break;
        case Etm::CommandHead: // 0xB7 and the two length octets, not stuffed
            g.body.push_back(c);
            if (g.body.size() == 3) {
                g.command_left = g.body[1] | g.body[2] << 8;
                g.body.clear();
                g.state = g.command_left ? Etm::CommandBody : Etm::Hunt;
            }
            break;
        case Etm::CommandBody:
            g.body.push_back(c);
            if (--g.command_left == 0) {
                command_frame();
                g.state = Etm::Hunt; // the closing 0x02 is hunted for
            }
            break;
        }
    }
}

void reset() {
    g = Etm{};
    g.next_handle = kFirstHandle;
}

} // namespace

void etm_restored(const uint8_t* image, uint32_t size) {
    load(image, size);
    for (auto& [name, data] : g_preload)
        g.files[name] = data;
    g_preload.clear();
    store();
}

void etm_start() {
    if (g_quiet) return;
    send_command(0, "SYSTPCO booting");
    send_command(0, std::string("SYSTPCO \x05"
                                "All tasks entered main loop"));
}

// "etm state|ls|file NAME|put NAME HEX|corrupt N|unstuffed N|quiet on|off|send HEX"
std::string etm_control(const std::vector<std::string>& a) {
    const std::string usage = "error usage: modem etm state|ls|file NAME|put NAME HEX|"
                              "corrupt N|unstuffed N|quiet on|off|send HEX|commands";
    if (a.size() < 2) return usage;
    const std::string& verb = a[1];
    if (verb == "state") {
        char b[256];
        std::string pieces;
        for (unsigned p : g.read_pieces)
            pieces += (pieces.empty() ? "" : ",") + std::to_string(p);
        snprintf(b, sizeof b,
                 "ok files=%zu dirs=%zu commands=%zu writes=%u csum_errors=%u answers=%u "
                 "open=%zu reads=%s",
                 g.files.size(), g.dirs.size(), g.commands.size(), g.writes, g.csum_errors,
                 g.answers, g.open.size(), pieces.empty() ? "-" : pieces.c_str());
        return b;
    }
    if (verb == "ls") {
        std::string r = "ok";
        for (const std::string& d : g.dirs)
            r += " " + d + "/";
        for (auto& [name, data] : g.files)
            r += " " + name + ":" + std::to_string(data.size());
        return r;
    }
    if (verb == "commands") {
        std::string r = "ok";
        for (const std::string& c : g.commands)
            r += "|" + c;
        return r;
    }
    if (verb == "file" && a.size() == 3) {
        auto f = g.files.find(a[2]);
        if (f == g.files.end()) return "error no file " + a[2];
        return "ok " + control_hex(f->second);
    }
    if (verb == "put" && a.size() == 4) {
        Bytes d;
        if (!control_unhex(a[3], &d)) return usage;
        if (running()) {
            g.files[a[2]] = d;
            store();
        } else {
            g_preload[a[2]] = d;
        }
        return "ok";
    }
    if ((verb == "corrupt" || verb == "unstuffed") && a.size() == 3) {
        (verb == "corrupt" ? g_corrupt_answer : g_unstuffed_answer) =
            unsigned(strtoul(a[2].c_str(), nullptr, 10));
        return "ok";
    }
    if (verb == "quiet" && a.size() == 3) {
        g_quiet = a[2] == "on";
        return "ok";
    }
    if (verb == "send" && a.size() == 3) {
        Bytes d;
        if (!control_unhex(a[2], &d) || d.empty()) return usage;
        channel_send(kChannel, d.data(), unsigned(d.size()));
        return "ok";
    }
    return usage;
}

const Service kEtmService = {reset, receive};

} // namespace sim::modem
