// The Object Push client reading a server's responses (obex_push_client.cpp over the protocol's
// client): Connect, Put of store objects, Get into the store, SetPath, Abort and Disconnect,
// answered by responses of any code with headers from the input (connection identifiers,
// bodies, ends of body, lengths, names, headers cut short or unknown) in pieces of any size,
// by bytes that are no response, or not at all; the transport failing and the session closed
// and opened again between them. Every packet the client sends is one whole OBEX packet within
// the size the server takes, one at a time (an Abort aside); each request taken ends once with
// its event (or the result of a Connect or Disconnect); a Put sends the object's bytes in order
// and a Get keeps exactly the bodies the server sent, and only when it ended with success;
// every store object opened is closed, and the session's memory is given back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_push_client.h"
#include "bluetooth/obex/obex_serial.h"
#include "kits/btstack/obex/obex.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/host_kernel.h"

using namespace obex;

// --- What the push client reaches beyond the protocol: records, events, the store -------------

volatile LockWord obex_service_lock;

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

constexpr u32 kCookie = 0x00010002;
ObexClient g_client;
Semaphore g_sem;
u32 g_signals;

struct Event {
    u32 code, a, b, c, d;
};
std::vector<Event> g_events;

std::map<std::string, std::string> g_files;
std::map<u32, std::string> g_open;
std::map<u32, bool> g_closed_keep;
std::map<u32, std::string> g_written; // a Get's object as written
u32 g_next_object = 1;

u32 open_op(void*, const char* path, u32 mode, u32* object) {
    if (mode & STORE_WRITE) {
        g_files[path] = "";
    } else if (!g_files.count(path)) {
        return STORE_NOT_FOUND;
    }
    *object = g_next_object++;
    g_open[*object] = path;
    if (mode & STORE_WRITE) g_written[*object] = "";
    return STORE_OK;
}

u32 read_op(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    auto it = g_open.find(object);
    if (it == g_open.end()) __builtin_trap(); // a read of no open object
    const std::string& f = g_files[it->second];
    if (offset > f.size()) __builtin_trap();
    u32 n = u32(f.size()) - offset < length ? u32(f.size()) - offset : length;
    memcpy(buffer, f.data() + offset, n);
    *count = n;
    return STORE_OK;
}

u32 write_op(void*, u32 object, u32 offset, u32 length, const u8* data, u32* count) {
    auto it = g_written.find(object);
    if (it == g_written.end() || !g_open.count(object)) __builtin_trap();
    if (offset != it->second.size()) __builtin_trap(); // writes continue the object
    it->second.append(reinterpret_cast<const char*>(data), length);
    *count = length;
    return STORE_OK;
}

u32 close_op(void*, u32 object, u32 keep) {
    if (!g_open.erase(object)) __builtin_trap(); // closed twice, or never opened
    g_closed_keep[object] = keep != 0;
    return STORE_OK;
}

u32 info_op(void*, const char* path, StoreInfo* out) {
    auto it = g_files.find(path);
    if (it == g_files.end()) return STORE_NOT_FOUND;
    memset(out, 0, sizeof *out);
    out->size = u32(it->second.size());
    return STORE_OK;
}

u32 none_op(void*, const char*, u32) {
    return STORE_FAILED;
}

} // namespace

const StoreOps obex_store_ops = {open_op, read_op, write_op, close_op, info_op, none_op,
                                 nullptr, nullptr, nullptr, nullptr};

ObexClient* obex_client_by_cookie(u32 cookie, ObexServer** server) {
    if (server) *server = nullptr;
    return cookie == kCookie && g_client.id ? &g_client : nullptr;
}

namespace {
bool g_waiting; // a request waits for its response
} // namespace

// An end told: the client waits for no response any more.
u32 obex_evq_post(s32, u32 t, u32 a, u32 b, u32 c, u32 d) {
    g_events.push_back({t, a, b, c, d});
    if (t != 0x20009) g_waiting = false;
    return 1;
}

void sem_signal(Semaphore*) {
    g_signals++;
    g_waiting = false;
}

void obex_irda_session_ended(u32) {}

// --- The server side of the link ------------------------------------------------------------

namespace {

bool g_send_fails;
u32 g_session;
u32 g_peer_packet = MIN_PACKET; // what the server said it takes, once connected
u8 g_last_op;
std::string g_put_sent; // the body bytes of the Put in progress
std::vector<u8> g_stream; // what the client got of a response not whole yet
bool g_framing_lost;

u32 send_op(u32 cookie, const u8* p, u32 n) {
    if (cookie != kCookie) __builtin_trap();
    if (n < 3 || (u32(p[1]) << 8 | p[2]) != n) __builtin_trap(); // not one whole packet
    u8 op = p[0];
    bool known = op == OP_CONNECT || op == OP_DISCONNECT || op == OP_PUT ||
                 op == (OP_PUT | OP_FINAL) || op == (OP_GET | OP_FINAL) || op == OP_SETPATH ||
                 op == OP_ABORT;
    if (!known) __builtin_trap();
    if (n > (op == OP_CONNECT ? MIN_PACKET : g_peer_packet)) __builtin_trap(); // too long for it
    if (g_waiting && op != OP_ABORT) __builtin_trap(); // before the last was answered
    u32 at = op == OP_CONNECT ? 7 : op == OP_SETPATH ? 5 : 3;
    Headers h;
    if (n < at || parse_headers(p + at, n - at, &h) != ParseResult::Ok) __builtin_trap();
    if (g_send_fails) return SEND_FAILED;
    // A Connect or an Abort starts the responses afresh: what the client held of one is dropped.
    if (op == OP_CONNECT || op == OP_ABORT) g_stream.clear();
    if ((op & 0x7F) == OP_PUT) {
        if (h.has & HAS_BODY && h.has & HAS_END_OF_BODY) __builtin_trap();
        if (h.has & (HAS_BODY | HAS_END_OF_BODY))
            g_put_sent.append(reinterpret_cast<const char*>(h.body), h.body_length);
        if ((op & OP_FINAL) != ((h.has & HAS_END_OF_BODY) ? OP_FINAL : 0)) __builtin_trap();
    }
    g_waiting = true;
    g_last_op = op;
    return SEND_OK;
}

const TransportOps kTransport = {send_op};

// A response of the input: a code, for a Connect its fields, headers, cut or not.
std::vector<u8> response(const u8*& p, size_t& n) {
    auto byte = [&]() -> u8 {
        if (!n) return 0;
        n--;
        return *p++;
    };
    static const u8 kCodes[6] = {RSP_CONTINUE, RSP_OK, RSP_NOT_FOUND, RSP_FORBIDDEN,
                                 RSP_INTERNAL_ERROR, 0x10};
    u8 pick = byte();
    std::vector<u8> r = {pick < 240 ? kCodes[pick % 6] : pick, 0, 0};
    if (g_last_op == OP_CONNECT && byte() % 8) {
        u16 size = byte() % 4 ? u16(MIN_PACKET + byte() * 31) : u16(byte() << 8 | byte());
        r.push_back(OBEX_VERSION);
        r.push_back(0);
        r.push_back(u8(size >> 8));
        r.push_back(u8(size));
    }
    u32 headers = byte() % 5;
    for (u32 i = 0; i < headers; i++) {
        u8 kind = byte() % 7;
        if (kind == 0) {
            r.insert(r.end(), {HI_CONNECTION_ID, byte(), byte(), byte(), byte()});
        } else if (kind == 1 || kind == 2) {
            u32 len = byte() % 2 ? byte() : u32(byte() << 8 | byte()) % 9000;
            r.push_back(kind == 1 ? HI_BODY : HI_END_OF_BODY);
            r.push_back(u8((len + 3) >> 8));
            r.push_back(u8(len + 3));
            for (u32 k = 0; k < len; k++)
                r.push_back(u8('A' + k % 26));
        } else if (kind == 3) {
            r.insert(r.end(), {HI_LENGTH, 0, 0, byte(), byte()});
        } else if (kind == 4) {
            r.insert(r.end(), {HI_NAME, 0, 9, 0, 'a', 0, 'b', 0, 0});
        } else {
            // Any bytes as a header, cut short or not.
            u32 len = byte() % 12;
            for (u32 k = 0; k < len; k++)
                r.push_back(byte());
        }
    }
    u32 length = u32(r.size());
    if (byte() % 16 == 0) length = byte() << 8 | byte();
    r[1] = u8(length >> 8);
    r[2] = u8(length);
    return r;
}

// The bytes the client got, framed as OBEX frames them: a Connect's success gives the size the
// server takes from then on. A length that cannot be read loses the framing (and with it the
// size check) until the next session.

void frame_stream(const u8* p, u32 n) {
    g_stream.insert(g_stream.end(), p, p + n);
    while (!g_framing_lost && g_stream.size() >= 3) {
        u32 length = u32(g_stream[1]) << 8 | g_stream[2];
        if (length < 3 || length > SERVER_PACKET) {
            g_framing_lost = true;
            g_peer_packet = SERVER_PACKET;
            break;
        }
        if (g_stream.size() < length) break;
        if (g_last_op == OP_CONNECT && g_stream[0] == RSP_OK && length >= 7) {
            u32 size = u32(g_stream[5]) << 8 | g_stream[6];
            Headers h;
            if (size >= MIN_PACKET &&
                parse_headers(g_stream.data() + 7, length - 7, &h) == ParseResult::Ok)
                g_peer_packet = size < SERVER_PACKET ? size : SERVER_PACKET;
        }
        g_stream.erase(g_stream.begin(), g_stream.begin() + length);
    }
}

void deliver(const std::vector<u8>& bytes, u8 piece) {
    g_waiting = false;
    frame_stream(bytes.data(), u32(bytes.size()));
    for (size_t at = 0; at < bytes.size(); at += piece ? piece : bytes.size()) {
        size_t k = piece && piece < bytes.size() - at ? piece : bytes.size() - at;
        obex_push_session_input(g_session, bytes.data() + at, u32(k));
    }
}

void open_session() {
    g_client.service = 0;
    g_session = obex_client_open(&g_client, kCookie, &kTransport);
    if (!g_session || g_client.service != g_session) __builtin_trap();
    g_peer_packet = MIN_PACKET;
    g_waiting = false;
    g_stream.clear();
    g_framing_lost = false;
}

} // namespace

namespace {

// The Get in progress: the bodies of the responses it took, unless a response that was not one
// whole packet went to it.
struct GetCheck {
    bool running, tainted;
    std::string bodies;
} g_get;

// Notes the bodies of a response to a Get, as a sound packet carries them.
void note_get_response(const std::vector<u8>& r) {
    if (!g_get.running || g_last_op != (OP_GET | OP_FINAL)) return;
    if (r.size() < 3 || (u32(r[1]) << 8 | r[2]) != r.size()) {
        g_get.tainted = true;
        return;
    }
    Headers h;
    if (parse_headers(r.data() + 3, u32(r.size() - 3), &h) != ParseResult::Ok) return;
    if ((r[0] == RSP_CONTINUE || r[0] == RSP_OK) && h.has & (HAS_BODY | HAS_END_OF_BODY))
        g_get.bodies.append(reinterpret_cast<const char*>(h.body), h.body_length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    long blocks = host_kernel::live_blocks();
    g_client = {};
    g_client.id = 2;
    g_client.state = OBEX_CLIENT_CONNECTED;
    g_client.op_queue = 3;
    g_client.sem = ptr_word(&g_sem);
    g_signals = 0;
    g_events.clear();
    g_files.clear();
    g_open.clear();
    g_closed_keep.clear();
    g_written.clear();
    g_send_fails = false;
    g_put_sent.clear();
    g_get = {};
    u32 big = size ? data[0] * 97u : 0;
    std::string object(big, 'p');
    for (u32 i = 0; i < big; i++)
        object[i] = char('a' + (i * 7) % 26);
    g_files["/put/a"] = object;
    g_files["/put/empty"] = "";
    open_session();
    u32 pending_ops = 0, pending_results = 0; // requests taken and not ended yet
    std::string put_object;
    u32 get_object = 0;
    const u8* p = data + (size ? 1 : 0);
    size_t n = size ? size - 1 : 0;
    while (n) {
        u8 op = *p++;
        n--;
        size_t events = g_events.size();
        u32 signals = g_signals;
        switch (op % 12) {
        case 0:
            if (obex_push_connect(kCookie) == 0) pending_results++;
            break;
        case 1:
            if (obex_push_disconnect(kCookie) == 0) pending_results++;
            break;
        case 2: {
            std::string file = op & 0x10 ? "/put/empty" : op & 0x20 ? "/put/missing" : "/put/a";
            std::string sent = g_put_sent;
            g_put_sent.clear();
            if (obex_push_put(kCookie, file.c_str(), op & 0x40 ? nullptr : "a.txt",
                              op & 0x80 ? nullptr : "text/plain") == 0) {
                pending_ops++;
                put_object = file;
            } else {
                g_put_sent = sent;
            }
            break;
        }
        case 3: {
            u32 next = g_next_object;
            if (obex_push_get(kCookie, op & 0x10 ? nullptr : "text/x-vcard",
                              op & 0x20 ? nullptr : "card.vcf", "/get/x") == 0) {
                pending_ops++;
                get_object = next;
                g_get = {true, false, ""};
            }
            break;
        }
        case 4:
            if (obex_push_setpath(kCookie, op & 0x10, op & 0x20 ? nullptr : "folder") == 0)
                pending_ops++;
            break;
        case 5:
            // An Abort ends the operation in progress with its own end, or is one of its own.
            if (push_abort(kCookie) == 0 && !pending_ops) pending_ops++;
            break;
        case 6:
        case 7:
        case 8: {
            if (!g_waiting) break;
            std::vector<u8> resp = response(p, n);
            u8 piece = n ? *p : 0;
            if (n) {
                p++;
                n--;
            }
            note_get_response(resp);
            deliver(resp, piece);
            break;
        }
        case 9: {
            // Bytes that are no response.
            u32 k = n ? *p % 16 : 0;
            if (n) {
                p++;
                n--;
            }
            if (k > n) k = u32(n);
            g_get.tainted = true;
            frame_stream(p, k);
            obex_push_session_input(g_session, p, k);
            p += k;
            n -= k;
            break;
        }
        case 10:
            g_send_fails = !g_send_fails;
            break;
        default:
            // The link goes: the operation in progress ends; a new session starts.
            obex_client_close(g_session);
            if (!g_open.empty()) __builtin_trap(); // an object left open
            break;
        }
        // The ends told: each for a request taken, once.
        for (size_t i = events; i < g_events.size(); i++) {
            const Event& e = g_events[i];
            if (e.code == 0x20009) continue; // progress
            if (!pending_ops || (e.c != 1 && e.c != 2)) __builtin_trap(); // an end of nothing
            pending_ops--;
            if (e.code == 0x20006 && e.c == 1 && g_put_sent != g_files[put_object])
                __builtin_trap(); // told sent whole, but it was not
            if (e.code == 0x20008) {
                // The Get's object: kept only when it ended with success, holding the bodies.
                auto keep = g_closed_keep.find(get_object);
                if (keep == g_closed_keep.end() || keep->second != (e.c == 1)) __builtin_trap();
                if (e.c == 1 && !g_get.tainted && g_written[get_object] != g_get.bodies)
                    __builtin_trap();
                g_get.running = false;
            }
        }
        u32 results = g_signals - signals;
        if (results > pending_results) __builtin_trap(); // a result of nothing
        pending_results -= results;
        if (op % 12 == 11) {
            // The closed session ended whatever it had taken.
            if (pending_ops || pending_results) __builtin_trap();
            pending_ops = 0;
            g_client.state = OBEX_CLIENT_CONNECTED;
            open_session();
        }
    }
    obex_client_close(g_session);
    if (!g_open.empty()) __builtin_trap();                     // an object left open
    if (host_kernel::live_blocks() != blocks) __builtin_trap(); // the session's memory
    return 0;
}
