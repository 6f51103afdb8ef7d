// The serial OBEX transports (USB and IrDA, obex_serial.cpp): the service thread's loop over a
// port whose carrier comes and goes and whose bytes arrive in pieces of any size, with OBEX
// requests (Connect to each service, Put, Get, SetPath, Abort, Disconnect), bytes that are
// none, bytes while no connection is open, and on IrDA an outgoing Object Push session that
// takes the bytes while it is joined and is lost with the carrier. Every write to the port is
// one whole response packet, each answering a request; a carrier that goes closes the
// connection with its services and the session with its operation; every record and block is
// given back at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_push_client.h"
#include "bluetooth/obex/obex_serial.h"
#include "kits/btstack/obex/obex.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/mem/heap.h"
#include "tests/support/host_kernel.h"

using namespace obex;

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

// --- The kernel and the services as the transport reaches them -------------------------------

namespace {

constexpr u32 kSems = 64;
Semaphore g_sems[kSems];
bool g_sem_used[kSems];
u32 g_events_posted;

} // namespace

Semaphore* sem_create() {
    for (u32 i = 0; i < kSems; i++)
        if (!g_sem_used[i]) {
            g_sem_used[i] = true;
            g_sems[i] = {};
            return &g_sems[i];
        }
    __builtin_trap(); // semaphores never given back
}
void sem_destroy(Semaphore* s) {
    if (!s) return;
    u32 i = u32(s - g_sems);
    if (i >= kSems || !g_sem_used[i]) __builtin_trap();
    g_sem_used[i] = false;
}
void sem_signal(Semaphore*) {}
s32 sem_set_count(Semaphore*, s32 n) {
    return n;
}
u32 sem_wait(Semaphore*) {
    return 0;
}
u32 thr_current_word; // no kernel thread: nothing interrupts the loop
u32 obex_evq_post(s32, u32, u32, u32, u32, u32) {
    g_events_posted++;
    return 1;
}

namespace {

std::map<std::string, std::string> g_files;
std::map<u32, std::string> g_open;
u32 g_next_object = 1;

u32 open_op(void*, const char* path, u32 mode, u32* object) {
    if (mode & STORE_WRITE)
        g_files[path] = "";
    else if (!g_files.count(path))
        return STORE_NOT_FOUND;
    *object = g_next_object++;
    g_open[*object] = path;
    return STORE_OK;
}
u32 read_op(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    auto it = g_open.find(object);
    if (it == g_open.end()) __builtin_trap();
    const std::string& f = g_files[it->second];
    if (offset > f.size()) return STORE_FAILED;
    u32 n = u32(f.size()) - offset < length ? u32(f.size()) - offset : length;
    memcpy(buffer, f.data() + offset, n);
    *count = n;
    return STORE_OK;
}
u32 write_op(void*, u32 object, u32, u32 length, const u8* data, u32* count) {
    auto it = g_open.find(object);
    if (it == g_open.end()) __builtin_trap();
    g_files[it->second].append(reinterpret_cast<const char*>(data), length);
    *count = length;
    return STORE_OK;
}
u32 close_op(void*, u32 object, u32 keep) {
    auto it = g_open.find(object);
    if (it == g_open.end()) __builtin_trap(); // closed twice
    if (!keep) g_files.erase(it->second);
    g_open.erase(it);
    return STORE_OK;
}
u32 info_op(void*, const char* path, StoreInfo* out) {
    auto it = g_files.find(path);
    if (it == g_files.end()) return STORE_NOT_FOUND;
    memset(out, 0, sizeof *out);
    out->size = u32(it->second.size());
    return STORE_OK;
}
u32 folder_op(void*, const char*, u32) {
    return STORE_OK;
}
u32 first_op(void*, const char*, u32*, StoreInfo*) {
    return STORE_NOT_FOUND;
}
u32 next_op(void*, u32, StoreInfo*) {
    return STORE_NOT_FOUND;
}
u32 end_op(void*, u32) {
    return STORE_OK;
}
u32 remove_op(void*, const char* path) {
    return g_files.erase(path) ? STORE_OK : STORE_NOT_FOUND;
}

u32 indicate(u32, const Indication*) {
    return 1; // Java takes everything
}

} // namespace

const StoreOps obex_store_ops = {open_op,   read_op,  write_op, close_op, info_op,
                                 folder_op, first_op, next_op,  end_op,   remove_op};
const DefaultObject obex_push_defaults[] = {{nullptr, nullptr, 0, nullptr}};

// The services on a client's connection, as obex_services.cpp starts them (Java's verdicts
// taken at once).
u32 obex_service_start(ObexServer* s, ObexClient* c) {
    Server* conn = obex_connection_server(c->connection);
    if (!conn) return OBEX_FAILED;
    u32 r = OBEX_FAILED;
    switch (s->kind) {
    case OBEX_KIND_PUSH:
        r = server_start_service(conn, SERVICE_PUSH, "/op/", nullptr, indicate, obex_cookie(s, c),
                                 obex_push_defaults);
        break;
    case OBEX_KIND_FT:
        r = server_start_service(conn, SERVICE_FOLDER_BROWSING, "/ft/", nullptr, indicate,
                                 obex_cookie(s, c), nullptr);
        break;
    case OBEX_KIND_SYNC:
        r = server_start_service(conn, SERVICE_SYNC, "/sync/pb", "/sync/cal", indicate,
                                 obex_cookie(s, c), nullptr);
        break;
    default:
        break;
    }
    if (r) {
        obex_client_remove(s, c);
        return OBEX_FAILED;
    }
    return 0;
}

u32 obex_service_stop(ObexServer* s, ObexClient* c) {
    Server* conn = obex_connection_server(c->connection);
    return conn ? server_stop_service(conn, u8(s->kind)) : OBEX_FAILED;
}

// --- The port ------------------------------------------------------------------------------

namespace {

struct Port {
    std::deque<SerialEvent> events;
    std::deque<u8> rx;
    std::vector<u8> written; // what went out, not framed yet
    u32 responses;
    bool write_fails;
};
Port g_port;

u32 port_event(void* p, SerialEvent* e) {
    Port& port = *static_cast<Port*>(p);
    if (port.events.empty()) return 0;
    *e = port.events.front();
    port.events.pop_front();
    return 1;
}
u32 port_rx_count(void* p) {
    return u32(static_cast<Port*>(p)->rx.size());
}
u32 port_read(void* p, void* buffer, u32 n) {
    Port& port = *static_cast<Port*>(p);
    u32 k = n < port.rx.size() ? n : u32(port.rx.size());
    for (u32 i = 0; i < k; i++) {
        static_cast<u8*>(buffer)[i] = port.rx.front();
        port.rx.pop_front();
    }
    return k;
}
u32 port_write(void* p, const void* data, u32 n) {
    Port& port = *static_cast<Port*>(p);
    auto* b = static_cast<const u8*>(data);
    // One whole response packet a write.
    if (n < 3 || (u32(b[1]) << 8 | b[2]) != n || !(b[0] & 0x80)) __builtin_trap();
    port.responses++;
    if (port.write_fails) return 0;
    port.written.insert(port.written.end(), b, b + n);
    return n;
}
const ObexPortOps kOps = {port_event, port_rx_count, port_read, port_write};

void push_event(u32 type, u32 value) {
    SerialEvent e = {};
    e.type = type;
    e.new_value = value;
    g_port.events.push_back(e);
}

void put16(std::vector<u8>& v, u32 x) {
    v.push_back(u8(x >> 8));
    v.push_back(u8(x));
}

// One request packet from the input.
std::vector<u8> request(const uint8_t*& p, size_t& n) {
    auto byte = [&]() -> u8 {
        if (!n) return 0;
        n--;
        return *p++;
    };
    std::vector<u8> r;
    u8 kind = byte() % 8;
    switch (kind) {
    case 0: { // Connect, to Object Push, Folder Browsing or IrMC
        r = {OP_CONNECT, 0, 0, OBEX_VERSION, 0};
        put16(r, byte() % 2 ? 0x2000 : 255);
        u8 to = byte() % 3;
        if (to == 1) {
            r.push_back(HI_TARGET);
            put16(r, 19);
            r.insert(r.end(), FOLDER_BROWSING_UUID, FOLDER_BROWSING_UUID + 16);
        } else if (to == 2) {
            r.push_back(HI_TARGET);
            put16(r, 12);
            r.insert(r.end(), IRMC_SYNC_TARGET, IRMC_SYNC_TARGET + 9);
        }
        break;
    }
    case 1:
    case 2: { // Put, with a name and a body, final or not
        r = {u8(OP_PUT | (byte() % 2 ? OP_FINAL : 0)), 0, 0};
        r.insert(r.end(), {HI_NAME, 0, 11, 0, 'a', 0, '.', 0, 'v', 0, 0});
        u32 len = byte() % 200;
        r.push_back(byte() % 2 ? HI_END_OF_BODY : HI_BODY);
        put16(r, len + 3);
        for (u32 i = 0; i < len; i++)
            r.push_back(u8('x' + i % 3));
        break;
    }
    case 3: // Get of a name
        r = {u8(OP_GET | OP_FINAL), 0, 0, HI_NAME, 0, 11, 0, 'a', 0, '.', 0, 'v', 0, 0};
        break;
    case 4:
        r = {OP_SETPATH, 0, 0, u8(byte() % 4), 0};
        break;
    case 5:
        r = {u8(byte() % 2 ? OP_ABORT : OP_DISCONNECT), 0, 0};
        break;
    default: { // Any bytes
        u32 len = byte() % 24;
        for (u32 i = 0; i < len; i++)
            r.push_back(byte());
        return r;
    }
    }
    r[1] = u8(r.size() >> 8);
    r[2] = u8(r.size());
    return r;
}

} // namespace

// The transports' records (their threads and drivers are not here).
ObexSerial obex_usb = {
    OBEX_TRANSPORT_USB, &kOps, nullptr, {0, 0, 0}, 0, false, nullptr, 0, 0, 0, 0, 0};
ObexSerial obex_irda = {
    OBEX_TRANSPORT_IRDA, &kOps, nullptr, {0, 0, 0}, 0, true, nullptr, 0, 0, 0, 0, 0};
// IrDA's outgoing session, as obex_irda.cpp joins and ends it.
const TransportOps obex_irda_transport = {
    [](u32, const u8* data, u32 n) { return obex_serial_send(&obex_irda, data, n); }};
void obex_irda_session_join(u32 session, u32 cookie) {
    obex_irda.session_cookie = cookie;
    obex_irda.session = session;
}
void obex_irda_session_ended(u32 session) {
    if (session && obex_irda.session == session) obex_irda.session = obex_irda.session_cookie = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    long blocks = host_kernel::live_blocks();
    bool irda = data[0] & 1;
    ObexSerial& t = irda ? obex_irda : obex_usb;
    obex_records_reset();
    g_files.clear();
    g_files["/op/a.v"] = std::string(3000, 'y');
    g_open.clear();
    g_port = {};
    t.ready[0] = t.ready[1] = t.ready[2] = 0;
    t.all_ready = 0;
    t.connection = t.session = t.session_cookie = 0;
    t.start_sem = nullptr;
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC; kind++)
        obex_serial_server_added(&t, obex_server_new(kind, t.transport, 0));
    if (!t.all_ready) __builtin_trap();
    // IrDA's outgoing session: a client of the push server whose answers the port carries.
    ObexClient* client = nullptr;
    u32 session = 0;
    const uint8_t* p = data + 1;
    size_t n = size - 1;
    u32 requests = 0;
    while (n) {
        u8 op = *p++;
        n--;
        switch (op % 8) {
        case 0:
            push_event(SERIAL_DSR, 1);
            break;
        case 1:
            push_event(SERIAL_DSR, 0);
            break;
        case 2:
        case 3:
        case 4: {
            std::vector<u8> r = request(p, n);
            // A request, or bytes that may hold a packet in every three.
            requests += r.size() >= 3 && (u32(r[1]) << 8 | r[2]) == r.size() ? 1 : 1 + u32(r.size()) / 3;
            // In pieces of the input's size, each with its own event.
            u8 piece = n ? *p : 0;
            if (n) {
                p++;
                n--;
            }
            for (size_t at = 0; at < r.size();) {
                size_t k = piece ? (piece < r.size() - at ? piece : r.size() - at) : r.size() - at;
                g_port.rx.insert(g_port.rx.end(), r.begin() + long(at), r.begin() + long(at + k));
                push_event(SERIAL_DATA_AVAILABLE, 1);
                at += k;
            }
            break;
        }
        case 5:
            if (op & 0x80) {
                // The service thread stops and starts again: what it had open is closed.
                obex_serial_thread(&t, &g_port);
                if (t.connection) __builtin_trap();
            } else {
                static const u32 kOthers[4] = {SERIAL_CTS, SERIAL_RI, SERIAL_CD, SERIAL_OVERRUN};
                push_event(kOthers[op / 8 % 4], 1); // events the transport does not take
            }
            break;
        case 6:
            g_port.write_fails = !g_port.write_fails;
            break;
        default:
            // IrDA: an outgoing session joins the link (its Connect goes out).
            if (!irda || session) break;
            {
                ObexServer* s = obex_server_find(OBEX_KIND_PUSH, t.transport);
                client = s ? obex_client_new(s) : nullptr;
                if (!client) break;
                client->state = OBEX_CLIENT_CONNECTED;
                session = obex_client_open(client, obex_cookie(s, client), &obex_irda_transport);
                if (!session) break;
                obex_irda_session_join(session, obex_cookie(s, client));
                obex_push_connect(obex_cookie(s, client));
            }
            break;
        }
    }
    // The service thread runs until the port has nothing more; its end closes the connection.
    obex_serial_thread(&t, &g_port);
    if (t.connection) __builtin_trap();
    if (g_port.responses > requests + (session ? 1 : 0)) __builtin_trap(); // answers of nothing
    if (t.session) obex_serial_session_lost(&t);
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC; kind++) {
        ObexServer* s = obex_server_find(kind, t.transport);
        if (s && s->first_client && kind != OBEX_KIND_PUSH) __builtin_trap(); // a service left
    }
    obex_records_reset();
    if (!g_open.empty()) __builtin_trap();                     // a store object left open
    if (host_kernel::live_blocks() != blocks) __builtin_trap(); // memory not given back
    for (bool used : g_sem_used)
        if (used) __builtin_trap();
    return 0;
}
