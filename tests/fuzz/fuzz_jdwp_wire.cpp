// The debugger agent over its socket with a live VM (jrun --debug running p.Prog): the
// transport's handshake and packet framing (handshakes of any bytes, headers whose lengths are
// too short, too long or never filled, packets cut across writes, the connection dropped
// mid-packet), and commands of every command set with arguments from the program's own IDs or
// made up. Each command gets its reply, the agent takes a new connection after one it dropped,
// and after every input the VM still answers; the VM must not end. The agent is another
// process: the kinds of answers it gives (command, error, size) are what the fuzzer counts as
// new behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/jdwp_wire_client.h"

using namespace jdwpfuzz;

namespace {

// New kinds of answers, as libFuzzer's extra counters.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t g_kinds[1 << 14];

void count(uint8_t set, uint8_t cmd, uint16_t error, size_t size) {
    uint32_t bucket = 0;
    while (size > 1 && bucket < 15) {
        size >>= 1;
        bucket++;
    }
    uint32_t h = (uint32_t(set) * 257 + cmd) * 131 + uint32_t(error) * 17 + bucket;
    uint8_t& c = g_kinds[h % sizeof g_kinds];
    if (c < 255) c++;
}

bool g_ready;

void fail(const char* what) {
    fprintf(stderr, "jdwp wire: %s\n", what);
    __builtin_trap();
}

const char* path(const char* env, const char* fallback) {
    const char* v = getenv(env);
    return v && *v ? v : fallback;
}

// The VM answers on the main connection.
void check_alive() {
    if (!vm_alive()) fail("the VM ended");
    Reply r = command(1, 1, {});
    if (!r.ok || r.error) fail("the VM does not answer Version");
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; i--)
        v.push_back(uint8_t(x >> (8 * i)));
}

// The transport: a connection of its own (the main one closed meanwhile) with a handshake and
// packets from the input, then the main connection again.
void transport(Input& in) {
    disconnect();
    std::vector<std::vector<uint8_t>> writes;
    static const char kHello[] = "JDWP-Handshake";
    std::vector<uint8_t> hello(kHello, kHello + 14);
    uint8_t how = in.byte() % 4;
    if (how == 1) hello[in.byte() % 14] ^= uint8_t(1 + in.byte() % 255); // one byte wrong
    if (how == 2) hello.resize(in.byte() % 14);                           // cut short
    bool whole = how == 0 || how == 3;
    // The handshake in pieces.
    for (size_t at = 0; at < hello.size();) {
        size_t k = 1 + in.byte() % 14;
        if (k > hello.size() - at) k = hello.size() - at;
        writes.push_back(std::vector<uint8_t>(hello.begin() + long(at), hello.begin() + long(at + k)));
        at += k;
    }
    if (whole) {
        // Packets: a header with any length and flags, data of the input's size, in pieces.
        uint32_t packets = 1 + in.byte() % 3;
        for (uint32_t i = 0; i < packets; i++) {
            std::vector<uint8_t> p;
            uint8_t kind = in.byte() % 6;
            uint32_t data = in.byte() % 32;
            uint32_t length = kind == 0   ? in.byte() % 11        // shorter than a header
                              : kind == 1 ? 0x7FFFFFF0 + in.byte() % 16 // more than will come
                              : kind == 2 ? 11 + data + 1 + in.byte() % 8
                                          : 11 + data;
            put32(p, length);
            put32(p, in.u32());
            p.push_back(kind == 3 ? 0x80 : in.byte() % 4 ? 0 : in.byte()); // a reply's flag
            p.push_back(uint8_t(1 + in.byte() % 17));
            p.push_back(uint8_t(1 + in.byte() % 20));
            for (uint32_t k = 0; k < data; k++)
                p.push_back(in.byte());
            size_t piece = 1 + in.byte() % 16;
            for (size_t at = 0; at < p.size(); at += piece)
                writes.push_back(std::vector<uint8_t>(
                    p.begin() + long(at), p.begin() + long(at + piece < p.size() ? at + piece : p.size())));
        }
    }
    std::vector<uint8_t> got = raw_session(writes, whole ? 200 : 100, how == 0 ? 14 : 0);
    // A connection that ends before a byte comes back (a busy host's agent still resetting after
    // the one before) is tried once more; an answer that is there must be right.
    if (how == 0 && got.empty()) got = raw_session(writes, 200, 14);
    // What comes back begins with the echo of a whole handshake and nothing for another.
    if (how == 0 && (got.size() < 14 || memcmp(got.data(), kHello, 14))) {
        fprintf(stderr, "jdwp wire: %zu bytes back for the handshake\n", got.size());
        fail("no handshake echo");
    }
    if (!whole && got.size() > 0) fail("an answer to a wrong handshake");
    if (!reconnect()) fail("no connection after one the agent dropped");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string jrun = path("JDWP_JRUN", JDWP_JRUN);
    std::string classes = path("JDWP_CLASSES", JDWP_CLASSES);
    if (!start_vm(jrun, classes)) fail("jrun --debug did not start");
    if (!gather_ids()) fail("no IDs from the VM");
    atexit(stop_vm);
    g_ready = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_ready) return 0;
    Input in{data, size};
    if (in.byte() % 8 == 0) {
        transport(in);
    } else {
        for (uint32_t commands = 0; in.more() && commands < 64; commands++) {
            Command c = make_command(in);
            Reply r = command(c.set, c.cmd, c.data, in.byte() % 32 == 0 ? 0x40 : 0);
            if (!r.ok) {
                if (!vm_alive()) fail("the VM ended");
                fail("a command got no reply");
            }
            if (!known_error(r.error)) fail("an error code JDWP does not have");
            note_reply(c, r);
            count(c.set, c.cmd, r.error, r.data.size());
        }
    }
    settle();
    check_alive();
    return 0;
}
