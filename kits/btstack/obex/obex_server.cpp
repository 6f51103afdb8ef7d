// The server's packet assembly and its Connect, Disconnect, SetPath and Abort requests, with
// the services of the connection.
#include <cstring>

#include "kits/btstack/obex/obex_server_internal.h"

namespace obex {

namespace {

u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

bool copy_root(char* out, u32 size, const char* root) {
    if (!root) root = "";
    u32 n = u32(strlen(root));
    if (n + 1 > size) return false;
    memcpy(out, root, n + 1);
    return true;
}

Service* by_connection_id(Server* s, u32 id) {
    for (Service& v : s->services)
        if (v.kind && v.connected && v.connection_id == id) return &v;
    return nullptr;
}

// The service a request is for: the one its Connection ID names, else Object Push, else the
// only one connected.
Service* route(Server* s, const Headers& h) {
    if (h.has & HAS_CONNECTION_ID) return by_connection_id(s, h.connection_id);
    Service* push = server_service(s, SERVICE_PUSH);
    if (push && push->connected) return push;
    Service* only = nullptr;
    for (Service& v : s->services) {
        if (!v.kind || !v.connected) continue;
        if (only) return nullptr;
        only = &v;
    }
    return only;
}

void handle_connect(Server* s, const u8* p, u32 n) {
    Headers h;
    if (n < 7 || parse_headers(p + 7, n - 7, &h) != ParseResult::Ok) {
        respond(s, RSP_BAD_REQUEST);
        return;
    }
    u32 peer = be16(p + 5);
    if (peer < MIN_PACKET) {
        respond(s, RSP_BAD_REQUEST);
        return;
    }
    u8 kind = SERVICE_PUSH;
    if (h.has & HAS_TARGET) {
        if (h.target_length == 16 && !memcmp(h.target, FOLDER_BROWSING_UUID, 16))
            kind = SERVICE_FOLDER_BROWSING;
        else if (h.target_length == 9 && !memcmp(h.target, IRMC_SYNC_TARGET, 9))
            kind = SERVICE_SYNC;
        else
            kind = 0;
    }
    Service* service = kind ? server_service(s, kind) : nullptr;
    if (!service) {
        respond(s, RSP_SERVICE_UNAVAILABLE);
        return;
    }
    end_operation(s, false);
    s->peer_packet = peer < SERVER_PACKET ? peer : SERVER_PACKET;
    s->connected = true;
    if (kind != SERVICE_PUSH) {
        service->connection_id = s->next_connection_id++;
        if (!s->next_connection_id || s->next_connection_id == 0xFFFFFFFF)
            s->next_connection_id = 1;
    }
    service->folder[0] = 0;
    service->connected = 1;
    PacketWriter w;
    writer_start(&w, s->tx, s->peer_packet, RSP_OK);
    u8 fields[4] = {OBEX_VERSION, 0, u8(SERVER_PACKET >> 8), u8(SERVER_PACKET & 0xFF)};
    writer_bytes(&w, fields, 4);
    if (kind != SERVICE_PUSH) {
        writer_header_u32(&w, HI_CONNECTION_ID, service->connection_id);
        writer_header_bytes(&w, HI_WHO, h.target, h.target_length);
    }
    respond_packet(s, &w);
    indicate(s, service, INDICATION_CONNECTED, 0);
}

void handle_disconnect(Server* s, Service* service) {
    end_operation(s, false);
    service->connected = 0;
    service->folder[0] = 0;
    respond(s, RSP_OK);
    indicate(s, service, INDICATION_DISCONNECTED, 0);
}

void handle_setpath(Server* s, Service* service, u8 flags, const Headers& h) {
    end_operation(s, false);
    if (service->kind != SERVICE_FOLDER_BROWSING) {
        respond(s, RSP_FORBIDDEN);
        return;
    }
    char folder[MAX_PATH];
    memcpy(folder, service->folder, sizeof folder);
    if (flags & 1) { // back up a level first
        if (!folder[0]) {
            respond(s, RSP_FORBIDDEN);
            return;
        }
        char* slash = strrchr(folder, '/');
        if (slash)
            *slash = 0;
        else
            folder[0] = 0;
    }
    bool named = (h.has & HAS_NAME) && h.name[0];
    if (!(flags & 1) && !named) { // no name, or an empty one: the root
        service->folder[0] = 0;
        respond(s, RSP_OK);
        return;
    }
    if (named) {
        char path[MAX_PATH];
        if (!join_path(service->root, folder, h.name, path, sizeof path)) {
            respond(s, RSP_FORBIDDEN);
            return;
        }
        u32 r = s->store->folder(s->store_context, path, (flags & 2) ? 0 : 1);
        if (r != STORE_OK) {
            respond(s, store_response(r));
            return;
        }
        u32 f = u32(strlen(folder)), n = u32(strlen(h.name));
        if (f + n + 2 > sizeof folder) {
            respond(s, RSP_FORBIDDEN);
            return;
        }
        if (f) folder[f++] = '/';
        memcpy(folder + f, h.name, n + 1);
    }
    memcpy(service->folder, folder, sizeof folder);
    respond(s, RSP_OK);
}

void handle_packet(Server* s, const u8* p, u32 n) {
    s->packets_in++;
    u8 opcode = p[0];
    if (opcode == OP_CONNECT) {
        handle_connect(s, p, n);
        return;
    }
    u32 at = opcode == OP_SETPATH ? 5 : 3;
    Headers h;
    if (n < at || parse_headers(p + at, n - at, &h) != ParseResult::Ok) {
        end_operation(s, false);
        respond(s, RSP_BAD_REQUEST);
        return;
    }
    // A continuing Put or Get belongs to the operation's service.
    u8 base = opcode & 0x7F;
    Service* service = nullptr;
    if ((s->op == OpState::PutHeaders || s->op == OpState::PutBody) && base == OP_PUT)
        service = s->op_service;
    else if ((s->op == OpState::GetHeaders || s->op == OpState::GetBody) && base == OP_GET)
        service = s->op_service;
    else if (opcode != OP_ABORT)
        end_operation(s, false);
    if (!service) service = route(s, h);
    switch (opcode) {
    case OP_DISCONNECT:
        if (!service) {
            respond(s, RSP_SERVICE_UNAVAILABLE);
            return;
        }
        handle_disconnect(s, service);
        return;
    case OP_ABORT:
        if (s->op != OpState::Idle) {
            Service* was = s->op_service;
            end_operation(s, false);
            indicate(s, was, INDICATION_ABORTED, 0);
        }
        respond(s, RSP_OK);
        return;
    case OP_SETPATH:
        if (!service) {
            respond(s, RSP_SERVICE_UNAVAILABLE);
            return;
        }
        handle_setpath(s, service, p[3], h);
        return;
    default:
        break;
    }
    if (base == OP_PUT || base == OP_GET) {
        if (!service) {
            end_operation(s, false);
            respond(s, RSP_SERVICE_UNAVAILABLE);
            return;
        }
        if (base == OP_PUT)
            handle_put(s, service, opcode, h);
        else
            handle_get(s, service, opcode, h);
        return;
    }
    respond(s, RSP_NOT_IMPLEMENTED);
}

} // namespace

void respond(Server* s, u8 code) {
    PacketWriter w;
    writer_start(&w, s->tx, sizeof s->tx, code);
    respond_packet(s, &w);
}

void respond_packet(Server* s, PacketWriter* w) {
    u32 n = writer_finish(w);
    s->packets_out++;
    if (w->buffer[0] == RSP_BAD_REQUEST) s->bad_requests++;
    // A response the transport did not take whole leaves the peer without an answer: the
    // operation cannot go on.
    if (s->transport.send(s->transport_cookie, w->buffer, n) != SEND_OK) {
        s->send_failures++;
        end_operation(s, false);
    }
}

u32 indicate(Server* s, Service* service, u8 kind, u8 status) {
    if (!service || !service->indicate) return 1;
    Indication i = {kind,
                    status,
                    s->op_has_name ? s->op_name : nullptr,
                    s->op_type[0] ? s->op_type : nullptr,
                    s->op_length,
                    s->op_offset};
    return service->indicate(service->cookie, &i);
}

void end_operation(Server* s, bool keep) {
    if (s->op_object_open) s->store->close(s->store_context, s->op_object, keep ? 1 : 0);
    if (s->op_memory) s->mem.free(s->op_memory);
    s->op = OpState::Idle;
    s->op_service = nullptr;
    s->op_name[0] = 0;
    s->op_type[0] = 0;
    s->op_length = -1;
    s->op_has_name = s->op_object_open = s->op_offered = false;
    s->op_object = 0;
    s->op_offset = 0;
    s->op_memory = nullptr;
    s->op_memory_length = 0;
    s->op_total = 0;
}

void server_init(Server* s, const TransportOps* transport, u32 transport_cookie,
                 const StoreOps* store, void* store_context, const MemOps* mem) {
    memset(s, 0, sizeof *s);
    s->transport = *transport;
    s->transport_cookie = transport_cookie;
    s->store = store;
    s->store_context = store_context;
    s->mem = *mem;
    s->next_connection_id = 1;
    s->peer_packet = MIN_PACKET;
    s->op_length = -1;
}

Service* server_service(Server* s, u8 kind) {
    for (Service& v : s->services)
        if (v.kind == kind) return &v;
    return nullptr;
}

u32 server_start_service(Server* s, u8 kind, const char* root, const char* root2,
                         IndicateFn indicate_fn, u32 cookie, const DefaultObject* defaults) {
    if (kind < SERVICE_PUSH || kind > SERVICE_SYNC || server_service(s, kind)) return 0xFF;
    Service* v = server_service(s, 0);
    if (!v) return 0xFF;
    Service fresh = {};
    if (!copy_root(fresh.root, sizeof fresh.root, root) ||
        !copy_root(fresh.root2, sizeof fresh.root2, root2))
        return 0xFF;
    fresh.kind = kind;
    fresh.cookie = cookie;
    fresh.indicate = indicate_fn;
    fresh.defaults = defaults;
    *v = fresh;
    return 0;
}

u32 server_stop_service(Server* s, u8 kind) {
    Service* v = server_service(s, kind);
    if (!v) return 0xFF;
    if (s->op_service == v) end_operation(s, false);
    memset(v, 0, sizeof *v);
    return 0;
}

void server_reset(Server* s) {
    Service* was = s->op_service;
    bool busy = s->op != OpState::Idle;
    end_operation(s, false);
    if (busy) indicate(s, was, INDICATION_ABORTED, 1);
    for (Service& v : s->services) {
        if (!v.kind || !v.connected) continue;
        v.connected = 0;
        v.folder[0] = 0;
        indicate(s, &v, INDICATION_DISCONNECTED, 1);
    }
    s->connected = false;
    s->peer_packet = MIN_PACKET;
    s->rx_length = 0;
    s->skip = 0;
}

void server_input(Server* s, const u8* data, u32 n) {
    while (n) {
        if (s->skip) {
            u32 k = s->skip < n ? s->skip : n;
            s->skip -= k;
            data += k;
            n -= k;
            continue;
        }
        u32 want = 3;
        if (s->rx_length >= 3) want = be16(s->rx + 1);
        u32 k = want - s->rx_length;
        if (k > n) k = n;
        memcpy(s->rx + s->rx_length, data, k);
        s->rx_length += k;
        data += k;
        n -= k;
        if (s->rx_length < 3) continue;
        u32 length = be16(s->rx + 1);
        if (length < 3 || length > SERVER_PACKET) {
            // A length that cannot be: the bytes it claims are dropped and the request refused.
            end_operation(s, false);
            s->skip = length > s->rx_length ? length - s->rx_length : 0;
            s->rx_length = 0;
            respond(s, RSP_BAD_REQUEST);
            continue;
        }
        if (s->rx_length == length) {
            s->rx_length = 0;
            handle_packet(s, s->rx, length);
        }
    }
}

} // namespace obex
