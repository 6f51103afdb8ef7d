// The remote-name cache, under the name lock.
#include <string.h>

#include "bluetooth/profile.h"
#include "ruda/arm/sync/lock.h"
#include "ruda/port/mem/heap.h"

namespace {

LockWord g_lock;
u32 g_first; // BtNameEntry, newest first

u32 copy_text(const char* text) {
    if (!text) return 0;
    u32 n = u32(strlen(text)) + 1;
    char* c = static_cast<char*>(emalloc(n));
    if (!c || is_error_ptr(c)) return 0;
    memcpy(c, text, n);
    return ptr_word(c);
}

} // namespace

void btname_lock() {
    lock_acquire(&g_lock);
}

void btname_unlock() {
    lock_release(&g_lock);
}

BtNameEntry* btname_find(const BtAddr* addr) {
    for (BtNameEntry* e = word_ptr<BtNameEntry>(g_first); e; e = word_ptr<BtNameEntry>(e->next))
        if (bt_addr_equal(&e->addr, addr)) return e;
    return nullptr;
}

BtNameEntry* btname_add(const BtAddr* addr, u32 cod, u32 value, const char* name) {
    auto* e = static_cast<BtNameEntry*>(emalloc(sizeof(BtNameEntry)));
    if (!e || is_error_ptr(e)) return nullptr;
    *e = {g_first, *addr, cod, copy_text(name), value, -1, 0};
    if (name && !e->name) {
        efree(e);
        return nullptr;
    }
    g_first = ptr_word(e);
    return e;
}

BtNameEntry* btname_update(const BtAddr* addr, u32 cod, u32 value, const char* name) {
    BtNameEntry* e = btname_find(addr);
    if (!e) return nullptr;
    if (cod != ~0u) e->cod = cod;
    if (value) e->value = value;
    if (name) {
        u32 copy = copy_text(name);
        if (!copy) return nullptr;
        if (e->name) efree(word_ptr<void>(e->name));
        e->name = copy;
    }
    return e;
}

void btname_remove(BtNameEntry* e) {
    for (u32* link = &g_first; *link; link = &word_ptr<BtNameEntry>(*link)->next) {
        if (*link != ptr_word(e)) continue;
        *link = e->next;
        if (e->name) efree(word_ptr<void>(e->name));
        efree(e);
        return;
    }
}

void btname_clear() {
    while (BtNameEntry* e = word_ptr<BtNameEntry>(g_first))
        btname_remove(e);
}
