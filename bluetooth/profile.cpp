// The profile records and their nodes, under the profile lock.
#include "bluetooth/profile.h"

#include <string.h>

#include "ruda/arm/sync/lock.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"

namespace {

LockWord g_lock;
u32 g_first; // BtProfileRecord
u32 g_count;
s32 g_next_id = 1;
Semaphore* g_link_sem;

template <typename T>
T* at(u32 w) {
    return word_ptr<T>(w);
}

bool same_addr(const BtAddr* a, const BtAddr* b) {
    return bt_addr_equal(a, b);
}

} // namespace

void profile_lock() {
    lock_acquire(&g_lock);
}

void profile_unlock() {
    lock_release(&g_lock);
}

void profile_reset() {
    g_first = 0;
    g_count = 0;
    g_next_id = 1;
}

BtProfileRecord* profile_first() {
    return at<BtProfileRecord>(g_first);
}

u32 profile_count() {
    return g_count;
}

BtProfileRecord* profile_create(s32 queue, u32 kind, u32 argument) {
    auto* r = static_cast<BtProfileRecord*>(emallocz(sizeof(BtProfileRecord)));
    if (!r || is_error_ptr(r)) return nullptr;
    Semaphore* s = sem_create();
    if (is_error_ptr(s)) {
        efree(r);
        return nullptr;
    }
    r->sem = ptr_word(s);
    r->argument = argument;
    r->queue = queue;
    r->kind = kind;
    r->id = g_next_id;
    g_next_id = g_next_id + 1 == PROFILE_ID_LIMIT ? 1 : g_next_id + 1;
    if (kind == PROFILE_LINK) {
        r->words[0] = ~0u;
        link_state(r) = 1;
    } else if (kind == PROFILE_AG) {
        ag_bytes(r)[2] = 0xFF;
    }
    r->next = g_first;
    g_first = ptr_word(r);
    g_count++;
    if (kind == PROFILE_LINK && !profile_node_add(r, 0, 0)) {
        profile_remove(r);
        return nullptr;
    }
    return r;
}

void profile_remove(BtProfileRecord* r) {
    for (u32* link = &g_first; *link; link = &at<BtProfileRecord>(*link)->next) {
        if (*link != ptr_word(r)) continue;
        *link = r->next;
        g_count--;
        break;
    }
    if (r->kind == PROFILE_LINK) {
        profile_node_remove_all(r);
        if (link_block(r)) efree(at<void>(link_block(r)));
    }
    sem_destroy(at<Semaphore>(r->sem));
    efree(r);
}

BtProfileRecord* profile_find_next_kind(BtProfileRecord* after, u32 kind) {
    BtProfileRecord* r = after ? at<BtProfileRecord>(after->next) : profile_first();
    for (; r; r = at<BtProfileRecord>(r->next))
        if (r->kind == kind) return r;
    return nullptr;
}

BtProfileRecord* profile_find_kind(u32 kind) {
    return profile_find_next_kind(nullptr, kind);
}

BtProfileRecord* profile_find_kind_addr(u32 kind, const BtAddr* addr) {
    for (BtProfileRecord* r = profile_first(); r; r = at<BtProfileRecord>(r->next))
        if (r->kind == kind && same_addr(&r->addr, addr)) return r;
    return nullptr;
}

BtProfileRecord* profile_find_next_sub_addr(u32 sub_kind, const BtAddr* addr,
                                            BtProfileRecord* after) {
    BtProfileRecord* r = after ? at<BtProfileRecord>(after->next) : profile_first();
    for (; r; r = at<BtProfileRecord>(r->next))
        if (r->sub_kind == sub_kind && same_addr(&r->addr, addr)) return r;
    return nullptr;
}

BtProfileRecord* profile_find_id(s32 id) {
    for (BtProfileRecord* r = profile_first(); r; r = at<BtProfileRecord>(r->next))
        if (r->id == id) return r;
    return nullptr;
}

BtProfileRecord* profile_find_arg(u32 argument, s32 queue) {
    for (BtProfileRecord* r = profile_first(); r; r = at<BtProfileRecord>(r->next))
        if (r->argument == argument && r->queue == queue) return r;
    return nullptr;
}

BtProfileRecord* profile_find_kind3(u32 value) {
    for (BtProfileRecord* r = profile_first(); r; r = at<BtProfileRecord>(r->next))
        if (r->kind == PROFILE_KIND3 && r->words[3] == value) return r;
    return nullptr;
}

BtNode* profile_node_add(BtProfileRecord* r, u32 a, u32 b) {
    auto* n = static_cast<BtNode*>(emallocz(sizeof(BtNode)));
    if (!n || is_error_ptr(n)) return nullptr;
    n->id = r->next_node_id;
    r->next_node_id = r->next_node_id + 1 == PROFILE_ID_LIMIT ? 0 : r->next_node_id + 1;
    n->addr = ptr_word(&r->addr);
    n->a = a;
    n->b = b;
    n->next = link_nodes(r);
    link_nodes(r) = ptr_word(n);
    return n;
}

BtNode* profile_node_find(BtProfileRecord* r, u32 a, u32 b) {
    for (BtNode* n = at<BtNode>(link_nodes(r)); n; n = at<BtNode>(n->next))
        if (n->a == a && n->b == b) return n;
    return nullptr;
}

BtNode* profile_node_find_first(BtProfileRecord* r, u32 a) {
    for (BtNode* n = at<BtNode>(link_nodes(r)); n; n = at<BtNode>(n->next))
        if (n->a == a) return n;
    return nullptr;
}

void profile_node_remove(BtProfileRecord* r, BtNode* n) {
    for (u32* link = &link_nodes(r); *link; link = &at<BtNode>(*link)->next) {
        if (*link != ptr_word(n)) continue;
        *link = n->next;
        profile_pair_remove_all(n);
        efree(n);
        return;
    }
}

void profile_node_remove_all(BtProfileRecord* r) {
    while (BtNode* n = at<BtNode>(link_nodes(r)))
        profile_node_remove(r, n);
}

BtPair* profile_pair_add(BtNode* n, u32 a, u32 b) {
    auto* p = static_cast<BtPair*>(emalloc(sizeof(BtPair)));
    if (!p || is_error_ptr(p)) return nullptr;
    *p = {n->pairs, a, b};
    n->pairs = ptr_word(p);
    return p;
}

BtPair* profile_pair_find(BtNode* n, u32 a, u32 b) {
    for (BtPair* p = at<BtPair>(n->pairs); p; p = at<BtPair>(p->next))
        if (p->a == a && p->b == b) return p;
    return nullptr;
}

void profile_pair_remove(BtNode* n, BtPair* p) {
    for (u32* link = &n->pairs; *link; link = &at<BtPair>(*link)->next) {
        if (*link != ptr_word(p)) continue;
        *link = p->next;
        efree(p);
        return;
    }
}

void profile_pair_remove_all(BtNode* n) {
    while (BtPair* p = at<BtPair>(n->pairs))
        profile_pair_remove(n, p);
}

void bt_set_link_semaphore(Semaphore* sem) {
    g_link_sem = sem;
}

Semaphore* bt_link_semaphore() {
    return g_link_sem;
}

bool bt_any_link_up() {
    profile_lock();
    bool up = false;
    for (BtProfileRecord* r = profile_find_kind(PROFILE_LINK); r && !up;
         r = profile_find_next_kind(r, PROFILE_LINK))
        up = link_state(r) == 1;
    profile_unlock();
    return up;
}
