// The audio gateway on the kind-7 profile record: registration of the headset and hands-free
// roles with the stack, and the stack's indications turned into Bluetooth events for Java.
#include <string.h>

#include "bluetooth/evq.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

enum : u32 { kHeadset = 1, kHandsfree = 2 };

u8& role(BtProfileRecord* r) {
    return ag_bytes(r)[0];
}
u8& state(BtProfileRecord* r) {
    return ag_bytes(r)[1];
}
u8& value(BtProfileRecord* r) {
    return ag_bytes(r)[2];
}

Semaphore* sem(BtProfileRecord* r) {
    return word_ptr<Semaphore>(r->sem);
}

u32 register_role(u32 kind, u32 argument, AgCallback callback) {
    profile_lock();
    BtProfileRecord* r = profile_find_kind(PROFILE_AG);
    bool created = false;
    if (!r) {
        r = profile_create(0, PROFILE_AG, argument);
        if (!r) {
            profile_unlock();
            return 8;
        }
        state(r) = AG_IDLE;
        value(r) = 0xFF;
        role(r) = AG_ROLE_NONE;
        created = true;
    }
    const u32 tags[] = {0x1C, argument, 0x1F, 0, 0x20, kind == kHandsfree ? 4u : 0u, 0x1A, 6, 0};
    // The stack is called without the profile lock: its thread takes that lock inside the
    // stack monitor when it delivers an indication. The wait is prepared first, since the
    // indication may come before the call returns.
    Semaphore* s = sem(r);
    sem_wait_prepare(s);
    profile_unlock();
    btstack_ag_prepare(0);
    u32 status = btstack_ag_register(kind, callback, tags);
    if (status != 0) {
        sem_set_count(s, 0); // ends the prepared wait at once
        sem_wait_complete();
        profile_lock();
        r = profile_find_kind(PROFILE_AG);
    } else {
        if (sem_wait_complete()) return 8; // interrupted: without the lock
        profile_lock();
        r = profile_find_kind(PROFILE_AG);
        status = r ? (r->result & 0xFF) : 8;
    }
    if (status && r && (kind == kHeadset || created)) profile_remove(r);
    profile_unlock();
    return status;
}

BtAddr* addr_copy(u32 addr) {
    if (!addr) return nullptr;
    auto* a = static_cast<BtAddr*>(emalloc(sizeof(BtAddr)));
    if (!a || is_error_ptr(a)) return nullptr;
    memcpy(a, word_ptr<BtAddr>(addr), sizeof(BtAddr));
    return a;
}

char* text_copy(u32 text) {
    if (!text) return nullptr;
    const char* t = word_ptr<const char>(text);
    u32 n = u32(strlen(t)) + 1;
    char* c = static_cast<char*>(emalloc(n));
    if (!c || is_error_ptr(c)) return nullptr;
    memcpy(c, t, n);
    return c;
}

void post(s32 queue, u32 code, BtProfileRecord* r, u32 c = 0, void* d = nullptr) {
    if (!bt_evq_post(queue, code, u32(r->id), 0, c, ptr_word(d)) && d) efree(d);
}

void connected(BtProfileRecord* r, const AgIndication* m, u8 new_role, u32 code, s32 queue) {
    role(r) = new_role;
    if (m->addr) r->addr = *word_ptr<BtAddr>(m->addr);
    post(queue, code, r, 0, addr_copy(m->addr));
}

void post_text(BtProfileRecord* r, u32 code, u32 text) {
    char* t = text_copy(text);
    if (!t) return; // a missing text, or no memory: nothing
    post(r->queue, code, r, 0, t);
}

} // namespace

u32 ag_headset_register(u32 argument) {
    return register_role(kHeadset, argument, ag_headset_indication);
}

u32 ag_handsfree_register(u32 argument) {
    return register_role(kHandsfree, argument, ag_handsfree_indication);
}

void ag_headset_indication(const u8* message) {
    const auto* m = reinterpret_cast<const AgIndication*>(message);
    profile_lock();
    BtProfileRecord* r = profile_find_kind(PROFILE_AG);
    if (!r) {
        profile_unlock();
        return;
    }
    switch (m->kind) {
    case 1:
    case 5:
        r->result = m->b1;
        sem_signal_noyield(sem(r));
        break;
    case 3: connected(r, m, AG_ROLE_HEADSET, 0x40001, 0); break;
    case 4:
        post(r->queue, 0x40002, r);
        if (state(r) == AG_AUDIO_RELEASING) sem_signal_noyield(sem(r));
        state(r) = AG_IDLE;
        break;
    case 6:
        post(r->queue, 0x40003, r);
        if (state(r) == AG_DISCONNECTING) {
            sem_signal_noyield(sem(r));
            state(r) = AG_IDLE;
        }
        break;
    case 7: post(r->queue, 0x40004, r); break;
    case 8:
    case 9: post(r->queue, m->kind == 8 ? 0x40005 : 0x40006, r, m->b1); break;
    case 10:
        if (m->b2 == 0) {
            state(r) = AG_CONNECTED;
            value(r) = m->b1;
        }
        r->result = m->b2;
        sem_signal_noyield(sem(r));
        break;
    default: break;
    }
    profile_unlock();
}

void ag_handsfree_indication(const u8* message) {
    const auto* m = reinterpret_cast<const AgIndication*>(message);
    profile_lock();
    BtProfileRecord* r = profile_find_kind(PROFILE_AG);
    if (!r) {
        profile_unlock();
        return;
    }
    switch (m->kind) {
    case 1: connected(r, m, AG_ROLE_HANDSFREE, 0x50001, r->queue); break;
    case 2:
        post(r->queue, 0x50003, r);
        if (state(r) == AG_AUDIO_RELEASING) sem_signal_noyield(sem(r));
        state(r) = AG_IDLE;
        break;
    case 3:
        post(r->queue, 0x50005, r);
        if (state(r) == AG_DISCONNECTING) {
            sem_signal_noyield(sem(r));
            state(r) = AG_IDLE;
        }
        break;
    case 4:
    case 5: post(r->queue, m->kind == 4 ? 0x50006 : 0x50007, r, m->b1); break;
    case 6:
        if (m->b1 == 1) post_text(r, 0x50011, m->text);
        else if (m->b1 == 2) post_text(r, 0x50013, m->text);
        else if (m->b1 == 3) post(r->queue, 0x50012, r);
        break;
    case 7:
    case 10:
        r->result = m->b1;
        sem_signal_noyield(sem(r));
        break;
    case 9:
        if (state(r) == AG_CONNECTING) {
            r->result = m->b4;
            sem_signal_noyield(sem(r));
            if (m->b4 == 0) {
                post(r->queue, 0x50002, r);
                state(r) = AG_CONNECTED;
            }
        }
        break;
    case 11: post(r->queue, 0x50004, r); break;
    case 12: post(r->queue, 0x50008, r); break;
    case 13: post(r->queue, 0x50009, r); break;
    case 14:
    case 15:
    case 16: post(r->queue, 0x5000a + (m->kind - 14u), r, m->b1); break;
    case 20: post_text(r, 0x50010, m->text); break;
    default: break;
    }
    profile_unlock();
}
