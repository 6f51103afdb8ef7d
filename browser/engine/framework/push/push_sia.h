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

// The prompt: an alert of category "SIA" (subtype "sia") asking to fetch the push data the proxy
// holds, its responses "sia:activate?criteria=HEX" (the session started) and
// "sia:delete?criteria=HEX" (the prompt forgotten) answered by the "sia" service, only for a
// proxy whose prompt is shown. At most
// kSiaPromptMax proxies are held, each until its session comes up (its alert then removed) or
// the user answers. Nothing when the proxy is held already or its alert exists.
constexpr int32_t kSiaPromptMax = 4;
void SiaAskUser(NqNetProxyInstance* proxy);
void SiaPromptForget(NqNetProxyInstance* proxy);
int32_t SiaPromptHeld();
// The prompt object's start (the "sia" service registered, the proxies of existing SIA alerts
// held) and stop (every proxy let go), run by its init object after the alert list.
void SiaPromptStart();
void SiaPromptStop();
