// The request manager's own: the request lists, the failure path of the queues and the work
// record's release, shared by the action and manager files.
#pragma once

#include <cstdint>

#include "browser/engine/framework/request/request_action.h"

// A movable block of action handles (32-bit words) with its count and capacity in handles.
struct RequestList {
    NqMID* mid;
    uint16_t items;
    uint16_t capacity;
};
void RequestListInit(RequestList* list);
void RequestListFree(RequestList* list);
int32_t RequestListCount(const RequestList* list);
void RequestListPrepend(RequestList* list, NqMID* action);
void RequestListAppend(RequestList* list, NqMID* action);
NqMID* RequestListPop(RequestList* list);
NqMID* RequestListPeek(const RequestList* list);
NqMID* RequestListAt(const RequestList* list, int32_t index);
bool RequestListHasAction(const RequestList* list, NqMID* action);
bool RequestListDelete(RequestList* list, NqMID* action);
// From the last to the first, stopping when the function answers false; a handle removed
// during the walk is skipped.
using RequestListProc = bool (*)(NqMID* action, void* data);
void RequestListForEachBack(RequestList* list, RequestListProc proc, void* data);

// Short field access to a locked action block.
class ActionLock {
  public:
    explicit ActionLock(NqMID* action);
    ~ActionLock();
    ActionLock(const ActionLock&) = delete;
    ActionLock& operator=(const ActionLock&) = delete;
    RequestAction* operator->() const { return fRecord; }
    RequestAction* get() const { return fRecord; }
    RequestWork* work() const; // null before preparation

  private:
    NqMID* fAction;
    RequestAction* fRecord;
};

// Delivers a failure with the code to the action's consumers (stream headers and end, or
// block entry 1) and feedback entry 8; the caller keeps its references.
void RequestDeliverFailure(NqMID* action, int32_t code);
void RequestWorkFree(NqMID* work);
uint32_t RequestNow();
void RequestQueueAppendNew(NqMID* action); // the queue takes the caller's reference
