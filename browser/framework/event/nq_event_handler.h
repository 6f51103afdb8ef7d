// Named event handlers: procedures published under a text name, so that code can send an
// event by name without knowing its receiver. One global list for the whole suite (under one
// lock, held also while a procedure runs) and one list per application (used only on the
// application's own thread). Lists are handle arrays of {name copy, procedure, user data},
// sorted by name in byte order; names match exactly, case and all.
#pragma once

#include <cstdint>

#include "browser/framework/memory/nq_mid.h"

class NqEvent;

class NqEventHandler {
  public:
    enum Verb : int32_t { kHandle_Verb = 0, kExit_Verb = 1 };
    enum SearchType : int32_t { kGlobal_Search = 1, kApp_Search = 2, kSearchTypeMask = 3 };
    // Verb 0: answers whether the procedure took the event (and with it its ownership). Verb 1:
    // the registration is being removed (no event).
    using Proc = bool (*)(int32_t verb, const char* name, void* user, NqEvent* event);

    // Type 1 (global) or 2 (the current application's list); false for a nil or empty name, a
    // nil procedure, another type, a name already in the list, or type 2 without an application.
    static bool Register(const char* name, Proc proc, void* user, int32_t type);
    static bool Unregister(const char* name, int32_t type);
    // With bit 2 the application's list first, then with bit 1 the global one; false when no
    // procedure took the event (the caller keeps it).
    static bool Dispatch(const char* name, NqEvent* event, int32_t bits);
    static void DispatchOrDelete(const char* name, NqEvent* event, int32_t bits);
    static bool IsRegistered(const char* name, int32_t bits);
    // Tells every procedure of a list (in list order) that it goes, then empties the list.
    static void ClearList(NqMID** list);
    // Inserts a record at its sorted place; false when the name is there.
    static bool insert(NqMID** list, const char* name, Proc proc, void* user);
};

// The global list's end at shutdown.
void NqEventHandler_Stop();
