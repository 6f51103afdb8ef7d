// The configuration change event: an event of type 5 ("config-change") without a target whose
// handle parameter "c" lists the changes in the order they happened, each {8-bit change type
// (nq_config.h), full key, NUL}.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"

class NqConfigChangeEvent : public NqEvent {
  public:
    // One change: false ends the walk. left: the list's bytes behind this record.
    using ChangeProc = bool (*)(const char* key, int32_t changeType, void* user, int32_t left);

    NqConfigChangeEvent() : NqEvent(kConfigChange_NqEvent, 0) {}
    // The event itself when it is a change event, else nil.
    static NqConfigChangeEvent* FromEvent(NqEvent* event);
    // Calls function for each change in order. A record whose key runs past the list ends the
    // walk: nothing past the handle is read.
    static void EnumChanges(const NqEvent* event, ChangeProc function, void* user);
    // Appends one change; without memory the change is lost.
    static void AddChange(NqEvent* event, const char* key, int32_t changeType);
    // The same, but a key already listed keeps one entry for its net change: added then
    // changed stays added, anything then deleted is deleted, deleted then added is changed.
    static void MergeChange(NqEvent* event, const char* key, int32_t changeType);
    // Whether a change of the event is heard by a listener on the path (nq_config.h).
    static bool MatchesPath(const NqEvent* event, const char* path);
    static bool KeyMatchesPath(const char* key, const char* path);
};
