// The class-tracking table: 263 buckets of {class, signature, next}, spread by a keyed hash of
// the class handle.
#include "jvm/jdwp/classtrack.h"

#include <cstring>

#include "jvm/jdwp/jdwp_util.h"
#include "jvm/jdwp/jvmdi.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/gc.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/board/ticks.h"

namespace {

struct Entry {
    u32 clazz;
    char* signature;
    Entry* next;
};

Entry* table[kClassTrackBuckets];
u32 key1, key2, key3;

inline u32 ror(u32 v, u32 n) {
    return v >> n | v << (32 - n);
}

bool prepared(const VmClass* c) {
    constexpr u16 kPrepared = kClassLaidOut | kClassMethodTableBuilt | kClassInterfaceTableBuilt;
    return (c->state & kPrepared) == kPrepared && !(c->state & kClassErroneous);
}

// A new entry for the class at the head of its bucket in t.
void insert(Entry** t, u32 handle, char* signature) {
    auto* e = static_cast<Entry*>(jdwp_alloc(sizeof(Entry)));
    if (!e) JDWP_FATAL("Allocation failure", kJdwpOutOfMemory);
    u32 b = classTrack_bucket(handle);
    *e = {handle, signature, t[b]};
    t[b] = e;
}

char* signature_of(u32 handle) {
    u32 slot = handle;
    char* signature = nullptr;
    if (GetClassSignature(&slot, &signature) != 0 || !signature)
        JDWP_FATAL("Allocation failure", kJdwpOutOfMemory);
    return signature;
}

bool tracked(Entry* const* t, u32 handle) {
    for (Entry* e = t[classTrack_bucket(handle)]; e; e = e->next)
        if (e->clazz == handle) return true;
    return false;
}

} // namespace

void classTrack_seed() {
    void* block = jdwp_alloc(16);
    u32 a = ptr_word(block) ^ u32(ticks_now());
    u32 b = u32(ticks_now() >> 32) ^ ptr_word(&key1) ^ 0x6A09E667u;
    jdwp_free(block);
    for (u32 i = 0; i < 32; i++) {
        a = ror(a, 21) + b;
        b = ror(b, 13) ^ a;
    }
    key1 = a ? a : 0x9E3779B9u;
    key2 = b;
    key3 = u32(-(key1 + key2));
}

u32 classTrack_bucket(u32 handle) {
    u32 hash = ((handle & ~7u) ^ key1) + (ror(handle, 3) ^ key2) + key3;
    u32 magnitude = s32(hash) < 0 ? 0u - hash : hash;
    return magnitude % kClassTrackBuckets;
}

void classTrack_initialize() {
    for (Entry*& head : table) {
        while (Entry* e = head) {
            head = e->next;
            jdwp_free(e->signature);
            jdwp_free(e);
        }
    }
    lock_acquire(&vm_classTableLock);
    u32 n;
    ObjHandle* const* all = vm_allClasses(&n);
    for (u32 i = 0; i < n; i++) {
        u32 handle = ptr_word(all[i]);
        if (all[i] && prepared(class_of_handle(all[i])) && !tracked(table, handle))
            insert(table, handle, signature_of(handle));
    }
    lock_release(&vm_classTableLock);
}

void classTrack_addPreparedClass(JRef clazz) {
    u32 handle = ptr_word(ref_handle(clazz));
    if (!handle || tracked(table, handle)) return;
    insert(table, handle, signature_of(handle));
}

Bag* classTrack_processUnloads() {
    Bag* unloaded = bag_create(sizeof(char*), 10);
    if (!unloaded) JDWP_FATAL("Allocation failure", kJdwpOutOfMemory);
    Entry* fresh[kClassTrackBuckets] = {};
    lock_acquire(&vm_classTableLock);
    u32 n;
    ObjHandle* const* all = vm_allClasses(&n);
    for (u32 i = 0; i < n; i++) {
        u32 handle = ptr_word(all[i]);
        if (!handle) continue;
        u32 b = classTrack_bucket(handle);
        for (Entry** at = &table[b]; *at; at = &(*at)->next) {
            Entry* e = *at;
            if (e->clazz != handle) continue;
            *at = e->next;
            e->next = fresh[b];
            fresh[b] = e;
            break;
        }
    }
    lock_release(&vm_classTableLock);
    for (Entry*& head : table) {
        while (Entry* e = head) {
            head = e->next;
            auto* item = static_cast<char**>(bag_add(unloaded));
            if (!item) JDWP_FATAL("Allocation failure", kJdwpOutOfMemory);
            *item = e->signature;
            jdwp_free(e);
        }
    }
    memcpy(table, fresh, sizeof table);
    return unloaded;
}

u32 classTrack_count() {
    u32 n = 0;
    for (Entry* head : table)
        for (Entry* e = head; e; e = e->next)
            n++;
    return n;
}
