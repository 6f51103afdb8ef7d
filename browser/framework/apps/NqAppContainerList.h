// The running application containers: one entry {container, name it was launched under} per
// container in creation order, searched newest first, under one recursive lock. A dispatch pass
// gives each container at most one event of its context's queue, newest container first.
//
// Containers are named by their sink id. The container's own operations are reached through a
// table that the container class hands over when its first instance is built, so that code
// which only runs the loop does not link the toolkit.
#pragma once

#include <cstdint>

class NqAppContainer;
class NqEvent;

struct NqAppContainerOps {
    // Delivers one event of the container's queue in its context (the caller keeps the event).
    void (*dispatch)(NqAppContainer* ac, NqEvent* event);
    // Ends the container as after an unhandled quit request (an exception escaped its
    // application).
    void (*endAfterException)(NqAppContainer* ac);
};

class NqAppContainerList {
  public:
    static void SetOps(const NqAppContainerOps* ops);
    static void Add(NqAppContainer* ac, const char* name);
    static bool Remove(NqAppContainer* ac);
    static bool IsEmpty();
    static int32_t Count();
    static uint32_t ACToAppID(uint32_t acID);
    static const char* ACToAppName(uint32_t acID);
    static int32_t CountByName(const char* name);
    static uint32_t FindByName(const char* name);
    // A count that moves whenever a container joins or leaves the list: an answer about the
    // list read while it stood still is still true.
    static uint32_t Changes();
    // Posts a copy of the event to every container, oldest first; the caller keeps its event.
    static void Broadcast(const NqEvent* event);
    // One pass: the number of events delivered.
    static int32_t DispatchAll();
};
