// The BlueCore Bluetooth chip on UART 1 when that UART has no other host end: a BCSP peer that
// answers chip commands (BCCMD) on channel 2 with its persistent store and warm reset, and an HCI
// controller for the start-up commands on channel 5. The chip runs its UART at its own rate and
// hears nothing while the handset's UART runs at another. It records the HCI packets for a
// btsnoop capture ("bt snoop PATH", a file for its owner alone: it carries the link keys); "bt
// state" tells its link, address and store; "bt fault short|sequence|silent" makes its next BCCMD
// answer two bytes short, gives it another sequence number or leaves the command unanswered.
// Its air holds the remote devices of "bt remote add ADDR NAME CLASS [pin:PIN]", which answer
// inquiries with the general access code, remote name requests, connections and pairing with
// their PIN (0000 unless given); "bt remote connect ADDR" makes one page the handset, "bt remote
// mode ADDR MODE" changes the mode of its link.
#include "sim/devices/bluecore/chip.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "sim/control.h"
#include "sim/devices/devices.h"
#include "sim/internal.h"

namespace sim {

namespace bluecore {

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
    c.outbox.push_back({channel, b});
    flush_outbox(c);
}

void flush_outbox(Chip& c) {
    while (!c.outbox.empty() && bcsp::link_room(&c.link)) {
        const Outgoing& o = c.outbox.front();
        if (!bcsp::link_send(&c.link, o.channel, true, o.bytes.data(), uint32_t(o.bytes.size()),
                             now_us()))
            return;
        c.outbox.pop_front();
    }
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
    if (c.fault == 'n') { // lost on the way: no answer
        c.fault = 0;
        return;
    }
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
            if (it == c.ps.end() || it->second.size() != bytes)
                status = kStatusNoValue;
            else
                memcpy(a.data() + 16, it->second.data(), bytes);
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

void complete(Chip& c, uint16_t op, uint8_t status, const Bytes& ret) {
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

void hci_command(Chip& c, const uint8_t* p, uint32_t n) {
    record(c, false, 1, p, n);
    c.hci_commands++;
    hci::Command cmd;
    if (!hci::command_decode(p, n, &cmd)) return;
    if (link_command(c, cmd) || air_command(c, cmd)) return;
    switch (cmd.op) {
    case hci::OP_RESET:
        c.scan = 0;
        for (AclLink& l : c.links)
            bridge_close(l);
        c.links.clear();
        c.sco.clear();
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
    case hci::OP_READ_SCAN_ENABLE:
        complete(c, cmd.op, 0, {c.scan});
        break;
    case hci::OP_WRITE_CLASS_OF_DEVICE:
        if (cmd.length != 3) return complete(c, cmd.op, 0x12);
        memcpy(c.cod, cmd.params, 3);
        complete(c, cmd.op, 0);
        break;
    case hci::OP_READ_CLASS_OF_DEVICE:
        complete(c, cmd.op, 0, {c.cod[0], c.cod[1], c.cod[2]});
        break;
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
    case hci::OP_ENABLE_DUT_MODE:
        c.dut = true;
        complete(c, cmd.op, 0);
        break;
    case hci::OP_WRITE_AUTHENTICATION_ENABLE:
    case hci::OP_WRITE_ENCRYPTION_MODE:
        if (cmd.length != 1 || cmd.params[0] > (cmd.op == hci::OP_WRITE_ENCRYPTION_MODE ? 2 : 1))
            return complete(c, cmd.op, 0x12);
        (cmd.op == hci::OP_WRITE_ENCRYPTION_MODE ? c.encryption : c.authentication) = cmd.params[0];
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
    default:
        status(c, cmd.op, hci::STATUS_UNKNOWN_COMMAND);
        break;
    }
}

void chip_deliver(void* ctx, uint8_t channel, bool, const uint8_t* p, uint32_t n) {
    Chip& c = *static_cast<Chip*>(ctx);
    if (channel == bcsp::CH_BCCMD)
        bccmd(c, p, n);
    else if (channel == bcsp::CH_HCI)
        hci_command(c, p, n);
    else if (channel == bcsp::CH_ACL)
        acl_from_host(c, p, n);
    else if (channel == bcsp::CH_SCO)
        c.sco_in++; // the voice runs over PCM: what the host sends is dropped
}

// The chip starts again with the keys written: BCSP from the start at the rate key's speed.
void warm_reset(Chip& c) {
    c.warm_resets++;
    c.reset_at = 0;
    auto it = c.ps.find(kRateKey);
    if (it != c.ps.end() && it->second.size() == 2)
        c.rate = uint32_t(uint64_t(le16(it->second.data())) * 1000000 / 4096);
    c.scan = 0;
    c.outbox.clear();
    bcsp::link_reset(&c.link, now_us());
}

void chip_thread(void*) {
    Chip& c = g_chip;
    std::vector<int> peers;
    for (;;) {
        int wait_ms;
        {
            std::lock_guard<std::mutex> g(c.lock);
            uint64_t now = now_us();
            if (c.reset_at && now >= c.reset_at && c.link.unacked == 0) warm_reset(c);
            uint64_t next = bcsp::link_poll(&c.link, now);
            if (c.reset_at && c.reset_at < next) next = c.reset_at;
            air_step(c, now);
            bridge_step(c, now);
            flush_outbox(c);
            next = bcsp::link_poll(&c.link, now);
            if (c.reset_at && c.reset_at < next) next = c.reset_at;
            uint64_t air = air_next(c);
            if (air < next) next = air;
            for (const AclLink& l : c.links)
                if (l.fd >= 0 && l.ready_at > now && l.ready_at < next) next = l.ready_at;
            wait_ms = next == ~uint64_t(0) ? 1000 : int((next > now ? next - now : 0) / 1000 + 1);
            if (wait_ms > 1000) wait_ms = 1000;
            peers.clear();
            if (c.outbox.size() < 8) bridge_fds(c, &peers);
        }
        pollfd pfd[1 + 7];
        pfd[0] = {c.fd, POLLIN, 0};
        nfds_t count = 1;
        for (int fd : peers)
            if (count < 8) pfd[count++] = {fd, POLLIN, 0};
        int r = poll(pfd, count, wait_ms);
        if (r <= 0 || !(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t buf[512];
        ssize_t n = read(c.fd, buf, sizeof buf);
        if (n <= 0) return;
        std::lock_guard<std::mutex> g(c.lock);
        if (!rates_match(c)) {
            c.mismatched += unsigned(n);
            continue;
        }
        bcsp::link_input(&c.link, buf, uint32_t(n), now_us());
        flush_outbox(c);
    }
}

const char* state_name(bcsp::LinkState s) {
    switch (s) {
    case bcsp::LinkState::Shy:
        return "shy";
    case bcsp::LinkState::Curious:
        return "curious";
    case bcsp::LinkState::Garrulous:
        return "garrulous";
    }
    return "?";
}

std::string state_text(Chip& c) {
    std::lock_guard<std::mutex> g(c.lock);
    uint8_t a[6];
    address(c, a);
    char head[768];
    snprintf(head, sizeof head,
             "ok link=%s rate=%u host_rate=%u address=%02X:%02X:%02X:%02X:%02X:%02X "
             "warm_resets=%u bccmds=%u hci_commands=%u scan=%u page_scan=%04x/%04x "
             "inquiry_scan=%04x/%04x iac=%06x links=%u sco=%u sco_made=%u dut=%d auto_accept=%u "
             "stopped=%d "
             "acl_in=%u acl_out=%u acl_dropped=%u bridge_failed=%u bad_header=%u "
             "bad_crc=%u bad_length=%u resent=%u ignored=%u ps=",
             state_name(c.link.le), c.rate, uart_model_baud(0), a[5], a[4], a[3], a[2], a[1], a[0],
             c.warm_resets, c.bccmds, c.hci_commands, c.scan, c.page_scan[0], c.page_scan[1],
             c.inquiry_scan[0], c.inquiry_scan[1], unsigned(c.iac), unsigned(c.links.size()),
             unsigned(c.sco.size()), c.sco_made, c.dut ? 1 : 0, unsigned(c.auto_accept),
             c.stopped ? 1 : 0, c.acl_in, c.acl_out, c.acl_dropped, c.bridge_failed,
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
// then one record a packet. The packets carry the link keys of pairings (the key request's reply,
// the key notification): the file is its owner's alone, also when it was there before.
std::string write_snoop(Chip& c, const std::string& path) {
    std::lock_guard<std::mutex> g(c.lock);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* f = fd >= 0 && fchmod(fd, 0600) == 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        if (fd >= 0) close(fd);
        return "error cannot write " + path;
    }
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
std::string control(const std::vector<std::string>& words) {
    std::string what = words.empty() ? "" : words[0];
    if (what == "state") return state_text(g_chip);
    if (what == "snoop") {
        if (words.size() != 2) return "error usage: bt snoop PATH";
        return write_snoop(g_chip, words[1]);
    }
    if (what == "fault") {
        std::string kind = words.size() == 2 ? words[1] : "";
        if (kind != "short" && kind != "sequence" && kind != "silent")
            return "error usage: bt fault short|sequence|silent";
        std::lock_guard<std::mutex> g(g_chip.lock);
        g_chip.fault = kind == "short" ? 's' : kind == "sequence" ? 'q' : 'n';
        return "ok";
    }
    if (what == "remote") return remote_control(g_chip, words);
    return control_not_understood("bt", what.c_str(), "state, snoop, fault, remote");
}

} // namespace bluecore

int bluecore_model_attach() {
    using namespace bluecore;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    Chip& c = g_chip;
    c.fd = sv[1];
    bcsp::link_init(&c.link, {chip_write, chip_deliver, nullptr}, &c, true, now_us());
    start_device_thread(chip_thread, nullptr, "bluecore");
    control_register("bt", control,
                     "state | snoop PATH | fault short|sequence|silent | remote add ADDR NAME CLASS "
                     "[pin:PIN] [tcp:PORT] | remote del ADDR | remote connect ADDR | remote mode ADDR "
                     "active|hold|sniff|park | remote list");
    return sv[0];
}

} // namespace sim