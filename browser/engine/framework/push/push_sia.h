// Session initiation: a push of "application/vnd.wap.sia" names contact points; the handset
// starts a push session ("push:start", a push registration) with each matching proxy that is
// not connected yet.
#pragma once

#include <cstdint>

struct NqMID;
struct NqNetProxyInstance;
using MimeHeaderList = NqMID;

// 0 when at least one session start was requested, 6 otherwise. The header list and the
// content stay the caller's.
int32_t SiaProcess(MimeHeaderList* headers, NqMID* content, NqNetProxyInstance* proxy);
int32_t PushAppDispatchSia(MimeHeaderList* headers, NqMID* content, NqNetProxyInstance* proxy);
// Starts "push:start" on the proxy (automatic: 1, 0, or -1 for the proxy's "autosia"
// parameter); the caller's reference on the proxy is released. False when no request started.
bool PushSessionStart(NqNetProxyInstance* proxy, int32_t automatic);
