// The launcher's stack of running app containers: their 32-bit sink ids in a memory-handle
// array, bottom first, the front application's container last; 0 is no id. A container the
// launcher stacks again (an application reached twice) occurs once more: searches run from the
// top down, so its latest occurrence is the one found.
// The stack lives in the launcher record and is used under the launcher's lock.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqEvent;

class NqAppStack {
  public:
    NqAppStack() = default;
    ~NqAppStack();
    NqAppStack(const NqAppStack&) = delete;
    NqAppStack& operator=(const NqAppStack&) = delete;

    // The last entry, 0 when the stack is empty.
    uint32_t top() const;
    bool contains(uint32_t acID) const;
    // False when the id is not stacked.
    bool remove(uint32_t acID);
    // Takes the last entry off: its id, 0 when the stack is empty.
    uint32_t pop();
    // Moves the entry to the top, the others keeping their order; an id not stacked is
    // reported and nothing changes (false).
    bool bringToTop(uint32_t acID);
    // Appends the id (0 is refused, false).
    bool push(uint32_t acID);
    // Posts a copy of the event to each stacked container from the top down; the caller keeps
    // its event. With a receiver, each copy goes to the sink it names for the container (one
    // naming none, 0, gets no copy). Answers how many were posted.
    using Receiver = uint32_t (*)(uint32_t acID);
    int32_t broadcast(const NqEvent* event, Receiver receiver = nullptr) const;
    int32_t count() const;
    // The ids bottom first into ids (room entries at most); answers the count.
    int32_t copy(uint32_t* ids, int32_t room) const;
    void clear();

  private:
    int32_t indexOf(uint32_t acID) const; // from the top down, -1 when absent
    NqMID* fIDs = nullptr;
};
