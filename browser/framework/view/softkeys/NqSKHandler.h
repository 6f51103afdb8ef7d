// The soft-key handler of an application container: it merges the soft keys of the top layer,
// reserves keys for a back entry and an overflow ("Options") entry, places the rest on the
// handset's soft keys by the device's intent table, and maps key presses to entries.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

class NqAppContainer;
class NqView;

class NqSKHandler : public NqHeapObject {
  public:
    static constexpr int32_t kMaxLableItemCount = 3;
    enum Press : int32_t { kQuery = 0, kPress = 1, kLongPress = 2 };

    explicit NqSKHandler(NqAppContainer* ac);
    virtual ~NqSKHandler();

    void reset();
    // Whether the key is the handler's; a query (press 0) may hand back the key's icon.
    bool handleKey(uint16_t key, NqView* focus, int32_t press, NqImage** icon);
    NqSKItem* findIntent(uint8_t intent);
    NqSKItem* findKey(uint16_t key);
    NqSKItem* firstMenuItem();
    bool openMenu();
    // The entry shown on a soft-key position (rebuilding first when stale), or nil.
    NqSKItem* labelItem(int32_t position);
    NqSoftKeys* mergedSet() const { return fSK; }
    const int32_t* indexList() const { return fIndexes; }

    static bool BackProc(void* layerID, uint16_t longPress);
    static bool MenuProc(void* handler, uint16_t);
    static NqImage* GetIntentIcon(uint8_t intent);

    // Puts up to two entries on soft-key positions 0 and 1 (and a third on 2 with three keys).
    static void arrange(NqSKItem** items, int32_t count, NqSKItem** positions, int32_t keyCount);
    // Moves what the keys cannot show into the receiver (or deletes it); the kept count.
    static int32_t prune(NqSoftKeys* set, NqSoftKeys* receiver, int32_t* enabled,
                         int32_t* separators);

    // The handset settings as read (the soft-key count, -1 before they are read).
    static int32_t LabelCount();
    static uint32_t ConfigFlags();
    // Reads the handset settings again (after the handset description changed).
    static void ReloadConfig();
    // What a host tool sees of every rebuild: each position with its label (nil when empty).
    using LabelObserver = void (*)(int32_t position, const char* label);
    static void SetLabelObserver(LabelObserver observer);

  private:
    void rebuild();
    void showLabels(NqSKItem** positions, int32_t count);
    bool activate(NqSKItem* item, bool longPress);

    NqAppContainer* fAC;
    NqSoftKeys* fSK = nullptr;
    NqSoftKeys fOwn;
    NqSKItem* fMenuItem = nullptr;
    NqSKItem* fBackItem = nullptr;
    NqSKItem* fLabelItem[kMaxLableItemCount] = {};
    int32_t fIndexes[kMaxLableItemCount + 1] = {-1, -1, -1, -1};
    bool fStale = true;
};

// The private soft-key event: verb 0 asks a layer for the intent of its back entry.
class NqSKEvent : public NqEvent {
  public:
    enum Verb : uint16_t { kGetBackIntent_Verb = 0 };
    explicit NqSKEvent(uint32_t target);
    uint16_t getVerb() const { return getFast16(); }
    void setBackIntent(uint8_t intent) { setFast32(intent); }
    uint8_t getBackIntent() const { return uint8_t(getFast32()); }
    static NqSKEvent* Cast(NqEvent* event);
};
