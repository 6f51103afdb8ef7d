// The network action glue: the engine's requests started here get an interceptor that takes
// over the action's consumer tables. Whatever the network layer reports becomes a network
// event (type 13) posted to the interceptor, and the engine's own consumer runs when the event
// loop delivers it: one at a time, never inside the network layer's call. Aborting one request
// or a request group tells the engine's consumers the abort status (25 unless set).
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_sink.h"

struct NqMID;
struct RequestAction;
struct RequestBlockTable;
struct RequestStreamTable;
struct RequestFeedbackTable;
struct NqNetProxyInstance;

// Kinds of a network event (its 16-bit payload).
enum TVNetType : uint16_t {
    kNetTypeStart = 0,
    kNetTypeData = 1,
    kNetTypeEnd = 2,
    kNetTypeBlock = 3,
    kNetTypeStarted = 4,
    kNetTypeResolved = 5,
    kNetTypeSent = 6,
    kNetTypeRedirected = 7,
    kNetTypeLocal = 8,
    kNetTypeDownloaded = 9,
    kNetTypeUploaded = 10,
    kNetTypeIntercepted = 11,
    kNetTypeCompleted = 12,
    kNetTypeDelayed = 13,
};

// A network event: the kind in the 16-bit payload, the status (the success flag for Completed)
// in the 32-bit one; "header" (Start, Block), "httpData" (Data), "httpUri" (Redirected),
// "httpTotal" (Downloaded, Uploaded) and, for Completed, "httpCode" as parameters. The event
// holds its own references on the handles it carries.
class TVNetEvent : public NqEvent {
  public:
    TVNetEvent(uint16_t kind, uint32_t target);

    uint16_t getNetType() const { return getFast16(); }
    int32_t getStatus() const;         // Start, End, Block
    NqMID* getHeader() const;          // Start, Block (may be null)
    NqMID* getData() const;            // Data
    NqMID* getUri() const;             // Redirected
    int32_t getTransferStatus() const; // Downloaded, Uploaded
    int32_t getTotal() const;          // Downloaded, Uploaded
    bool getCompleted() const;         // Completed
    int32_t getCompletedCode() const;  // Completed
    NqMID* getWork() const;            // Downloaded (may be null)

    // Each adds the event's own reference on what it is given.
    void setHeader(NqMID* headers);
    void setData(NqMID* data);
    void setUri(NqMID* uri);
    void setTotal(int32_t total);
    void setCompletedCode(int32_t code);
    void setWork(NqMID* work);
};

// A network event with its kind's payload present; the event as one, or null.
bool TVNetEventIsValid(const NqEvent* event);
TVNetEvent* TVNetEventCast(NqEvent* event);

// The interceptor of one action: the action's own tables, its own setup (status) callback, the
// state (1 created, 2 start seen, 3 data seen, 4 ended), the abort status (0: 25) and whether it
// holds the action's proxy reference.
class TVNetInterceptor : public NqEventSink {
  public:
    explicit TVNetInterceptor(NqMID* action);
    ~TVNetInterceptor() override;
    bool HandleEvent(NqEvent* event) override;

    const RequestBlockTable* fBlock = nullptr;
    const RequestStreamTable* fStream = nullptr;
    const RequestFeedbackTable* fFeedback = nullptr;
    void (*fSetup)(NqMID* action, int32_t status) = nullptr;
    int32_t fState = 1;
    NqMID* fAction;
    int32_t fAbortStatus = 0;
    bool fHoldsProxy = false;
    bool fDelivering = false; // the engine's consumer is being given the final outcome
};

// Starts the request and intercepts it: the action, or null when the manager refuses it (no
// interceptor is made then).
NqMID* TVNetRequestStart(const RequestAction* record);
// Queues the action again; when that succeeds, a new interceptor takes it over. The requeue's
// result.
int32_t TVNetRequestRestart(NqMID* action);
// Aborts an intercepted request; with report set the engine's consumers hear the abort status.
void TVNetRequestAbort(NqMID* action, int32_t report);
// Aborts every intercepted request of the group (low 8 bits of the id), then releases the group.
void TVNetAbortGroup(uint32_t group, int32_t report);
// The interceptor of an action (null when it has none); the abort status it will report.
TVNetInterceptor* TVNetInterceptorOf(NqMID* action);
void TVNetSetAbortStatus(NqMID* action, int32_t status);
// The release function stored in an intercepted action: the action freed, the interceptor goes.
void TVNetInterceptorRelease(void* interceptor);

// The request-manager calls the glue makes; a host test swaps in a double (null: the real ones).
struct TVNetRequestCalls {
    NqMID* (*start)(const RequestAction* record);
    int32_t (*requeue)(NqMID* action);
    void (*cancel)(NqMID* action, int32_t how);
    void (*groupRelease)(uint8_t group);
    int32_t (*submit)(NqMID* action); // null: the manager's RequestSubmit
};
void tv_net_set_request_calls(const TVNetRequestCalls* calls);

// The glue's own consumer tables (an intercepted action points at them).
extern const RequestBlockTable kTVNetBlock;
extern const RequestStreamTable kTVNetStream;
extern const RequestFeedbackTable kTVNetFeedback;
