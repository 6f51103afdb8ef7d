// The audio gateway's calls for the Java side on the kind-7 profile record. The stack is
// called without the profile lock (its thread takes that lock inside the stack monitor when it
// delivers an indication); a call that waits prepares the wait on the record's semaphore
// first, since the indication may come before the stack call returns.
#include "bluetooth/ag_calls.h"

#include <string.h>

#include "bluetooth/bt_link.h"
#include "bluetooth/profile.h"
#include "kits/btstack/btstack.h"
#include "ruda/arm/sync/sem.h"

namespace {

u8& role(BtProfileRecord* r) {
    return ag_bytes(r)[0];
}
u8& state(BtProfileRecord* r) {
    return ag_bytes(r)[1];
}

BtProfileRecord* gateway() {
    return profile_find_kind(PROFILE_AG);
}

// With the profile lock held and the record r: starts the stack operation and, when the stack
// accepted it, waits for the indication that ends it. 0 when that indication reported success,
// else AG_FAILED. The lock is held on return unless *locked says otherwise (an interrupted
// wait returns at once).
template <typename Op> u32 start_and_wait(BtProfileRecord* r, Op op, bool* locked) {
    Semaphore* s = word_ptr<Semaphore>(r->sem);
    // Indications that end a disconnection or release store no result: 0 stands.
    r->result = 0;
    sem_wait_prepare(s);
    profile_unlock();
    u32 status = op();
    if (status != 0) {
        sem_set_count(s, 0); // ends the prepared wait at once
        sem_wait_complete();
        profile_lock();
        return AG_FAILED;
    }
    if (sem_wait_complete() != 0) {
        *locked = false;
        return AG_FAILED;
    }
    profile_lock();
    r = gateway();
    return r && r->result == 0 ? 0 : AG_FAILED;
}

// A call that waits: the gateway record's role chosen by pick (0: the call fails).
template <typename Pick, typename Op> u32 waiting_call(u8 new_state, Pick pick, Op op) {
    profile_lock();
    BtProfileRecord* r = gateway();
    u32 kind = r ? pick(role(r)) : 0;
    if (!kind) {
        profile_unlock();
        return AG_FAILED;
    }
    if (new_state) state(r) = new_state;
    bool locked = true;
    u32 result = start_and_wait(
        r, [&] { return op(kind); }, &locked);
    if (locked) profile_unlock();
    return result;
}

// A call that does not wait: the stack's status byte, AG_FAILED without a record or role.
template <typename Op> u32 plain_call(bool handsfree, Op op) {
    profile_lock();
    BtProfileRecord* r = gateway();
    if (r && handsfree) role(r) = AG_ROLE_HANDSFREE;
    u32 kind = r ? role(r) : 0;
    profile_unlock();
    if (!kind) return AG_FAILED;
    return op(kind) & 0xFF;
}

const AgAddress* stack_address(const BtAddr* a) {
    static_assert(sizeof(AgAddress) == sizeof(BtAddr));
    return reinterpret_cast<const AgAddress*>(a);
}

u32 either(u8 r) {
    return r == AG_ROLE_HEADSET || r == AG_ROLE_HANDSFREE ? r : 0;
}

} // namespace

u32 ag_connect(s32 queue, const BtAddr* addr) {
    if (!addr) return AG_FAILED;
    profile_lock();
    BtProfileRecord* r = gateway();
    if (!r) {
        profile_unlock();
        return AG_FAILED;
    }
    state(r) = AG_CONNECTING;
    r->queue = queue;
    r->addr = *addr;
    BtAddr a = *addr;
    bool locked = true;
    u32 got = start_and_wait(
        r, [&] { return btstack_ag_connect(AG_ROLE_HANDSFREE, stack_address(&a)); }, &locked);
    if (!locked) return AG_FAILED;
    r = gateway();
    if (got == 0 && r) {
        role(r) = AG_ROLE_HANDSFREE;
        profile_unlock();
        return AG_AS_HANDSFREE;
    }
    if (!r) {
        profile_unlock();
        return AG_FAILED;
    }
    state(r) = AG_CONNECTING;
    // The headset's connection result sets state 3 itself; its result word decides.
    got = start_and_wait(
        r, [&] { return btstack_ag_connect(AG_ROLE_HEADSET, stack_address(&a)); }, &locked);
    if (!locked) return AG_FAILED;
    r = gateway();
    u32 result = AG_FAILED;
    if (r && got == 0) {
        role(r) = AG_ROLE_HEADSET;
        result = AG_AS_HEADSET;
    } else if (r) {
        state(r) = AG_IDLE;
    }
    profile_unlock();
    return result;
}

u32 ag_role_start(s32 queue) {
    profile_lock();
    BtProfileRecord* r = gateway();
    if (!r) {
        profile_unlock();
        return AG_FAILED;
    }
    r->queue = queue;
    profile_unlock();
    // Both roles listen; a role that never registered answers 8.
    u32 hf = btstack_ag_role_start(AG_ROLE_HANDSFREE);
    u32 hs = btstack_ag_role_start(AG_ROLE_HEADSET);
    u32 status = hf == 0 || hs == 0 ? 0 : hf;
    profile_lock();
    r = gateway();
    if (r && status == 0) state(r) = AG_CONNECTED;
    profile_unlock();
    return status & 0xFF;
}

u32 ag_handsfree_request() {
    return waiting_call(
        0, [](u8 r) { return r == AG_ROLE_HANDSFREE ? u32(r) : 0u; },
        [](u32 kind) { return btstack_ag_request(kind, 1); });
}

u32 ag_role_request() {
    return waiting_call(0, either, [](u32 kind) { return btstack_ag_request(kind, 0); });
}

u32 ag_disconnect() {
    return waiting_call(AG_DISCONNECTING, either,
                        [](u32 kind) { return btstack_ag_disconnect(kind); });
}

u32 ag_ring(u32 stop, u16 value) {
    return plain_call(false,
                      [&](u32 kind) { return btstack_ag_ring(kind, stop == 0, 0x1000, value); });
}

u32 ag_indicator_event(u8 indicator, u16 value) {
    profile_lock();
    bool present = gateway() != nullptr;
    profile_unlock();
    if (present) btstack_ag_indicator(indicator, value);
    return AG_FAILED;
}

u32 ag_release() {
    u32 result =
        waiting_call(AG_AUDIO_RELEASING, either, [](u32 kind) { return btstack_ag_release(kind); });
    profile_lock();
    BtProfileRecord* r = gateway();
    if (!r) {
        profile_unlock();
        return AG_FAILED;
    }
    state(r) = 6;
    BtAddr a = r->addr;
    profile_unlock();
    BtProfileRecord* link = nullptr;
    profile_lock();
    link = profile_find_kind_addr(PROFILE_LINK, &a);
    profile_unlock();
    if (link) bt_disconnect_link(link);
    profile_lock();
    if ((r = gateway())) state(r) = AG_IDLE;
    profile_unlock();
    return result;
}

u32 ag_set_speaker_gain(u8 gain) {
    return plain_call(false, [&](u32 kind) { return btstack_ag_speaker_gain(kind, gain); });
}

u32 ag_ring_with_caller_id(const char* number, u32 n) {
    if (!number) return AG_FAILED;
    return plain_call(true, [&](u32) { return btstack_ag_caller_id(number, n); });
}

u32 ag_call_waiting(const char* number, u32 n) {
    if (!number) return AG_FAILED;
    return plain_call(true, [&](u32) { return btstack_ag_call_waiting(number, n); });
}
