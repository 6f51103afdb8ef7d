// File events: event type 27 whose 32-bit payload designates the file and whose integer
// parameter "fh.NqFsEvent" carries the action (-1 when absent).
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"

class NqFsEvent : public NqEvent {
  public:
    explicit NqFsEvent(uint32_t target);
    NqFsEvent(uint32_t file, int32_t action, uint32_t target);
    static NqFsEvent* Cast(NqEvent* event); // nil unless the event is of type 27
    uint32_t getFile() const;
    void setFile(uint32_t file);
    int32_t getAction() const;
    void setAction(int32_t action);
    // Sets action and file on a heap event and posts it.
    static void Post(NqFsEvent* event, int32_t action, uint32_t file);
};
