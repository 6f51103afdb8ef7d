// The OBEX client: one request at a time, each answered before the next packet goes.
#include <cstring>

#include "kits/btstack/obex/obex.h"

namespace obex {

namespace {

u32 be16(const u8* p) {
    return u32(p[0]) << 8 | p[1];
}

bool copy_text(char* out, u32 size, const char* text) {
    if (!text) {
        out[0] = 0;
        return true;
    }
    u32 n = u32(strlen(text));
    if (n + 1 > size) return false;
    memcpy(out, text, n + 1);
    return true;
}

// A Put's object is only read: it is always kept. A Get's is kept when it arrived whole.
void close_object(Client* c, bool keep) {
    if (c->object_open)
        c->store->close(c->store_context, c->object, keep || c->op == CLIENT_PUT ? 1 : 0);
    c->object_open = false;
}

void finish(Client* c, u8 response) {
    u8 op = c->op;
    close_object(c, response == RSP_OK);
    c->op = CLIENT_NONE;
    c->last_response = response;
    if (op == CLIENT_CONNECT)
        c->state = response == RSP_OK ? ClientState::Connected : ClientState::Idle;
    else if (op == CLIENT_DISCONNECT)
        c->state = ClientState::Idle;
    else if (c->state == ClientState::Busy)
        c->state = ClientState::Connected;
    if (c->done) c->done(c->cookie, op, response);
}

u32 send(Client* c, PacketWriter* w) {
    if (w->overflow) return 0xFF;
    u32 n = writer_finish(w);
    return c->transport.send(c->transport_cookie, w->buffer, n) == SEND_OK ? 0 : 0xFF;
}

void start(Client* c, PacketWriter* w, u8 code) {
    writer_start(w, c->tx, c->peer_packet, code);
    if (c->has_connection_id) writer_header_u32(w, HI_CONNECTION_ID, c->connection_id);
}

// The next packet of a Put: headers in the first, then as much of the object as fits.
u32 send_put(Client* c) {
    PacketWriter w;
    bool first = c->last_response == 0xFF;
    c->last_response = 0;
    if (first) {
        start(c, &w, OP_PUT);
        if (c->name[0] && !writer_header_text(&w, HI_NAME, c->name)) return 0xFF;
        if (c->type[0]) writer_header_bytes(&w, HI_TYPE, c->type, u32(strlen(c->type)) + 1);
        writer_header_u32(&w, HI_LENGTH, c->total);
    } else {
        writer_start(&w, c->tx, c->peer_packet, OP_PUT);
    }
    if (w.overflow) return 0xFF;
    u32 room = writer_room(&w, c->peer_packet);
    u32 left = c->total - c->offset;
    u32 n = left < room ? left : room;
    u32 count = 0;
    if (n) {
        u32 r =
            c->store->read(c->store_context, c->object, c->offset, n, c->tx + w.length + 3, &count);
        if (r != STORE_OK || count == 0 || count > n) return 0xFF;
    }
    bool last = c->offset + count >= c->total;
    u8 head[3] = {u8(last ? HI_END_OF_BODY : HI_BODY), u8((count + 3) >> 8), u8(count + 3)};
    memcpy(c->tx + w.length, head, 3);
    w.length += count + 3;
    c->offset += count;
    if (last) c->tx[0] = OP_PUT | OP_FINAL;
    if (c->progress) c->progress(c->cookie, c->offset, c->total);
    return send(c, &w);
}

void handle_response(Client* c, const u8* p, u32 n) {
    u8 code = p[0];
    u32 at = c->op == CLIENT_CONNECT ? 7 : 3;
    Headers h;
    if (n < at || parse_headers(p + at, n - at, &h) != ParseResult::Ok) {
        finish(c, 0);
        return;
    }
    switch (c->op) {
    case CLIENT_CONNECT:
        if (code == RSP_OK) {
            u32 peer = be16(p + 5);
            if (peer < MIN_PACKET) {
                finish(c, 0);
                return;
            }
            c->peer_packet = peer < SERVER_PACKET ? peer : SERVER_PACKET;
            c->has_connection_id = h.has & HAS_CONNECTION_ID;
            c->connection_id = h.connection_id;
        }
        finish(c, code);
        return;
    case CLIENT_PUT:
        if (code == RSP_CONTINUE && !(c->tx[0] & OP_FINAL)) {
            if (send_put(c)) finish(c, 0);
            return;
        }
        // A success before the object's last packet went is no success: the rest was never sent.
        finish(c, code == RSP_OK && !(c->tx[0] & OP_FINAL) ? 0 : code);
        return;
    case CLIENT_GET:
        if (code == RSP_CONTINUE || code == RSP_OK) {
            if (h.has & (HAS_BODY | HAS_END_OF_BODY) && h.body_length) {
                u32 count = 0;
                u32 r = c->store->write(c->store_context, c->object, c->offset, h.body_length,
                                        h.body, &count);
                if (r != STORE_OK || count != h.body_length) {
                    finish(c, 0);
                    return;
                }
                c->offset += count;
                if (c->progress)
                    c->progress(c->cookie, c->offset, h.has & HAS_LENGTH ? h.length : 0);
            }
            if (code == RSP_CONTINUE) {
                PacketWriter w;
                start(c, &w, OP_GET | OP_FINAL);
                if (send(c, &w)) finish(c, 0);
                return;
            }
        }
        finish(c, code);
        return;
    default:
        finish(c, code);
        return;
    }
}

} // namespace

void client_init(Client* c, const TransportOps* transport, u32 transport_cookie,
                 const StoreOps* store, void* store_context, ClientDoneFn done,
                 ClientProgressFn progress, u32 cookie) {
    memset(c, 0, sizeof *c);
    c->transport = *transport;
    c->transport_cookie = transport_cookie;
    c->store = store;
    c->store_context = store_context;
    c->done = done;
    c->progress = progress;
    c->cookie = cookie;
    c->peer_packet = MIN_PACKET;
}

u32 client_connect(Client* c, const u8* target, u32 target_length) {
    if (c->state != ClientState::Idle) return 0xFF;
    PacketWriter w;
    writer_start(&w, c->tx, sizeof c->tx, OP_CONNECT);
    u8 fields[4] = {OBEX_VERSION, 0, u8(SERVER_PACKET >> 8), u8(SERVER_PACKET & 0xFF)};
    writer_bytes(&w, fields, 4);
    if (target) writer_header_bytes(&w, HI_TARGET, target, target_length);
    c->has_connection_id = false;
    c->rx_length = 0;
    c->op = CLIENT_CONNECT;
    c->state = ClientState::Connecting;
    if (send(c, &w)) {
        c->op = CLIENT_NONE;
        c->state = ClientState::Idle;
        return 0xFF;
    }
    return 0;
}

u32 client_put(Client* c, const char* path, const char* name, const char* type) {
    if (c->state != ClientState::Connected) return 0xFF;
    if (!copy_text(c->name, sizeof c->name, name) || !copy_text(c->type, sizeof c->type, type))
        return 0xFF;
    StoreInfo info;
    if (c->store->info(c->store_context, path, &info) != STORE_OK || (info.flags & STORE_DIRECTORY))
        return 0xFF;
    if (c->store->open(c->store_context, path, STORE_READ, &c->object) != STORE_OK) return 0xFF;
    c->object_open = true;
    c->offset = 0;
    c->total = info.size;
    c->op = CLIENT_PUT;
    c->state = ClientState::Busy;
    c->last_response = 0xFF; // the first packet carries the headers
    c->tx[0] = 0;
    if (send_put(c)) {
        close_object(c, false);
        c->op = CLIENT_NONE;
        c->state = ClientState::Connected;
        return 0xFF;
    }
    return 0;
}

u32 client_get(Client* c, const char* path, const char* type, const char* name) {
    if (c->state != ClientState::Connected || (!type && !name)) return 0xFF;
    if (c->store->open(c->store_context, path, STORE_WRITE, &c->object) != STORE_OK) return 0xFF;
    c->object_open = true;
    c->offset = 0;
    PacketWriter w;
    start(c, &w, OP_GET | OP_FINAL);
    if (name && !writer_header_text(&w, HI_NAME, name)) w.overflow = true;
    if (type) writer_header_bytes(&w, HI_TYPE, type, u32(strlen(type)) + 1);
    c->op = CLIENT_GET;
    c->state = ClientState::Busy;
    if (send(c, &w)) {
        close_object(c, false);
        c->op = CLIENT_NONE;
        c->state = ClientState::Connected;
        return 0xFF;
    }
    return 0;
}

u32 client_setpath(Client* c, u32 flags, const char* name) {
    if (c->state != ClientState::Connected) return 0xFF;
    PacketWriter w;
    writer_start(&w, c->tx, c->peer_packet, OP_SETPATH);
    u8 fields[2] = {u8(flags & 3), 0};
    writer_bytes(&w, fields, 2);
    if (c->has_connection_id) writer_header_u32(&w, HI_CONNECTION_ID, c->connection_id);
    if (name && !writer_header_text(&w, HI_NAME, name)) return 0xFF;
    c->op = CLIENT_SETPATH;
    c->state = ClientState::Busy;
    if (send(c, &w)) {
        c->op = CLIENT_NONE;
        c->state = ClientState::Connected;
        return 0xFF;
    }
    return 0;
}

u32 client_abort(Client* c) {
    if (c->state != ClientState::Connected && c->state != ClientState::Busy) return 0xFF;
    // Written apart: an Abort that cannot go changes nothing, the operation in progress (and
    // the packet it sent last) goes on.
    u8 packet[3 + 5];
    PacketWriter w;
    writer_start(&w, packet, sizeof packet, OP_ABORT);
    if (c->has_connection_id) writer_header_u32(&w, HI_CONNECTION_ID, c->connection_id);
    if (send(c, &w)) return 0xFF;
    // The operation in progress ends with the Abort's response.
    close_object(c, false);
    c->op = CLIENT_ABORT;
    c->state = ClientState::Busy;
    c->rx_length = 0;
    return 0;
}

u32 client_disconnect(Client* c) {
    if (c->state != ClientState::Connected) return 0xFF;
    PacketWriter w;
    start(c, &w, OP_DISCONNECT);
    c->op = CLIENT_DISCONNECT;
    c->state = ClientState::Disconnecting;
    if (send(c, &w)) {
        c->op = CLIENT_NONE;
        c->state = ClientState::Idle;
        return 0xFF;
    }
    return 0;
}

void client_input(Client* c, const u8* data, u32 n) {
    while (n) {
        u32 want = c->rx_length >= 3 ? be16(c->rx + 1) : 3;
        u32 k = want - c->rx_length;
        if (k > n) k = n;
        memcpy(c->rx + c->rx_length, data, k);
        c->rx_length += k;
        data += k;
        n -= k;
        if (c->rx_length < 3) continue;
        u32 length = be16(c->rx + 1);
        if (length < 3 || length > sizeof c->rx) { // a response that cannot be read
            c->rx_length = 0;
            if (c->op != CLIENT_NONE) finish(c, 0);
            return;
        }
        if (c->rx_length == length) {
            c->rx_length = 0;
            if (c->op != CLIENT_NONE) handle_response(c, c->rx, length);
        }
    }
}

void client_reset(Client* c) {
    c->rx_length = 0;
    c->has_connection_id = false;
    c->peer_packet = MIN_PACKET;
    if (c->op != CLIENT_NONE) {
        c->state = ClientState::Idle;
        finish(c, 0);
    }
    c->state = ClientState::Idle;
}

} // namespace obex
