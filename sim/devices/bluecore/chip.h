// The chip model's state, shared by its two halves: chip.cpp (BCSP, chip commands, the HCI
// controller, the thread, the control socket) and air.cpp (the remote devices, inquiry, names,
// links and pairing).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kits/btstack/bcsp_link.h"
#include "kits/btstack/hci.h"

namespace sim::bluecore {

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
    int tcp_port = 0; // a program on 127.0.0.1 that plays the remote host, 0 for none
};

// An ACL link to a remote, with the state of its authentication.
struct AclLink {
    uint8_t address[6];
    uint16_t handle;
    bool authenticating;
    // The bridge to the remote host's program: its socket, the L2CAP frame the host's packets
    // are joining into, and the peer's bytes not yet a whole frame.
    int fd = -1;
    uint64_t ready_at = 0; // the peer's frames go to the host once the link is up there
    Bytes joining;
    size_t want = 0;
    Bytes from_peer;
};

// An SCO link beside an ACL link: its voice runs between the radio and the chip's PCM port.
struct ScoLink {
    uint16_t handle, acl;
};

struct Outgoing {
    uint8_t channel;
    Bytes bytes;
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
    uint16_t page_scan[2] = {0x0800, 0x0012},
             inquiry_scan[2] = {0x1000, 0x0012}; // interval, window
    uint32_t iac = 0x9E8B33;
    std::vector<Remote> remotes;
    bool inquiring = false;
    uint64_t inquiry_at = 0, inquiry_end = 0;
    size_t inquiry_next = 0;
    unsigned inquiry_max = 0, inquiry_found = 0;
    std::vector<NameRequest> names;
    std::vector<AclLink> links;
    std::vector<ScoLink> sco;
    unsigned sco_made = 0, sco_in = 0;
    std::set<uint64_t> paging;     // remotes whose page waits for the host's accept or reject
    std::vector<LaterEvent> later; // events the air sends when due, in order
    uint16_t next_handle = 1;
    bool dut = false;
    uint8_t authentication = 0, encryption = 0, auto_accept = 0;
    uint8_t local_name[248] = {};
    char fault = 0; // the next BCCMD answer: 's' two bytes short, 'q' another sequence number,
                    // 'n' none
    std::deque<Outgoing> outbox; // reliable packets for the host, as the BCSP queue takes them
    unsigned acl_in = 0, acl_out = 0, acl_dropped = 0, bridge_failed = 0;
    std::vector<SnoopRecord> snoop;
    unsigned snoop_dropped = 0;
};

uint64_t now_us();
uint16_t le16(const uint8_t* p);
void hci_reply(Chip& c, const Bytes& ev);
void complete(Chip& c, uint16_t op, uint8_t status, const Bytes& ret = {});
void status(Chip& c, uint16_t op, uint8_t st);

void record(Chip& c, bool to_host, uint8_t type, const uint8_t* p, uint32_t n);
void send_reliable(Chip& c, uint8_t channel, const Bytes& b);
void flush_outbox(Chip& c);

// The bridge (bridge.cpp): ACL data of the links to remotes with a tcp port.
void bridge_open(Chip& c, AclLink& l, uint64_t ready_at);
void bridge_close(AclLink& l);
void acl_from_host(Chip& c, const uint8_t* p, uint32_t n);
void bridge_step(Chip& c, uint64_t now); // the peers' frames into the outbox
void bridge_fds(Chip& c, std::vector<int>* fds);

// The air (air.cpp).
const Remote* find_remote(const Chip& c, const uint8_t* address);
void air_step(Chip& c, uint64_t now);                // due inquiry responses, names and events
uint64_t air_next(const Chip& c);                    // when air_step has something to do
bool link_command(Chip& c, const hci::Command& cmd); // true when it was the air's
// Ends the SCO links on an ACL link, each with its Disconnection Complete.
void sco_drop(Chip& c, uint16_t acl, uint8_t reason);
bool air_command(Chip& c, const hci::Command& cmd);
std::string remote_control(Chip& c, const std::vector<std::string>& words);

} // namespace sim::bluecore
