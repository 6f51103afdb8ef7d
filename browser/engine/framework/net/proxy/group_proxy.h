// Group proxies: up to five members chosen by the selection, ranked best first, with the
// operations forwarded to the current member and fail-over between them; and access-point
// proxies, one access point and bearer without a server behind it.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;

constexpr int32_t kGroupProxies = 25;
constexpr int32_t kGroupMembers = 5;
constexpr int32_t kNapProxies = 5;

NqNetProxyInstance* GroupProxyAlloc();
// The group takes over the caller's reference to the proxy.
void GroupProxyAddMember(NqNetProxyInstance* group, NqNetProxyInstance* proxy, uint16_t priority);
NqNetProxyInstance* GroupProxyDedupe(NqNetProxyInstance* group);
// Takes over the block: an equal shell group with one more reference, else a new one.
NqNetProxyInstance* GroupProxyGetShell(NqMID* criteria);
NqNetProxyInstance* GroupProxyCurrent(NqNetProxyInstance* group, NqMID* action);
NqNetProxyInstance* GroupProxyGetCurrent(NqNetProxyInstance* group);
bool GroupProxyIsGroup(NqNetProxyInstance* proxy);
bool GroupProxyEmpty(NqNetProxyInstance* group);
int32_t GroupProxyMemberCount(NqNetProxyInstance* group);
NqNetProxyInstance* GroupProxyMember(NqNetProxyInstance* group, int32_t index);
using GroupProxyProc = bool (*)(NqNetProxyInstance* group, void* data);
void GroupProxyForEach(GroupProxyProc proc, void* data);
void GroupProxyNotifyMember(NqNetProxyInstance* member, int32_t state);
void GroupProxyClearAll();
void GroupProxyDestroyAll();
// Whether a free group record is left (for a selection about to fill one).
bool GroupProxyAnyFree();

NqNetProxyInstance* NapProxyGet(int32_t accessPoint, int32_t bearer);
void NapProxyStateChanged(int32_t bearer, int32_t accessPoint);
using NapProxyProc = bool (*)(NqNetProxyInstance* proxy, void* data);
void NapProxyForEach(NapProxyProc proc, void* data);
void NapProxyClearAll();
void NapProxyDestroyAll();
bool NapProxyIsNap(NqNetProxyInstance* proxy);
