// The BlueCore Bluetooth chip on UART 1 when that UART has no other host end: a BCSP peer that
// answers chip commands (BCCMD) on channel 2 with its persistent store and warm reset, and an HCI
// controller for the start-up commands on channel 5. The chip runs its UART at its own rate and
// hears nothing while the handset's UART runs at another. It records the HCI packets for a
// btsnoop capture ("bt snoop PATH"); "bt state" tells its link, address and store; "bt fault
// short|sequence" makes its next BCCMD answer two bytes short or gives it another sequence number.
// Its air holds the remote devices of "bt remote add ADDR NAME CLASS [pin:PIN]", which answer
// inquiries with the general access code, remote name requests, connections and pairing with
// their PIN (0000 unless given); "bt remote connect ADDR" makes one page the handset, "bt remote
// mode ADDR MODE" changes the mode of its link.
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kits/btstack/bcsp_link.h"
#include "kits/btstack/hci.h"
#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBootRate = 345600;
constexpr uint16_t kRateKey = 0x01BE, kAddressKey = 0x0001;
constexpr uint16_t kVaridPs = 0x7003, kVaridWarmReset = 0x4002, kVaridStop = 0x4014;
constexpr uint16_t kBccmdGetResp = 1;
constexpr uint16_t kStatusOk = 0, kStatusNoSuchVarid = 1, kStatusNoValue = 5;
constexpr size_t kSnoopLimit = 8192;

struct SnoopRecord {
    uint64_t us; // since 1970
    bool to_host;
    uint8_t type; // H4 indicator: 1 command, 4 event, 2 ACL
    Bytes bytes;
};

// A remote device on the model's air: it answers inquiries with the general access code and
// name requests.
struct Remote {
    uint8_t address[6]; // least significant byte first
    std::string name;
    uint32_t cod;
    std::string pin = "0000";
    bool has_key = false;
    uint8_t key[16] = {};
};

// An ACL link to a remote, with the state of its authentication.
struct AclLink {
    uint8_t address[6];
    uint16_t handle;
    bool authenticating;
};

struct LaterEvent {
    uint64_t at;
    Bytes event;
};

struct NameRequest {
    uint8_t address[6];
    uint64_t at;
};

struct Chip {
    std::mutex lock; // everything below; the chip thread and control commands
    int fd = -1;
    bcsp::Link link;
    uint32_t rate = kBootRate;
    std::map<uint16_t, Bytes> ps; // key -> value bytes as written
    std::vector<uint16_t> ps_order;
    uint64_t reset_at = 0; // a warm reset waits until its answer is acknowledged
    unsigned warm_resets = 0, bccmds = 0, hci_commands = 0, mismatched = 0;
    bool stopped = false;
    uint8_t scan = 0;
    uint8_t cod[3] = {0, 0, 0};
    uint16_t page_scan[2] = {0x0800, 0x0012}, inquiry_scan[2] = {0x1000, 0x0012}; // interval, window
    uint32_t iac = 0x9E8B33;
    std::vector<Remote> remotes;
    bool inquiring = false;
    uint64_t inquiry_at = 0, inquiry_end = 0;
    size_t inquiry_next = 0;
    unsigned inquiry_max = 0, inquiry_found = 0;
    std::vector<NameRequest> names;
    std::vector<AclLink> links;
    std::set<uint64_t> paging; // remotes whose page waits for the host's accept or reject
    std::vector<LaterEvent> later; // events the air sends when due, in order
    uint16_t next_handle = 1;
    bool dut = false;
    uint8_t authentication = 0, encryption = 0, auto_accept = 0;
    uint8_t local_name[248] = {};
    char fault = 0; // the next BCCMD answer: 's' two bytes short, 'q' another sequence number
    std::vector<SnoopRecord> snoop;
    unsigned snoop_dropped = 0;
};

Chip g_chip;

uint64_t now_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

uint64_t wall_us() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 1000000 + uint64_t(ts.tv_nsec) / 1000;
}

// The host UART runs near the chip's rate (the divisor rounds).
bool rates_match(const Chip& c) {
    unsigned host = uart_model_baud(0);
    if (!host) return false;
    double ratio = double(host) / double(c.rate);
    return ratio > 0.9 && ratio < 1.1;
}

void chip_write(void* ctx, const uint8_t* p, uint32_t n) {
    Chip& c = *static_cast<Chip*>(ctx);
    if (!rates_match(c)) return; // the handset would see noise: it gets nothing
    while (n) {
        ssize_t w = write(c.fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= uint32_t(w);
    }
}

void record(Chip& c, bool to_host, uint8_t type, const uint8_t* p, uint32_t n) {
    if (c.snoop.size() >= kSnoopLimit) {
        c.snoop_dropped++;
        return;
    }
    c.snoop.push_back({wall_us(), to_host, type, Bytes(p, p + n)});
}

void send_reliable(Chip& c, uint8_t channel, const Bytes& b) {
    bcsp::link_send(&c.link, channel, true, b.data(), uint32_t(b.size()), now_us());
}

uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The address the chip uses: from its address key (LAP high, LAP low, UAP, NAP) or its own.
void address(const Chip& c, uint8_t out[6]) {
    auto it = c.ps.find(kAddressKey);
    if (it == c.ps.end() || it->second.size() != 8) {
        const uint8_t own[6] = {0x01, 0x00, 0x00, 0x5B, 0x02, 0x00};
        memcpy(out, own, 6);
        return;
    }
    const uint8_t* w = it->second.data();
    uint16_t lap_hi = le16(w), lap_lo = le16(w + 2), uap = le16(w + 4), nap = le16(w + 6);
    out[0] = uint8_t(lap_lo);
    out[1] = uint8_t(lap_lo >> 8);
    out[2] = uint8_t(lap_hi);
    out[3] = uint8_t(uap);
    out[4] = uint8_t(nap);
    out[5] = uint8_t(nap >> 8);
}

void bccmd(Chip& c, const uint8_t* p, uint32_t n) {
    c.bccmds++;
    if (n < 10) return;
    uint16_t type = le16(p), words = le16(p + 2), varid = le16(p + 6);
    if (words * 2u != n) return; // not a whole command: no answer
    Bytes a(p, p + n);
    put16(a.data(), kBccmdGetResp);
    uint16_t status = kStatusOk;
    if (varid == kVaridPs && n >= 16) {
        uint16_t key = le16(p + 10), len = le16(p + 12);
        uint32_t bytes = len * 2u;
        if (16 + bytes > n) {
            status = kStatusNoValue;
        } else if (type == 2) {
            if (!c.ps.count(key)) c.ps_order.push_back(key);
            c.ps[key] = Bytes(p + 16, p + 16 + bytes);
        } else {
            auto it = c.ps.find(key);
            if (it == c.ps.end() || it->second.size() != bytes) status = kStatusNoValue;
            else memcpy(a.data() + 16, it->second.data(), bytes);
        }
    } else if (varid == kVaridWarmReset && type == 2) {
        c.reset_at = now_us() + 20000;
    } else if (varid == kVaridStop && type == 2) {
        c.stopped = true;
    } else {
        status = kStatusNoSuchVarid;
    }
    put16(a.data() + 8, status);
    if (c.fault == 's') a.resize(a.size() - 2);
    if (c.fault == 'q') put16(a.data() + 4, 0x1234);
    c.fault = 0;
    send_reliable(c, bcsp::CH_BCCMD, a);
}

void hci_reply(Chip& c, const Bytes& ev) {
    record(c, true, 4, ev.data(), uint32_t(ev.size()));
    send_reliable(c, bcsp::CH_HCI, ev);
}

void complete(Chip& c, uint16_t op, uint8_t status, const Bytes& ret = {}) {
    Bytes ev(6 + ret.size());
    uint32_t n = hci::command_complete_encode(1, op, status, ret.data(), uint32_t(ret.size()),
                                              ev.data(), uint32_t(ev.size()));
    ev.resize(n);
    hci_reply(c, ev);
}

void status(Chip& c, uint16_t op, uint8_t st) {
    Bytes ev(6);
    hci::command_status_encode(st, 1, op, ev.data(), 6);
    hci_reply(c, ev);
}

const Remote* find_remote(const Chip& c, const uint8_t* address) {
    for (const Remote& r : c.remotes)
        if (!memcmp(r.address, address, 6)) return &r;
    return nullptr;
}

constexpr uint32_t kGiac = 0x9E8B33;
constexpr uint64_t kAnswerGapUs = 20000; // between two inquiry responses, and before an event
constexpr uint64_t kNameUs = 60000;      // a remote name takes a page and a request

// Inquiry responses one at a time, then the completion; remote names when due.
void air_step(Chip& c, uint64_t now) {
    if (c.inquiring && now >= c.inquiry_at) {
        // Each device answers twice, as they do while an inquiry's trains repeat.
        bool all = c.inquiry_next >= 2 * c.remotes.size() ||
                   (c.inquiry_max && c.inquiry_found >= c.inquiry_max) || now >= c.inquiry_end;
        if (all) {
            c.inquiring = false;
            uint8_t st = 0;
            Bytes ev(3);
            hci::event_encode(hci::EV_INQUIRY_COMPLETE, &st, 1, ev.data(), 3);
            hci_reply(c, ev);
        } else {
            const Remote& r = c.remotes[c.inquiry_next++ % c.remotes.size()];
            hci::InquiryResponse resp = {};
            memcpy(resp.address, r.address, 6);
            resp.page_scan_repetition = 1;
            resp.cod = r.cod;
            resp.clock_offset = uint16_t(0x1000 + c.inquiry_next % c.remotes.size());
            Bytes ev(2 + 1 + hci::INQUIRY_RESPONSE_BYTES);
            ev.resize(hci::inquiry_result_encode(&resp, 1, ev.data(), uint32_t(ev.size())));
            hci_reply(c, ev);
            c.inquiry_found++;
            c.inquiry_at = now + kAnswerGapUs;
        }
    }
    while (!c.later.empty() && now >= c.later.front().at) {
        hci_reply(c, c.later.front().event);
        c.later.erase(c.later.begin());
    }
    for (size_t i = 0; i < c.names.size();) {
        if (now < c.names[i].at) {
            i++;
            continue;
        }
        const Remote* r = find_remote(c, c.names[i].address);
        Bytes params(1 + 6 + 248, 0);
        params[0] = r ? 0 : 0x04; // page time-out for a device nobody answers for
        memcpy(params.data() + 1, c.names[i].address, 6);
        if (r) memcpy(params.data() + 7, r->name.data(), r->name.size() < 248 ? r->name.size() : 248);
        Bytes ev(2 + params.size());
        hci::event_encode(hci::EV_REMOTE_NAME_COMPLETE, params.data(), uint32_t(params.size()),
                          ev.data(), uint32_t(ev.size()));
        hci_reply(c, ev);
        c.names.erase(c.names.begin() + long(i));
    }
}

uint64_t air_next(const Chip& c) {
    uint64_t next = ~uint64_t(0);
    if (!c.later.empty()) next = c.later.front().at;
    if (c.inquiring) next = c.inquiry_at;
    for (const NameRequest& r : c.names)
        if (r.at < next) next = r.at;
    return next;
}

void later(Chip& c, uint8_t code, const Bytes& params) {
    Bytes ev(2 + params.size());
    hci::event_encode(code, params.data(), uint32_t(params.size()), ev.data(), uint32_t(ev.size()));
    uint64_t at = now_us() + kAnswerGapUs;
    if (!c.later.empty() && c.later.back().at > at) at = c.later.back().at;
    c.later.push_back({at, ev});
}

uint64_t address_key(const uint8_t* a) {
    uint64_t k = 0;
    for (int i = 5; i >= 0; i--)
        k = k << 8 | a[i];
    return k;
}

AclLink* link_by_handle(Chip& c, uint16_t h) {
    for (AclLink& l : c.links)
        if (l.handle == h) return &l;
    return nullptr;
}

AclLink* link_by_address(Chip& c, const uint8_t* a) {
    for (AclLink& l : c.links)
        if (!memcmp(l.address, a, 6)) return &l;
    return nullptr;
}

void auth_complete(Chip& c, AclLink& l, uint8_t st) {
    l.authenticating = false;
    later(c, hci::EV_AUTHENTICATION_COMPLETE, {st, uint8_t(l.handle), uint8_t(l.handle >> 8)});
}

// Connection, authentication and disconnection of ACL links to the air's remotes.
bool link_command(Chip& c, const hci::Command& cmd) {
    const uint8_t* p = cmd.params;
    switch (cmd.op) {
    case hci::OP_CREATE_CONNECTION: {
        if (cmd.length != 13) return status(c, cmd.op, 0x12), true;
        if (link_by_address(c, p)) return status(c, cmd.op, 0x0B), true; // connection exists
        status(c, cmd.op, 0);
        Bytes done(11, 0);
        memcpy(done.data() + 3, p, 6);
        done[9] = 1; // ACL
        if (!find_remote(c, p)) {
            done[0] = 0x04; // page time-out
        } else {
            uint16_t h = c.next_handle++;
            if (c.next_handle > 0x0EFF) c.next_handle = 1;
            c.links.push_back({{}, h, false});
            memcpy(c.links.back().address, p, 6);
            done[1] = uint8_t(h);
            done[2] = uint8_t(h >> 8);
        }
        later(c, hci::EV_CONNECTION_COMPLETE, done);
        return true;
    }
    case hci::OP_ACCEPT_CONNECTION:
    case hci::OP_REJECT_CONNECTION: {
        if (cmd.length != 7) return status(c, cmd.op, 0x12), true;
        auto it = c.paging.find(address_key(p));
        if (it == c.paging.end()) return status(c, cmd.op, 0x02), true; // nobody pages
        c.paging.erase(it);
        status(c, cmd.op, 0);
        Bytes done(11, 0);
        memcpy(done.data() + 3, p, 6);
        done[9] = 1;
        if (cmd.op == hci::OP_REJECT_CONNECTION) {
            done[0] = p[6];
        } else {
            uint16_t h = c.next_handle++;
            if (c.next_handle > 0x0EFF) c.next_handle = 1;
            c.links.push_back({{}, h, false});
            memcpy(c.links.back().address, p, 6);
            done[1] = uint8_t(h);
            done[2] = uint8_t(h >> 8);
        }
        later(c, hci::EV_CONNECTION_COMPLETE, done);
        return true;
    }
    case hci::OP_AUTHENTICATION_REQUESTED: {
        AclLink* l = cmd.length == 2 ? link_by_handle(c, le16(p)) : nullptr;
        if (!l) return status(c, cmd.op, 0x02), true; // unknown connection
        status(c, cmd.op, 0);
        l->authenticating = true;
        later(c, hci::EV_LINK_KEY_REQUEST, Bytes(l->address, l->address + 6));
        return true;
    }
    case hci::OP_LINK_KEY_REPLY:
    case hci::OP_LINK_KEY_NEGATIVE_REPLY:
    case hci::OP_PIN_CODE_REPLY:
    case hci::OP_PIN_CODE_NEGATIVE_REPLY: {
        size_t want = cmd.op == hci::OP_LINK_KEY_REPLY ? 22 : cmd.op == hci::OP_PIN_CODE_REPLY ? 23 : 6;
        if (cmd.length != want) return complete(c, cmd.op, 0x12), true;
        AclLink* l = link_by_address(c, p);
        Remote* r = const_cast<Remote*>(find_remote(c, p));
        complete(c, cmd.op, 0, Bytes(p, p + 6));
        if (!l || !r || !l->authenticating) return true;
        if (cmd.op == hci::OP_LINK_KEY_REPLY) {
            if (r->has_key && !memcmp(r->key, p + 6, 16)) auth_complete(c, *l, 0);
            else auth_complete(c, *l, 0x05); // authentication failure
        } else if (cmd.op == hci::OP_LINK_KEY_NEGATIVE_REPLY) {
            later(c, hci::EV_PIN_CODE_REQUEST, Bytes(p, p + 6));
        } else if (cmd.op == hci::OP_PIN_CODE_REPLY) {
            uint8_t len = p[6];
            if (len < 1 || len > 16 || r->pin != std::string(reinterpret_cast<const char*>(p + 7), len))
                return auth_complete(c, *l, 0x05), true;
            // A combination key of the model's own making from the address, PIN and handle.
            for (int i = 0; i < 16; i++)
                r->key[i] = uint8_t(p[i % 6] * 31 + uint8_t(r->pin[size_t(i) % r->pin.size()]) + i +
                                    l->handle);
            r->has_key = true;
            Bytes note(6 + 16 + 1, 0);
            memcpy(note.data(), p, 6);
            memcpy(note.data() + 6, r->key, 16);
            later(c, hci::EV_LINK_KEY_NOTIFICATION, note);
            auth_complete(c, *l, 0);
        } else {
            auth_complete(c, *l, 0x06); // PIN or key missing
        }
        return true;
    }
    case hci::OP_DISCONNECT: {
        AclLink* l = cmd.length == 3 ? link_by_handle(c, le16(p)) : nullptr;
        if (!l) return status(c, cmd.op, 0x02), true;
        status(c, cmd.op, 0);
        uint16_t h = l->handle;
        c.links.erase(c.links.begin() + (l - c.links.data()));
        later(c, hci::EV_DISCONNECTION_COMPLETE, {0, uint8_t(h), uint8_t(h >> 8), 0x16});
        return true;
    }
    default: return false;
    }
}

void hci_command(Chip& c, const uint8_t* p, uint32_t n) {
    record(c, false, 1, p, n);
    c.hci_commands++;
    hci::Command cmd;
    if (!hci::command_decode(p, n, &cmd)) return;
    if (link_command(c, cmd)) return;
    switch (cmd.op) {
    case hci::OP_RESET:
        c.scan = 0;
        c.links.clear();
        c.later.clear();
        c.paging.clear();
        c.dut = false;
        c.authentication = c.encryption = c.auto_accept = 0;
        c.inquiring = false;
        c.names.clear();
        c.page_scan[0] = 0x0800;
        c.page_scan[1] = c.inquiry_scan[1] = 0x0012;
        c.inquiry_scan[0] = 0x1000;
        c.iac = 0x9E8B33;
        complete(c, cmd.op, 0);
        break;
    case hci::OP_READ_BUFFER_SIZE:
        complete(c, cmd.op, 0, {0x36, 0x01, 0x40, 0x08, 0x00, 0x00, 0x00}); // 310 x 8 ACL
        break;
    case hci::OP_READ_BD_ADDR: {
        Bytes r(6);
        address(c, r.data());
        complete(c, cmd.op, 0, r);
        break;
    }
    case hci::OP_READ_LOCAL_VERSION:
        complete(c, cmd.op, 0, {0x03, 0x4E, 0x0C, 0x03, 0x0A, 0x00, 0x4E, 0x0C});
        break;
    case hci::OP_WRITE_SCAN_ENABLE:
        if (cmd.length != 1) return complete(c, cmd.op, 0x12);
        c.scan = cmd.params[0];
        complete(c, cmd.op, 0);
        break;
    case hci::OP_READ_SCAN_ENABLE: complete(c, cmd.op, 0, {c.scan}); break;
    case hci::OP_WRITE_CLASS_OF_DEVICE:
        if (cmd.length != 3) return complete(c, cmd.op, 0x12);
        memcpy(c.cod, cmd.params, 3);
        complete(c, cmd.op, 0);
        break;
    case hci::OP_READ_CLASS_OF_DEVICE: complete(c, cmd.op, 0, {c.cod[0], c.cod[1], c.cod[2]}); break;
    case hci::OP_WRITE_CURRENT_IAC_LAP:
        // One access code, from the reserved range 0x9E8B00-0x9E8B3F.
        if (cmd.length != 4 || cmd.params[0] != 1) return complete(c, cmd.op, 0x12);
        if ((cmd.params[1] | cmd.params[2] << 8 | cmd.params[3] << 16) >> 6 != 0x9E8B33 >> 6)
            return complete(c, cmd.op, 0x12);
        c.iac = uint32_t(cmd.params[1] | cmd.params[2] << 8 | cmd.params[3] << 16);
        complete(c, cmd.op, 0);
        break;
    case hci::OP_WRITE_PAGE_SCAN_ACTIVITY:
    case hci::OP_WRITE_INQUIRY_SCAN_ACTIVITY: {
        // Interval 0x0012-0x1000, window 0x0011 up to the interval.
        if (cmd.length != 4) return complete(c, cmd.op, 0x12);
        uint16_t interval = le16(cmd.params), window = le16(cmd.params + 2);
        if (interval < 0x0012 || interval > 0x1000 || window < 0x0011 || window > interval)
            return complete(c, cmd.op, 0x12);
        uint16_t* to = cmd.op == hci::OP_WRITE_PAGE_SCAN_ACTIVITY ? c.page_scan : c.inquiry_scan;
        to[0] = interval;
        to[1] = window;
        complete(c, cmd.op, 0);
        break;
    }
    case hci::OP_INQUIRY: {
        if (cmd.length != 5 || cmd.params[3] < 1 || cmd.params[3] > 0x30)
            return status(c, cmd.op, 0x12);
        if (c.inquiring) return status(c, cmd.op, 0x0C); // command disallowed
        uint32_t lap = uint32_t(cmd.params[0] | cmd.params[1] << 8 | cmd.params[2] << 16);
        status(c, cmd.op, 0);
        uint64_t now = now_us();
        c.inquiring = true;
        c.inquiry_at = now + kAnswerGapUs;
        c.inquiry_end = now + uint64_t(cmd.params[3]) * 1280000;
        c.inquiry_max = cmd.params[4];
        c.inquiry_found = 0;
        // The remote devices are discoverable with the general access code only; the model's
        // air knows them all, so the inquiry ends once each has answered.
        c.inquiry_next = lap == kGiac ? 0 : 2 * c.remotes.size();
        break;
    }
    case hci::OP_INQUIRY_CANCEL:
        complete(c, cmd.op, c.inquiring ? 0 : 0x0C);
        c.inquiring = false;
        break;
    case hci::OP_REMOTE_NAME_REQUEST:
        if (cmd.length != 10) return status(c, cmd.op, 0x12);
        status(c, cmd.op, 0);
        c.names.push_back({{}, now_us() + kNameUs});
        memcpy(c.names.back().address, cmd.params, 6);
        break;
    case hci::OP_ENABLE_DUT_MODE:
        c.dut = true;
        complete(c, cmd.op, 0);
        break;
    case hci::OP_WRITE_AUTHENTICATION_ENABLE:
    case hci::OP_WRITE_ENCRYPTION_MODE:
        if (cmd.length != 1 || cmd.params[0] > (cmd.op == hci::OP_WRITE_ENCRYPTION_MODE ? 2 : 1))
            return complete(c, cmd.op, 0x12);
        (cmd.op == hci::OP_WRITE_ENCRYPTION_MODE ? c.encryption : c.authentication) =
            cmd.params[0];
        complete(c, cmd.op, 0);
        break;
    case hci::OP_SET_EVENT_FILTER:
        // Connection set-up for all devices: its auto-accept value (1 off, 2 on, 3 with role
        // switch); clearing (type 0) goes back to none.
        if (cmd.length == 1 && cmd.params[0] == 0) {
            c.auto_accept = 0;
        } else if (cmd.length == 3 && cmd.params[0] == 2 && cmd.params[1] == 0 &&
                   cmd.params[2] >= 1 && cmd.params[2] <= 3) {
            c.auto_accept = cmd.params[2];
        } else {
            return complete(c, cmd.op, 0x12);
        }
        complete(c, cmd.op, 0);
        break;
    case hci::OP_READ_LOCAL_NAME:
        complete(c, cmd.op, 0, Bytes(c.local_name, c.local_name + 248));
        break;
    case hci::OP_WRITE_LOCAL_NAME:
        if (cmd.length != 248) return complete(c, cmd.op, 0x12);
        memcpy(c.local_name, cmd.params, 248);
        complete(c, cmd.op, 0);
        break;
    default: status(c, cmd.op, hci::STATUS_UNKNOWN_COMMAND); break;
    }
}

void chip_deliver(void* ctx, uint8_t channel, bool, const uint8_t* p, uint32_t n) {
    Chip& c = *static_cast<Chip*>(ctx);
    if (channel == bcsp::CH_BCCMD) bccmd(c, p, n);
    else if (channel == bcsp::CH_HCI) hci_command(c, p, n);
}

// The chip starts again with the keys written: BCSP from the start at the rate key's speed.
void warm_reset(Chip& c) {
    c.warm_resets++;
    c.reset_at = 0;
    auto it = c.ps.find(kRateKey);
    if (it != c.ps.end() && it->second.size() == 2)
        c.rate = uint32_t(uint64_t(le16(it->second.data())) * 1000000 / 4096);
    c.scan = 0;
    bcsp::link_reset(&c.link, now_us());
}

void chip_thread(void*) {
    Chip& c = g_chip;
    for (;;) {
        int wait_ms;
        {
            std::lock_guard<std::mutex> g(c.lock);
            uint64_t now = now_us();
            if (c.reset_at && now >= c.reset_at && c.link.unacked == 0) warm_reset(c);
            uint64_t next = bcsp::link_poll(&c.link, now);
            if (c.reset_at && c.reset_at < next) next = c.reset_at;
            air_step(c, now);
            uint64_t air = air_next(c);
            if (air < next) next = air;
            wait_ms = next == ~uint64_t(0) ? 1000 : int((next > now ? next - now : 0) / 1000 + 1);
            if (wait_ms > 1000) wait_ms = 1000;
        }
        pollfd pfd{c.fd, POLLIN, 0};
        int r = poll(&pfd, 1, wait_ms);
        if (r < 0) continue;
        if (r == 0) continue;
        uint8_t buf[512];
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n <= 0) return;
        std::lock_guard<std::mutex> g(c.lock);
        if (!rates_match(c)) {
            c.mismatched += unsigned(n);
            continue;
        }
        bcsp::link_input(&c.link, buf, uint32_t(n), now_us());
    }
}

const char* state_name(bcsp::LinkState s) {
    switch (s) {
    case bcsp::LinkState::Shy: return "shy";
    case bcsp::LinkState::Curious: return "curious";
    case bcsp::LinkState::Garrulous: return "garrulous";
    }
    return "?";
}

std::string state_text(Chip& c) {
    std::lock_guard<std::mutex> g(c.lock);
    uint8_t a[6];
    address(c, a);
    char head[512];
    snprintf(head, sizeof head,
             "ok link=%s rate=%u host_rate=%u address=%02X:%02X:%02X:%02X:%02X:%02X "
             "warm_resets=%u bccmds=%u hci_commands=%u scan=%u page_scan=%04x/%04x "
             "inquiry_scan=%04x/%04x iac=%06x links=%u dut=%d auto_accept=%u stopped=%d "
             "bad_header=%u "
             "bad_crc=%u bad_length=%u resent=%u ignored=%u ps=",
             state_name(c.link.le), c.rate, uart_model_baud(0), a[5], a[4], a[3], a[2], a[1],
             a[0], c.warm_resets, c.bccmds, c.hci_commands, c.scan, c.page_scan[0],
             c.page_scan[1], c.inquiry_scan[0], c.inquiry_scan[1], unsigned(c.iac),
             unsigned(c.links.size()), c.dut ? 1 : 0, unsigned(c.auto_accept),
             c.stopped ? 1 : 0,
             c.link.stats.bad_header, c.link.stats.bad_crc, c.link.stats.bad_length,
             c.link.stats.resent, c.mismatched);
    std::string s = head;
    for (size_t i = 0; i < c.ps_order.size(); i++) {
        uint16_t key = c.ps_order[i];
        char k[16];
        snprintf(k, sizeof k, "%s%04x:", i ? "," : "", key);
        s += k;
        for (uint8_t b : c.ps[key]) {
            char h[4];
            snprintf(h, sizeof h, "%02x", b);
            s += h;
        }
    }
    if (c.ps_order.empty()) s += "-";
    return s;
}

void be32(FILE* f, uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    fwrite(b, 1, 4, f);
}

// The btsnoop file: "btsnoop\0", version 1, data link 1002 (HCI with the UART indicator byte),
// then one record a packet.
std::string write_snoop(Chip& c, const std::string& path) {
    std::lock_guard<std::mutex> g(c.lock);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "error cannot write " + path;
    fwrite("btsnoop\0", 1, 8, f);
    be32(f, 1);
    be32(f, 1002);
    const uint64_t kEpochDelta = 0x00E03AB44A676000ull; // microseconds from year 0 to 1970
    for (const SnoopRecord& r : c.snoop) {
        uint32_t len = uint32_t(r.bytes.size() + 1);
        be32(f, len);
        be32(f, len);
        be32(f, (r.to_host ? 1 : 0) | (r.type == 1 || r.type == 4 ? 2 : 0));
        be32(f, 0);
        uint64_t t = r.us + kEpochDelta;
        be32(f, uint32_t(t >> 32));
        be32(f, uint32_t(t));
        fputc(r.type, f);
        fwrite(r.bytes.data(), 1, r.bytes.size(), f);
    }
    bool ok = fclose(f) == 0;
    return ok ? "ok " + std::to_string(c.snoop.size()) + " packets" : "error cannot write " + path;
}

// "AA:BB:CC:DD:EE:FF", most significant byte first, into the air's byte order.
bool parse_address(const std::string& text, uint8_t out[6]) {
    if (text.size() != 17) return false;
    for (int i = 0; i < 6; i++) {
        if (i < 5 && text[size_t(i) * 3 + 2] != ':') return false;
        char hex[3] = {text[size_t(i) * 3], text[size_t(i) * 3 + 1], 0};
        char* end = nullptr;
        unsigned long v = strtoul(hex, &end, 16);
        if (!isxdigit(uint8_t(hex[0])) || !isxdigit(uint8_t(hex[1])) || *end) return false;
        out[5 - i] = uint8_t(v);
    }
    return true;
}

std::string address_text(const uint8_t* a) {
    char t[18];
    snprintf(t, sizeof t, "%02X:%02X:%02X:%02X:%02X:%02X", a[5], a[4], a[3], a[2], a[1], a[0]);
    return t;
}

std::string remote_control(Chip& c, const std::vector<std::string>& w) {
    const char* usage =
        "error usage: bt remote add ADDR NAME CLASS [pin:PIN] | del ADDR | connect ADDR | mode "
        "ADDR active|hold|sniff|park | list";
    std::lock_guard<std::mutex> g(c.lock);
    std::string verb = w.size() > 1 ? w[1] : "";
    if (verb == "list") {
        std::string s = "ok " + std::to_string(c.remotes.size());
        for (const Remote& r : c.remotes) {
            char cod[16];
            snprintf(cod, sizeof cod, "0x%06X", unsigned(r.cod));
            s += "\n" + address_text(r.address) + " " + cod + " " + r.name;
        }
        return s;
    }
    uint8_t a[6];
    if (verb == "del") {
        if (w.size() != 3 || !parse_address(w[2], a)) return usage;
        for (size_t i = 0; i < c.remotes.size(); i++) {
            if (memcmp(c.remotes[i].address, a, 6)) continue;
            c.remotes.erase(c.remotes.begin() + long(i));
            return "ok";
        }
        return "error no remote " + w[2];
    }
    if (verb == "mode") {
        static const char* const kModes[] = {"active", "hold", "sniff", "park"};
        int mode = -1;
        for (int i = 0; i < 4; i++)
            if (w.size() == 4 && w[3] == kModes[i]) mode = i;
        if (mode < 0 || !parse_address(w[2], a)) return usage;
        AclLink* l = link_by_address(c, a);
        if (!l) return "error no link to " + w[2];
        later(c, hci::EV_MODE_CHANGE,
              {0, uint8_t(l->handle), uint8_t(l->handle >> 8), uint8_t(mode), 0x20, 0});
        return "ok";
    }
    if (verb == "connect") {
        if (w.size() != 3 || !parse_address(w[2], a)) return usage;
        const Remote* r = find_remote(c, a);
        if (!r) return "error no remote " + w[2];
        if (!(c.scan & 2)) return "error the handset is not connectable";
        if (link_by_address(c, a) || c.paging.count(address_key(a)))
            return "error " + w[2] + " is linked already";
        c.paging.insert(address_key(a));
        Bytes req(10, 0);
        memcpy(req.data(), a, 6);
        req[6] = uint8_t(r->cod);
        req[7] = uint8_t(r->cod >> 8);
        req[8] = uint8_t(r->cod >> 16);
        req[9] = 1; // ACL
        later(c, hci::EV_CONNECTION_REQUEST, req);
        return "ok";
    }
    if (verb != "add" || w.size() < 5 || w.size() > 6 || !parse_address(w[2], a)) return usage;
    std::string pin = "0000";
    if (w.size() == 6) {
        if (w[5].rfind("pin:", 0) != 0 || w[5].size() < 5 || w[5].size() > 4 + 16)
            return "error PIN is pin: and 1 to 16 characters";
        pin = w[5].substr(4);
    }
    char* end = nullptr;
    unsigned long cod = strtoul(w[4].c_str(), &end, 0);
    if (w[4].empty() || *end || cod > 0xFFFFFF) return "error CLASS is a 24-bit number";
    if (w[3].size() > 248) return "error NAME is longer than 248 bytes";
    if (find_remote(c, a)) return "error remote " + w[2] + " exists";
    Remote r;
    memcpy(r.address, a, 6);
    r.name = w[3];
    r.cod = uint32_t(cod);
    r.pin = pin;
    c.remotes.push_back(r);
    return "ok";
}

std::string control(const std::vector<std::string>& words) {
    std::string what = words.empty() ? "" : words[0];
    if (what == "state") return state_text(g_chip);
    if (what == "snoop") {
        if (words.size() != 2) return "error usage: bt snoop PATH";
        return write_snoop(g_chip, words[1]);
    }
    if (what == "fault") {
        std::string kind = words.size() == 2 ? words[1] : "";
        if (kind != "short" && kind != "sequence") return "error usage: bt fault short|sequence";
        std::lock_guard<std::mutex> g(g_chip.lock);
        g_chip.fault = kind[0] == 's' && kind[1] == 'h' ? 's' : 'q';
        return "ok";
    }
    if (what == "remote") return remote_control(g_chip, words);
    return control_not_understood("bt", what.c_str(), "state, snoop, fault, remote");
}

} // namespace

int bluecore_model_attach() {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    Chip& c = g_chip;
    c.fd = sv[1];
    bcsp::link_init(&c.link, {chip_write, chip_deliver, nullptr}, &c, true, now_us());
    start_device_thread(chip_thread, nullptr, "bluecore");
    control_register("bt", control,
                     "state | snoop PATH | fault short|sequence | remote add ADDR NAME CLASS "
                     "[pin:PIN] | remote del ADDR | remote connect ADDR | remote mode ADDR "
                     "active|hold|sniff|park | remote list");
    return sv[0];
}

} // namespace sim
