// The network layer's start and stop, and its three event sinks: the WAP sink (fixed receiver
// 1), the Internet sink (fixed receiver 2) and the request-manager sink (fixed receiver 3). The
// request manager, WAP stack and Internet layer run all their steps on the framework thread as
// custom events (type 6) to these sinks; the posting functions may be called from any thread.
// A post to a sink that does not exist (before its start, after its stop) is refused: the
// event is freed and the poster answered false.
#pragma once

#include <cstdint>

class NqEvent;
class NqEventSink;
class NqRefCnt;
struct NqMID;

extern NqEventSink* gWapSink;
extern NqEventSink* gInetSink;
extern NqEventSink* gReqManSink;

void NetStart();
void NetStop();
// Watches the steps of NetStart and NetStop (their names, in order); nil stops watching.
using NetStepObserver = void (*)(const char* step);
void NetSetStepObserver(NetStepObserver observer);

// WAP sink.
void WapSinkStart();
void WapSinkStop();
bool WapSinkPostNagsStep(NqMID* session);
bool WapSinkPostWspReply(NqMID* reply);
bool WapSinkPostEvent74(void* pointer);
bool WapSinkPostEvent76(void* pointer);
bool WapSinkPostPush(NqMID* push);
bool WapSinkPostEvent78();
bool WapSinkPostEvent79();
bool WapSinkPostStackAbort(NqMID* session);
bool WapSinkPostWspError(uint32_t action, uint16_t code);
bool WapSinkPostEvent120(NqMID* handle);
// Kinds of a posted call's value: 0 a reference-counted object, 1 a memory handle, 2 a
// pointer, 3 an integer.
using WapSinkCallProc = void (*)(uintptr_t value);
bool WapSinkPostCall(WapSinkCallProc function, uintptr_t value, int32_t kind);
// From the datagram adapters' threads; an exception while posting loses the notification.
bool WapSinkPostDatagramWaiting(int32_t adapter, int32_t tag, int32_t port);
bool WapSinkPostSendPending(int32_t adapter, int32_t tag, int32_t port);
bool WapSinkHandleEvent(NqEvent* event);

// Internet sink.
void InetSinkStart();
void InetSinkStop();
using InetSinkCallProc = void (*)(void* data);
bool InetSinkPostCall(InetSinkCallProc function, void* data);

// Request-manager sink.
void ReqManSinkStart();
void ReqManSinkStop();
bool ReqManPostEvent(int32_t code, void* pointer);
// An unposted code-83 event for an action block; ReqManFreeActionLater posts it.
NqEvent* ReqManNewFreeEvent();
void ReqManDeleteEvent(NqEvent* event);
// Posts the action's pending free event with the action in it; without one (or while the
// suite terminates) frees the action at once.
void ReqManFreeActionLater(NqMID* action, NqEvent* pending);
void ReqManLock();
void ReqManUnlock();

// The HTTP cache's memory-reclaim hook (level, kind): kind 2 purges the cache at level 0, kinds 3
// and 4 at the given level; other kinds do nothing. The bytes freed.
int32_t NetCacheReclaim(int32_t level, int32_t kind);
