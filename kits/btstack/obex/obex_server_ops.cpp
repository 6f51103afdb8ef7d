// The server's Put and Get: objects written into and read from the store in as many packets as
// the peer's packet size needs, with continue responses between them; folder listings and
// Object Push's default objects.
#include <cstring>

#include "kits/btstack/obex/obex_listing.h"
#include "kits/btstack/obex/obex_server_internal.h"

namespace obex {

namespace {

constexpr char FOLDER_LISTING_TYPE[] = "x-obex/folder-listing";

void fail(Server* s, u8 code) {
    end_operation(s, false);
    respond(s, code);
}

// IrMC names: "telecom/pb..." below the phone-book root and "telecom/cal..." below the
// calendar's, the rest appended to the root ("telecom/pb.vcf" is the root's ".vcf" file,
// "telecom/pb/info.log" a file in its folder).
bool sync_path(const Service* v, const char* name, char* out, u32 size) {
    static const char prefix[] = "telecom/";
    if (strncmp(name, prefix, sizeof prefix - 1)) return false;
    const char* rest = name + sizeof prefix - 1;
    const char* root;
    u32 skip;
    if (!strncmp(rest, "pb", 2) && (rest[2] == '.' || rest[2] == '/')) {
        root = v->root;
        skip = 2;
    } else if (!strncmp(rest, "cal", 3) && (rest[3] == '.' || rest[3] == '/')) {
        root = v->root2;
        skip = 3;
    } else {
        return false;
    }
    if (!name_is_safe(rest)) return false;
    u32 r = u32(strlen(root)), n = u32(strlen(rest + skip));
    if (r + n + 1 > size) return false;
    memcpy(out, root, r);
    memcpy(out + r, rest + skip, n + 1);
    return true;
}

// The store prefix of Java-served roots, carried over to the default objects' paths.
const char* served_prefix(const Service* v) {
    return strncmp(v->root, "[J]", 3) ? "" : "[J]";
}

u32 open_for_put(Server* s) {
    Service* v = s->op_service;
    if (!s->op_has_name || !s->op_name[0]) return RSP_BAD_REQUEST;
    char path[MAX_PATH];
    if (!service_path(v, s->op_name, path, sizeof path)) return RSP_FORBIDDEN;
    s->op_offered = true;
    if (!indicate(s, v, INDICATION_OFFERED, 0)) return RSP_FORBIDDEN;
    u32 r = s->store->open(s->store_context, path, STORE_WRITE, &s->op_object);
    if (r != STORE_OK) return store_response(r);
    s->op_object_open = true;
    return RSP_OK;
}

void merge(Server* s, const Headers& h) {
    if ((h.has & HAS_NAME) && !s->op_has_name) {
        memcpy(s->op_name, h.name, sizeof s->op_name);
        s->op_has_name = true;
    }
    if ((h.has & HAS_TYPE) && !s->op_type[0]) memcpy(s->op_type, h.type, sizeof s->op_type);
    if ((h.has & HAS_LENGTH) && s->op_length < 0) s->op_length = s32(h.length & 0x7FFFFFFF);
}

// Opens the object a finished Get request names; a response code when it cannot be served.
u32 open_for_get(Server* s) {
    Service* v = s->op_service;
    char path[MAX_PATH];
    bool named = s->op_has_name && s->op_name[0];
    if (v->kind == SERVICE_FOLDER_BROWSING && !strcmp(s->op_type, FOLDER_LISTING_TYPE)) {
        // The current folder, or a folder below it.
        if (named) {
            if (!join_path(v->root, v->folder, s->op_name, path, sizeof path)) return RSP_FORBIDDEN;
        } else if (v->folder[0]) {
            if (!join_path(v->root, "", v->folder, path, sizeof path)) return RSP_FORBIDDEN;
        } else {
            u32 n = u32(strlen(v->root));
            memcpy(path, v->root, n + 1);
        }
        u32 r = build_listing(s->store, s->store_context, &s->mem, path, named || v->folder[0],
                              &s->op_memory, &s->op_memory_length);
        if (r != STORE_OK) return store_response(r);
        s->op_total = s->op_memory_length;
        return RSP_OK;
    }
    if (v->kind == SERVICE_PUSH) {
        // Object Push serves only its default objects: a type without a name.
        if (named || !s->op_type[0]) return RSP_FORBIDDEN;
        const DefaultObject* d = v->defaults;
        while (d && d->type && strcmp(d->type, s->op_type))
            d++;
        if (!d || !d->type) return RSP_NOT_FOUND;
        const char* prefix = served_prefix(v);
        u32 p = u32(strlen(prefix)), n = u32(strlen(d->path));
        if (p + n + 1 > sizeof path) return RSP_NOT_FOUND;
        memcpy(path, prefix, p);
        memcpy(path + p, d->path, n + 1);
        u32 k = u32(strlen(d->name));
        if (k < sizeof s->op_name) {
            memcpy(s->op_name, d->name, k + 1);
            s->op_has_name = true;
        }
    } else {
        if (!named) return RSP_BAD_REQUEST;
        if (!service_path(v, s->op_name, path, sizeof path)) return RSP_FORBIDDEN;
    }
    StoreInfo info;
    u32 r = s->store->info(s->store_context, path, &info);
    if (r != STORE_OK) return store_response(r);
    if (info.flags & STORE_DIRECTORY) return RSP_FORBIDDEN;
    r = s->store->open(s->store_context, path, STORE_READ, &s->op_object);
    if (r != STORE_OK) return store_response(r);
    s->op_object_open = true;
    s->op_total = info.size;
    return RSP_OK;
}

} // namespace

bool service_path(const Service* v, const char* name, char* out, u32 size) {
    if (v->kind == SERVICE_SYNC) return sync_path(v, name, out, size);
    return join_path(v->root, v->kind == SERVICE_FOLDER_BROWSING ? v->folder : "", name, out, size);
}

void handle_put(Server* s, Service* v, u8 opcode, const Headers& h) {
    bool final = opcode & OP_FINAL;
    if (s->op == OpState::Idle) {
        end_operation(s, false);
        s->op = OpState::PutHeaders;
        s->op_service = v;
    }
    merge(s, h);
    bool body = h.has & (HAS_BODY | HAS_END_OF_BODY);
    if (s->op == OpState::PutHeaders && final && !body) {
        // A Put that ends without any body deletes the object (not offered by Object Push).
        if (v->kind == SERVICE_PUSH || !s->op_has_name) {
            fail(s, v->kind == SERVICE_PUSH ? u8(RSP_FORBIDDEN) : u8(RSP_BAD_REQUEST));
            return;
        }
        char path[MAX_PATH];
        if (!service_path(v, s->op_name, path, sizeof path)) {
            fail(s, RSP_FORBIDDEN);
            return;
        }
        u32 r = s->store->remove(s->store_context, path);
        end_operation(s, false);
        respond(s, store_response(r));
        return;
    }
    if (s->op == OpState::PutHeaders && body) {
        u32 code = open_for_put(s);
        if (code != RSP_OK) {
            fail(s, u8(code));
            return;
        }
        s->op = OpState::PutBody;
    }
    if (body && h.body_length) {
        u32 count = 0;
        u32 r = s->store->write(s->store_context, s->op_object, s->op_offset, h.body_length, h.body,
                                &count);
        if (r != STORE_OK || count != h.body_length) {
            Service* was = s->op_service;
            fail(s, r == STORE_OK ? u8(RSP_INTERNAL_ERROR) : store_response(r));
            indicate(s, was, INDICATION_PUT_DONE, 1);
            return;
        }
        s->op_offset += count;
        indicate(s, v, INDICATION_PROGRESS, 0);
    }
    if (!final && !(h.has & HAS_END_OF_BODY)) {
        respond(s, RSP_CONTINUE);
        return;
    }
    if (!final) { // End-of-Body came early: the final packet still has to come
        respond(s, RSP_CONTINUE);
        return;
    }
    if (s->op == OpState::PutHeaders) { // nothing to write: refused above
        fail(s, RSP_BAD_REQUEST);
        return;
    }
    u32 r = s->store->close(s->store_context, s->op_object, 1);
    s->op_object_open = false;
    u8 code = store_response(r);
    indicate(s, v, INDICATION_PUT_DONE, r == STORE_OK ? 0 : 1);
    end_operation(s, true);
    respond(s, code);
}

void handle_get(Server* s, Service* v, u8 opcode, const Headers& h) {
    if (s->op == OpState::Idle) {
        end_operation(s, false);
        s->op = OpState::GetHeaders;
        s->op_service = v;
    }
    if (s->op == OpState::GetHeaders) {
        merge(s, h);
        if (!(opcode & OP_FINAL)) {
            respond(s, RSP_CONTINUE);
            return;
        }
        u32 code = open_for_get(s);
        if (code != RSP_OK) {
            fail(s, u8(code));
            return;
        }
        s->op = OpState::GetBody;
    }
    continue_get(s);
}

void continue_get(Server* s) {
    PacketWriter w;
    writer_start(&w, s->tx, s->peer_packet, RSP_CONTINUE);
    if (s->op_offset == 0) writer_header_u32(&w, HI_LENGTH, s->op_total);
    u32 room = writer_room(&w, s->peer_packet);
    u32 left = s->op_total - s->op_offset;
    u32 n = left < room ? left : room;
    u8* body = s->tx + w.length + 3;
    u32 count = n;
    if (n && s->op_memory) {
        memcpy(body, s->op_memory + s->op_offset, n);
    } else if (n) {
        u32 r = s->store->read(s->store_context, s->op_object, s->op_offset, n, body, &count);
        if (r != STORE_OK || count == 0 || count > n) {
            Service* was = s->op_service;
            fail(s, r == STORE_OK ? u8(RSP_INTERNAL_ERROR) : store_response(r));
            indicate(s, was, INDICATION_GET_DONE, 1);
            return;
        }
    }
    bool last = s->op_offset + count >= s->op_total;
    u8 head[3] = {u8(last ? HI_END_OF_BODY : HI_BODY), u8((count + 3) >> 8), u8(count + 3)};
    memcpy(s->tx + w.length, head, 3);
    w.length += count + 3;
    s->op_offset += count;
    if (!last) {
        indicate(s, s->op_service, INDICATION_PROGRESS, 0);
        respond_packet(s, &w);
        return;
    }
    s->tx[0] = RSP_OK;
    Service* was = s->op_service;
    indicate(s, was, INDICATION_GET_DONE, 0);
    end_operation(s, true);
    respond_packet(s, &w);
}

} // namespace obex
