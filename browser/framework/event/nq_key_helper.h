// Key actions: a helper that turns key-down, repeat and key-up events into first-press, short
// and long-press actions by a table of key ranges.
#pragma once

#include <cstdint>

class NqEvent;

// A range of keys and its actions (0 none); a table ends with an entry whose first key is 0.
struct NqKeyRange {
    uint16_t fFirstKey;
    uint16_t fLastKey;
    uint16_t fFirstAction;
    uint16_t fShortAction;
    uint16_t fLongAction;
};

// Called with kind 0 first press, 1 short, 2 long; only first-press actions may answer false.
using NqKeyActionProc = bool (*)(uint16_t key, uint16_t action, int32_t kind, uint32_t context);

struct NqKeyHandlerHelper {
    enum Kind : int32_t { kFirst = 0, kShort = 1, kLong = 2 };
    enum Request : int32_t { kFirstKey_keytype = 0, kRepeat = 1, kLongPress = 2, kRelease = 3 };

    const NqKeyRange* fRanges;
    NqKeyActionProc fProc;
    uint32_t fContext;
    uint16_t fTrackingKeyDown;
    uint16_t fTrackingKeyLong;

    static void Init(NqKeyHandlerHelper* helper, const NqKeyRange* ranges, NqKeyActionProc proc,
                     uint32_t context);
    static bool HandleEvent(NqKeyHandlerHelper* helper, NqEvent* event);
    static bool RunAction(NqKeyHandlerHelper* helper, uint16_t key, int32_t request);
};
