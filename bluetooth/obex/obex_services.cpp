// The Object Push, File Transfer and IrMC synchronisation services per client: their roots, the
// start and stop on the client's connection, Java's verdicts, and the protocol's indications
// turned into OBEX events.
#include <cstring>

#include "bluetooth/evq.h"
#include "bluetooth/obex/obex_service.h"
#include "ruda/port/mem/heap.h"

const obex::DefaultObject obex_push_defaults[] = {
    {"text/x-vcard", "My Business Card.vcf", 0, "/service/op/defaults/default.vcf"},
    {"text/x-vcalendar", "My Calendar.vcs", 0, "/service/op/defaults/default.vcs"},
    {nullptr, nullptr, 0, nullptr},
};

namespace {

volatile LockWord g_queue_lock;
s32 g_kind_queues[3] = {-1, -1, -1};
constexpr s32 VERDICT_PENDING = -2;
// New clients are announced on the first OBEX queue Java opened after the start (identifier 0):
// the kinds' queues are only known once Java accepted a client.
constexpr s32 kFirstQueue = 0;

const char* kind_root(u32 kind) {
    switch (kind) {
    case OBEX_KIND_PUSH:
        return "/service/op/";
    case OBEX_KIND_FT:
        return "/service/ft/";
    default:
        return "/service/sync/";
    }
}

void append(char* out, u32 size, const char* text) {
    u32 n = u32(strlen(out)), k = u32(strlen(text));
    if (n + k + 1 > size) k = size - n - 1;
    memcpy(out + n, text, k);
    out[n + k] = 0;
}

char* copy_text(const char* text) {
    if (!text) return nullptr;
    u32 n = u32(strlen(text)) + 1;
    char* c = static_cast<char*>(emalloc(n));
    if (c) memcpy(c, text, n);
    return c;
}

bool post(s32 queue, u32 code, u32 a, u32 b = 0, u32 c = 0, u32 d = 0) {
    if (queue >= 0 && obex_evq_post(queue, code, a, b, c, d)) return true;
    if (d) efree(word_ptr<void>(d));
    return false;
}

// The object offered: {name or null, -, -, type or null, length or -1}, freed by the reader.
u32 offer_block(const obex::Indication* i) {
    auto* block = static_cast<u32*>(emallocz(5 * sizeof(u32)));
    if (!block) return 0;
    block[0] = ptr_word(copy_text(i->name));
    block[3] = ptr_word(copy_text(i->type));
    block[4] = u32(i->length);
    return ptr_word(block);
}

void signal_client(ObexClient* c, s32 result) {
    c->result = result;
    sem_signal(word_ptr<Semaphore>(c->sem));
}

// Waits, the service lock released meanwhile, for Java's verdict on C (obex_client_accept): the
// client looked up again when Java accepted it, else null.
ObexClient* await_verdict(ObexServer* s, ObexClient* c) {
    c->result = VERDICT_PENDING;
    u32 id = c->id, sid = s->id;
    Semaphore* sem = word_ptr<Semaphore>(c->sem);
    sem_wait_prepare(sem);
    lock_release(&obex_service_lock);
    u32 interrupted = sem_wait_complete();
    lock_acquire(&obex_service_lock);
    c = obex_client_find(sid, id);
    return c && !interrupted && c->result == 0 ? c : nullptr;
}

// A Java-served client announced on the first queue: until Java has accepted it, neither its
// server's queue nor the store's queue of its kind is known, and an offer or a store request
// would be lost or fail. So the connection's next request waits for Java's answer (the Connect
// itself has been answered already).
void await_acceptance(ObexServer* s, ObexClient* c, bool announced) {
    if (announced && s->java_served && c->java_queue < 0) await_verdict(s, c);
}

u32 push_indication(ObexServer* s, ObexClient* c, u32 cookie, const obex::Indication* i) {
    switch (i->kind) {
    case obex::INDICATION_CONNECTED:
        await_acceptance(s, c, post(kFirstQueue, 0x20001, cookie));
        break;
    case obex::INDICATION_DISCONNECTED:
        c->state = c->state == OBEX_CLIENT_CREATED ? OBEX_CLIENT_CREATED : OBEX_CLIENT_CONNECTED;
        post(s->java_queue, 0x20002, cookie);
        break;
    case obex::INDICATION_ABORTED:
        if (c->state == OBEX_CLIENT_ABORTING) signal_client(c, i->status ? -1 : 0);
        c->state = OBEX_CLIENT_CONNECTED;
        break;
    case obex::INDICATION_PROGRESS:
        if (i->count > c->progress) {
            c->progress = i->count;
            if (c->op_queue >= 0)
                post(c->op_queue, 0x20009, cookie, c->endpoint, i->count, u32(i->length));
        }
        break;
    case obex::INDICATION_OFFERED: {
        c->state = OBEX_CLIENT_RUNNING;
        post(s->java_queue, 0x20003, cookie, 0, 0, offer_block(i));
        // A Java-served server decides: the verdict comes through obex_client_accept.
        if (!s->java_served || s->java_queue < 0) return 1;
        return await_verdict(s, c) ? 1 : 0;
    }
    case obex::INDICATION_PUT_DONE:
    case obex::INDICATION_GET_DONE:
        if (c->op_queue >= 0)
            post(c->op_queue, i->kind == obex::INDICATION_PUT_DONE ? 0x20004 : 0x20007, cookie,
                 c->endpoint, i->status ? 2 : 1);
        c->endpoint = 0;
        c->progress = c->progress_high = 0;
        c->state = OBEX_CLIENT_CONNECTED;
        break;
    default:
        break;
    }
    return 1;
}

u32 indicate(u32 cookie, const obex::Indication* i) {
    lock_acquire(&obex_service_lock);
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    u32 verdict = 0;
    if (c) {
        verdict = 1;
        u32 base = s->kind << 16;
        switch (s->kind) {
        case OBEX_KIND_PUSH:
            verdict = push_indication(s, c, cookie, i);
            break;
        case OBEX_KIND_FT:
        case OBEX_KIND_SYNC:
            if (i->kind == obex::INDICATION_CONNECTED) {
                c->state = OBEX_CLIENT_RUNNING;
                await_acceptance(s, c, post(kFirstQueue, base | 1, cookie));
            } else if (i->kind == obex::INDICATION_DISCONNECTED) {
                c->state = OBEX_CLIENT_CONNECTED;
                post(s->java_queue, base | 2, cookie);
            }
            break;
        default:
            verdict = 0;
            break;
        }
    }
    lock_release(&obex_service_lock);
    return verdict;
}

} // namespace

s32 obex_kind_queue(u32 kind) {
    if (kind < OBEX_KIND_PUSH || kind > OBEX_KIND_SYNC) return -1;
    lock_acquire(&g_queue_lock);
    s32 q = g_kind_queues[kind - OBEX_KIND_PUSH];
    lock_release(&g_queue_lock);
    return q;
}

void obex_set_kind_queue(u32 kind, s32 queue) {
    if (kind < OBEX_KIND_PUSH || kind > OBEX_KIND_SYNC) return;
    lock_acquire(&g_queue_lock);
    g_kind_queues[kind - OBEX_KIND_PUSH] = queue;
    lock_release(&g_queue_lock);
}

s32 obex_queue_of_path(const char* path) {
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC; kind++)
        if (strstr(path, kind_root(kind))) return obex_kind_queue(kind);
    return -1;
}

void obex_service_root(const ObexServer* s, char* out, u32 size) {
    out[0] = 0;
    if (s->java_served) append(out, size, "[J]");
    append(out, size, kind_root(s->kind));
}

u32 obex_service_start(ObexServer* s, ObexClient* c) {
    obex::Server* conn = obex_connection_server(c->connection);
    if (!conn) return OBEX_FAILED;
    char root[128], root2[128];
    obex_service_root(s, root, sizeof root);
    u32 r;
    switch (s->kind) {
    case OBEX_KIND_PUSH:
        r = obex::server_start_service(conn, obex::SERVICE_PUSH, root, nullptr, indicate,
                                       obex_cookie(s, c), obex_push_defaults);
        break;
    case OBEX_KIND_FT:
        r = obex::server_start_service(conn, obex::SERVICE_FOLDER_BROWSING, root, nullptr, indicate,
                                       obex_cookie(s, c), nullptr);
        break;
    case OBEX_KIND_SYNC:
        memcpy(root2, root, sizeof root);
        append(root, sizeof root, "pb");
        append(root2, sizeof root2, "cal");
        r = obex::server_start_service(conn, obex::SERVICE_SYNC, root, root2, indicate,
                                       obex_cookie(s, c), nullptr);
        break;
    default:
        r = OBEX_FAILED;
        break;
    }
    if (r) {
        obex_client_remove(s, c);
        return OBEX_FAILED;
    }
    return 0;
}

u32 obex_service_stop(ObexServer* s, ObexClient* c) {
    obex::Server* conn = obex_connection_server(c->connection);
    if (!conn) return OBEX_FAILED;
    return obex::server_stop_service(conn, u8(s->kind));
}

u32 obex_service_respond(u32 cookie, u32 accept) {
    ObexServer* s;
    ObexClient* c = obex_client_by_cookie(cookie, &s);
    if (!c) return OBEX_GONE;
    if (c->result == VERDICT_PENDING) signal_client(c, accept ? 0 : -1);
    if (accept) c->state = OBEX_CLIENT_RUNNING;
    return 0;
}
