// OBEX's RFCOMM channels: server channels with their service records, incoming and outgoing
// links, and the bytes both ways. The stack calls back on its own thread inside its monitor;
// those callbacks only put notes on a ring and wake the OBEX Bluetooth thread, which hands them
// to obex_bt_event and reads the links' received bytes with the monitor left, so that no OBEX
// lock is ever waited for inside the monitor.
#include "bluetooth/obex/obex_rfcomm.h"

#include <cstring>

#include "bluetooth/bt_start.h"
#include "bluetooth/obex/obex_bluetooth.h"
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/sdp/sdp.h"
#include "kits/btstack/sdp/sdp_data.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u32 kNotes = 32, kLinks = 16, kReadPiece = 1024;

// What a callback saw: an ObexRfcommEvent without pointers.
struct Note {
    u16 kind;
    u8 failed;
    u8 channel;
    u16 handle;
    u16 server_id, client_id;
    u8 address[6];
};

// The links this side knows, by DLC handle (or, while the remote's channel is searched, by the
// outgoing client alone).
struct Link {
    bool used, open, outgoing, data;
    u16 handle;
    u16 server_id, client_id;
    u8 address[6];
    u8 channel; // the remote's, found by the search
};

// All of these are touched inside the stack's monitor only.
Note g_notes[kNotes];
u32 g_note_head, g_note_count;
Link g_links[kLinks];
Semaphore* g_wake;
KernelThread* g_thread;
ObexRfcommStats g_stats;

void note(const Note& n) {
    if (g_note_count == kNotes) {
        g_stats.notes_dropped++;
        return;
    }
    g_notes[(g_note_head + g_note_count) % kNotes] = n;
    g_note_count++;
    sem_signal_noyield(g_wake);
}

Link* link_of(u16 handle) {
    for (Link& l : g_links)
        if (l.used && l.handle == handle && handle) return &l;
    return nullptr;
}

Link* new_link() {
    for (Link& l : g_links)
        if (!l.used) {
            l = {};
            l.used = true;
            return &l;
        }
    return nullptr;
}

void rfcomm_event(const RfcommMessage* m, u32 cookie) {
    Note n = {};
    n.handle = m->handle;
    n.server_id = u16(cookie > 0xFFFF ? cookie >> 16 : cookie);
    n.client_id = u16(cookie > 0xFFFF ? cookie & 0xFFFF : 0);
    Link* l = link_of(m->handle);
    switch (m->kind) {
    case RFCOMM_REGISTERED:
        n.kind = 1;
        n.failed = m->status != 0;
        n.channel = m->channel;
        note(n);
        break;
    case RFCOMM_INCOMING:
        if (!(l = new_link())) {
            rfcomm_accept(m->handle, false); // no room to follow it
            break;
        }
        l->handle = m->handle;
        l->server_id = n.server_id;
        memcpy(l->address, m->address, 6);
        n.kind = 5;
        memcpy(n.address, m->address, 6);
        note(n);
        break;
    case RFCOMM_CONNECTED:
        if (l) l->open = true;
        n.kind = 3;
        note(n);
        break;
    case RFCOMM_DISCONNECTED:
        // An outgoing DLC that never opened is a failed connect; any other is a lost link.
        n.kind = l && l->outgoing && !l->open ? 3 : 6;
        n.failed = 1;
        if (l) l->used = false;
        note(n);
        break;
    case RFCOMM_DATA:
        if (l) {
            l->data = true;
            sem_signal_noyield(g_wake);
        }
        break;
    default:
        break; // RFCOMM_SENT: sends complete once queued
    }
}

// ---- outgoing links -----------------------------------------------------------------------
Link* link_of_client(u16 server_id, u16 client_id) {
    for (Link& l : g_links)
        if (l.used && l.outgoing && l.server_id == server_id && l.client_id == client_id) return &l;
    return nullptr;
}

void connect_failed(Link* l) {
    Note n = {};
    n.kind = 3;
    n.failed = 1;
    n.server_id = l->server_id;
    n.client_id = l->client_id;
    l->used = false;
    note(n);
}

void sdp_event(const SdpMessage* m, u32 cookie) {
    Link* l = link_of_client(u16(cookie >> 16), u16(cookie & 0xFFFF));
    if (!l) return;
    if (m->kind == SDP_REPLY) {
        if (!l->channel) l->channel = obex_sdp_channel(m->data, m->length);
        return;
    }
    if (m->kind != SDP_DONE) return;
    u16 handle = 0;
    if (!l->channel ||
        rfcomm_connect(l->address, l->channel, 0, rfcomm_event, cookie, &handle) != 0) {
        connect_failed(l);
        return;
    }
    l->handle = handle;
}

// ---- the table --------------------------------------------------------------------------------
u32 server_channel(u32 server_id, u32 security) {
    u8 slot = 0;
    return rfcomm_register(0, u8(security), rfcomm_event, server_id, &slot) == 0 ? 0 : OBEX_FAILED;
}

u32 register_record(u32 server_id, u16 channel, u32 service_class, const u8* extra,
                    u32 extra_length) {
    u8 list[160];
    u32 n = obex_rfcomm_record(service_class, u8(channel), extra, extra_length, list, sizeof list);
    u32 handle = 0;
    if (!n || sdp_add_record(list, n, &handle) != 0) return OBEX_FAILED;
    Note r = {};
    r.kind = 8;
    r.server_id = u16(server_id);
    diziv_enter();
    note(r);
    diziv_exit();
    return 0;
}

// Flag 1 (Object Push): the remote's Object Push channel is looked up in its service records;
// otherwise the given channel is connected.
u32 connect(u32 cookie, u16 channel, u32 flag, const u8* address) {
    diziv_enter();
    u32 r = OBEX_FAILED;
    Link* l = new_link();
    if (l) {
        l->outgoing = true;
        l->server_id = u16(cookie >> 16);
        l->client_id = u16(cookie & 0xFFFF);
        memcpy(l->address, address, 6);
        if (flag) {
            u8 uuid[16];
            sdp::uuid_from16(0x1105, uuid);
            const u32 ids[] = {0x00040004};
            u16 tid = 0;
            r = sdp_search(address, uuid, 1, ids, 1, sdp_event, cookie, &tid) == 0 ? 0
                                                                                   : OBEX_FAILED;
        } else if (channel >= 1 && channel <= 30) {
            l->channel = u8(channel);
            r = rfcomm_connect(address, l->channel, 0, rfcomm_event, cookie, &l->handle) == 0
                    ? 0
                    : OBEX_FAILED;
        }
        if (r) l->used = false;
    }
    diziv_exit();
    return r;
}

u32 disconnect(u16 handle) {
    return rfcomm_disconnect(handle) == 0 ? 0 : OBEX_FAILED;
}

// Queues the bytes as room comes; 1 when all went, 0 when the link closed or stayed full.
u32 send(u16 handle, const u8* data, u32 n) {
    u32 waited = 0;
    while (n) {
        u32 room = rfcomm_send_room(handle);
        if (!room) {
            if (!rfcomm_is_open(handle)) return 0;
            if (waited++ == 10000) {
                g_stats.send_timeouts++;
                return 0;
            }
            sleep_ticks(ticks_from_ms(2));
            continue;
        }
        u32 piece = n < room ? n : room;
        if (rfcomm_write(handle, data, piece) != 0) return 0;
        data += piece;
        n -= piece;
    }
    return 1;
}

u32 accept(u16 handle, u32 yes) {
    diziv_enter();
    u32 r = rfcomm_accept(handle, yes != 0);
    Link* l = link_of(handle);
    if (l && (r || !yes)) l->used = false;
    if (l && !r && yes) l->open = true;
    diziv_exit();
    return r;
}

const ObexRfcommOps kOps = {server_channel, register_record, connect, disconnect,
                            send,           accept,          nullptr};

// ---- the OBEX Bluetooth thread -------------------------------------------------------------
bool next_note(Note* out) {
    diziv_enter();
    bool any = g_note_count != 0;
    if (any) {
        *out = g_notes[g_note_head];
        g_note_head = (g_note_head + 1) % kNotes;
        g_note_count--;
    }
    diziv_exit();
    return any;
}

// A link with received bytes: its handle and server, the flag cleared; false when none.
bool next_data(u16* handle, u16* server_id) {
    diziv_enter();
    bool any = false;
    for (Link& l : g_links)
        if (l.used && l.open && l.data && !any) {
            l.data = false;
            *handle = l.handle;
            *server_id = l.server_id;
            any = true;
        }
    diziv_exit();
    return any;
}

u32 obex_bt_thread(u32) {
    static u8 piece[kReadPiece];
    for (;;) {
        if (sem_wait(g_wake) != 0) return 0;
        Note n;
        while (next_note(&n)) {
            ObexRfcommEvent e = {};
            e.kind = n.kind;
            e.failed = n.failed;
            e.channel = n.channel;
            e.handle = n.handle;
            e.server_id = n.server_id;
            e.client_id = n.client_id;
            e.address = n.kind == 5 ? n.address : nullptr;
            obex_bt_event(&e);
        }
        u16 handle = 0, server_id = 0;
        while (next_data(&handle, &server_id)) {
            u32 got = 0;
            while (rfcomm_read(handle, piece, sizeof piece, &got) == 0 && got) {
                ObexRfcommEvent e = {};
                e.kind = 7;
                e.handle = handle;
                e.server_id = server_id;
                e.data = piece;
                e.length = got;
                obex_bt_event(&e);
            }
        }
    }
}

} // namespace

bool obex_rfcomm_install() {
    if (!btstack_running()) return false;
    if (!g_thread) {
        Semaphore* wake = sem_create();
        if (is_error_ptr(wake)) return false;
        g_wake = wake;
        KernelThread* t = thr_create(bt_thread_group(), obex_bt_thread, 0);
        if (is_error_ptr(t)) {
            sem_destroy(wake);
            g_wake = nullptr;
            return false;
        }
        thr_set_priority(t, 19);
        g_thread = t;
    }
    obex_bt_set_rfcomm(&kOps);
    return true;
}

const ObexRfcommStats* obex_rfcomm_stats() {
    return &g_stats;
}
