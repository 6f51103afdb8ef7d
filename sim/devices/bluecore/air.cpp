// The chip model's air: the remote devices of "bt remote add", which answer inquiries with the
// general access code (twice each, as an inquiry's repeated trains do) and name requests, take
// and make ACL links and pair with their PIN, then with their link key.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/devices/bluecore/chip.h"

namespace sim::bluecore {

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
        if (r)
            memcpy(params.data() + 7, r->name.data(), r->name.size() < 248 ? r->name.size() : 248);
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

uint64_t later(Chip& c, uint8_t code, const Bytes& params) {
    Bytes ev(2 + params.size());
    hci::event_encode(code, params.data(), uint32_t(params.size()), ev.data(), uint32_t(ev.size()));
    uint64_t at = now_us() + kAnswerGapUs;
    if (!c.later.empty() && c.later.back().at > at) at = c.later.back().at;
    c.later.push_back({at, ev});
    return at;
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

void sco_drop(Chip& c, uint16_t acl, uint8_t reason) {
    for (size_t i = 0; i < c.sco.size();) {
        if (c.sco[i].acl != acl) {
            i++;
            continue;
        }
        uint16_t h = c.sco[i].handle;
        c.sco.erase(c.sco.begin() + long(i));
        later(c, hci::EV_DISCONNECTION_COMPLETE, {0, uint8_t(h), uint8_t(h >> 8), reason});
    }
}

// Connection, authentication and disconnection of ACL and SCO links to the air's remotes.
bool link_command(Chip& c, const hci::Command& cmd) {
    const uint8_t* p = cmd.params;
    switch (cmd.op) {
    case hci::OP_ADD_SCO_CONNECTION: {
        if (cmd.length != 4) return status(c, cmd.op, 0x12), true;
        AclLink* l = link_by_handle(c, le16(p));
        if (!l) return status(c, cmd.op, 0x02), true; // unknown connection
        // One voice link to a device; HV1-HV3 packets only.
        for (const ScoLink& s : c.sco)
            if (s.acl == l->handle) return status(c, cmd.op, 0x0D), true;
        if (!(le16(p + 2) & 0x00E0)) return status(c, cmd.op, 0x12), true;
        status(c, cmd.op, 0);
        uint16_t h = c.next_handle++;
        if (c.next_handle > 0x0EFF) c.next_handle = 1;
        c.sco.push_back({h, l->handle});
        c.sco_made++;
        Bytes done(11, 0);
        done[1] = uint8_t(h);
        done[2] = uint8_t(h >> 8);
        memcpy(done.data() + 3, l->address, 6);
        done[9] = 0; // SCO
        later(c, hci::EV_CONNECTION_COMPLETE, done);
        return true;
    }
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
        uint64_t up = later(c, hci::EV_CONNECTION_COMPLETE, done);
        if (!done[0]) bridge_open(c, c.links.back(), up);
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
        uint64_t up = later(c, hci::EV_CONNECTION_COMPLETE, done);
        if (!done[0]) bridge_open(c, c.links.back(), up);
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
        size_t want = cmd.op == hci::OP_LINK_KEY_REPLY   ? 22
                      : cmd.op == hci::OP_PIN_CODE_REPLY ? 23
                                                         : 6;
        if (cmd.length != want) return complete(c, cmd.op, 0x12), true;
        AclLink* l = link_by_address(c, p);
        Remote* r = const_cast<Remote*>(find_remote(c, p));
        complete(c, cmd.op, 0, Bytes(p, p + 6));
        if (!l || !r || !l->authenticating) return true;
        if (cmd.op == hci::OP_LINK_KEY_REPLY) {
            if (r->has_key && !memcmp(r->key, p + 6, 16))
                auth_complete(c, *l, 0);
            else
                auth_complete(c, *l, 0x05); // authentication failure
        } else if (cmd.op == hci::OP_LINK_KEY_NEGATIVE_REPLY) {
            later(c, hci::EV_PIN_CODE_REQUEST, Bytes(p, p + 6));
        } else if (cmd.op == hci::OP_PIN_CODE_REPLY) {
            uint8_t len = p[6];
            if (len < 1 || len > 16 ||
                r->pin != std::string(reinterpret_cast<const char*>(p + 7), len))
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
        for (size_t i = 0; cmd.length == 3 && i < c.sco.size(); i++) {
            if (c.sco[i].handle != le16(p)) continue;
            status(c, cmd.op, 0);
            uint16_t h = c.sco[i].handle;
            c.sco.erase(c.sco.begin() + long(i));
            later(c, hci::EV_DISCONNECTION_COMPLETE, {0, uint8_t(h), uint8_t(h >> 8), 0x16});
            return true;
        }
        AclLink* l = cmd.length == 3 ? link_by_handle(c, le16(p)) : nullptr;
        if (!l) return status(c, cmd.op, 0x02), true;
        status(c, cmd.op, 0);
        uint16_t h = l->handle;
        sco_drop(c, h, 0x16);
        bridge_close(*l);
        c.links.erase(c.links.begin() + (l - c.links.data()));
        later(c, hci::EV_DISCONNECTION_COMPLETE, {0, uint8_t(h), uint8_t(h >> 8), 0x16});
        return true;
    }
    default:
        return false;
    }
}

// Inquiry and remote names on the air.
bool air_command(Chip& c, const hci::Command& cmd) {
    switch (cmd.op) {
    case hci::OP_INQUIRY: {
        if (cmd.length != 5 || cmd.params[3] < 1 || cmd.params[3] > 0x30)
            return status(c, cmd.op, 0x12), true;
        if (c.inquiring) return status(c, cmd.op, 0x0C), true; // disallowed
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
        return true;
    }
    case hci::OP_INQUIRY_CANCEL:
        complete(c, cmd.op, c.inquiring ? 0 : 0x0C);
        c.inquiring = false;
        return true;
    case hci::OP_REMOTE_NAME_REQUEST:
        if (cmd.length != 10) return status(c, cmd.op, 0x12), true;
        status(c, cmd.op, 0);
        c.names.push_back({{}, now_us() + kNameUs});
        memcpy(c.names.back().address, cmd.params, 6);
        return true;
    default:
        return false;
    }
}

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
    const char* usage = "error usage: bt remote add ADDR NAME CLASS [pin:PIN] [tcp:PORT] | del "
                        "ADDR | connect ADDR | mode "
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
    if (verb != "add" || w.size() < 5 || w.size() > 7 || !parse_address(w[2], a)) return usage;
    std::string pin = "0000";
    int port = 0;
    for (size_t i = 5; i < w.size(); i++) {
        if (w[i].rfind("tcp:", 0) == 0) {
            char* e = nullptr;
            unsigned long v = strtoul(w[i].c_str() + 4, &e, 10);
            if (w[i].size() == 4 || *e || v < 1 || v > 65535)
                return "error PORT is tcp: and a number from 1 to 65535";
            port = int(v);
            continue;
        }
        if (w[i].rfind("pin:", 0) != 0 || w[i].size() < 5 || w[i].size() > 4 + 16)
            return "error PIN is pin: and 1 to 16 characters";
        pin = w[i].substr(4);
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
    r.tcp_port = port;
    c.remotes.push_back(r);
    return "ok";
}

} // namespace sim::bluecore
