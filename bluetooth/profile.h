// Profile records (one per link, profile connection or audio-gateway role), the remote-name
// cache, and the audio gateway's headset and hands-free roles.
#pragma once

#include "bluetooth/btaddr.h"

struct Semaphore;

enum : u32 { PROFILE_LINK = 0, PROFILE_KIND3 = 3, PROFILE_KIND5 = 5, PROFILE_AG = 7 };
enum : u8 { AG_IDLE = 1, AG_CONNECTING = 2, AG_CONNECTED = 3, AG_DISCONNECTING = 4,
            AG_AUDIO_RELEASING = 5 };
enum : u8 { AG_ROLE_NONE = 0, AG_ROLE_HEADSET = 1, AG_ROLE_HANDSFREE = 2 };
constexpr s32 PROFILE_ID_LIMIT = 0x7FFF;

struct BtPair {
    u32 next; // BtPair
    u32 a, b;
};

struct BtNode {
    u32 next; // BtNode
    u8 flag;
    u8 pad[3];
    s32 id;
    u32 addr; // BtAddr of the record
    u32 a, b;
    u32 pairs; // BtPair, newest first
};

struct BtProfileRecord {
    u32 next; // BtProfileRecord
    u32 argument;
    s32 queue;
    s32 id;
    s32 next_node_id;
    u32 kind;
    u32 sub_kind;
    BtAddr addr;
    u32 sem; // Semaphore
    u32 result;
    // Kind-specific words: kind 0 {-1, flags, heap block, link state, nodes}; kind 7 the bytes
    // {role, state, value, 0} in the first word.
    u32 words[5];
};

// Kind 0 and kind 7 views of the kind-specific words.
inline u32& link_flags(BtProfileRecord* r) { return r->words[1]; }
inline u32& link_block(BtProfileRecord* r) { return r->words[2]; }
inline u32& link_state(BtProfileRecord* r) { return r->words[3]; }
inline u32& link_nodes(BtProfileRecord* r) { return r->words[4]; }
inline u8* ag_bytes(BtProfileRecord* r) { return reinterpret_cast<u8*>(&r->words[0]); }

void profile_lock();
void profile_unlock();
BtProfileRecord* profile_create(s32 queue, u32 kind, u32 argument);
void profile_remove(BtProfileRecord* r);
BtProfileRecord* profile_first();
u32 profile_count();
BtProfileRecord* profile_find_kind(u32 kind);
BtProfileRecord* profile_find_next_kind(BtProfileRecord* after, u32 kind);
BtProfileRecord* profile_find_kind_addr(u32 kind, const BtAddr* addr);
BtProfileRecord* profile_find_next_sub_addr(u32 sub_kind, const BtAddr* addr, BtProfileRecord* after);
BtProfileRecord* profile_find_id(s32 id);
BtProfileRecord* profile_find_arg(u32 argument, s32 queue);
BtProfileRecord* profile_find_kind3(u32 value);

BtNode* profile_node_add(BtProfileRecord* r, u32 a, u32 b);
BtNode* profile_node_find(BtProfileRecord* r, u32 a, u32 b);
BtNode* profile_node_find_first(BtProfileRecord* r, u32 a);
void profile_node_remove(BtProfileRecord* r, BtNode* n);
void profile_node_remove_all(BtProfileRecord* r);
BtPair* profile_pair_add(BtNode* n, u32 a, u32 b);
BtPair* profile_pair_find(BtNode* n, u32 a, u32 b);
void profile_pair_remove(BtNode* n, BtPair* p);
void profile_pair_remove_all(BtNode* n);

void bt_set_link_semaphore(Semaphore* sem);
Semaphore* bt_link_semaphore();
bool bt_any_link_up();
void profile_reset(); // the list and counters back to empty (start-up, tests)

// Remote-name cache (the name lock held by the caller).
struct BtNameEntry {
    u32 next;
    BtAddr addr;
    u32 cod;
    u32 name; // heap copy of UTF-8 text, or 0
    u32 value;
    s32 minus_one;
    u32 zero;
};
void btname_lock();
void btname_unlock();
BtNameEntry* btname_find(const BtAddr* addr);
BtNameEntry* btname_add(const BtAddr* addr, u32 cod, u32 value, const char* name);
BtNameEntry* btname_update(const BtAddr* addr, u32 cod, u32 value, const char* name);
void btname_remove(BtNameEntry* e);
void btname_clear();

// Audio gateway.
u32 ag_headset_register(u32 argument);
u32 ag_handsfree_register(u32 argument);
void ag_headset_indication(const u8* message);
void ag_handsfree_indication(const u8* message);

// What the stack's audio-gateway indications carry.
struct AgIndication {
    u8 kind;
    u8 b1, b2, b3, b4;
    u8 pad[3];
    u32 addr; // BtAddr of the remote (connections), or 0
    u32 text; // NUL-terminated text (hands-free 6 and 20), or 0
};
