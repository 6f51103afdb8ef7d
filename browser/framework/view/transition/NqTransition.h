// Transitions: one view replacing another by sliding. Each application container holds three
// slots (screen, popup menu, popup open and close); a request in a slot finishes or reverses
// the transition running there. A step every 33 ms on the event queue moves both views to
// positions interpolated in a straight line between their start and their end. An opaque popup
// slides in and out as its buffered picture: drawn once, then only moved.
#pragma once

#include <cstdint>

#include "browser/framework/event/nq_event_sink.h"

class NqView;
class NqRODom;
struct NqRODomNode;
class NqTransitionSet;

using NqTransitionProc = void (*)(void* argument);

class NqTransition : public NqEventSink {
  public:
    enum Kind : int32_t {
        kScreenPush = 0,
        kScreenPop = 1,
        kPopupForward = 2,
        kPopupBack = 3,
        kPopupOpen = 4,
        kPopupClose = 5,
        kSlideFromRight = 6,
        kSlideFromLeft = 7,
        kSwap = 8,
    };
    enum Duration : int32_t {
        kScreen,
        kPopup,
        kPopupOpenDuration,
        kPopupCloseDuration,
        kDurationCount
    };
    static constexpr int32_t kStepMs = 33;
    static constexpr uint16_t kStep_EventType = 22;

    ~NqTransition() override;
    bool HandleEvent(NqEvent* event) override;

    static void run(NqTransitionSet* holder, int32_t kind, NqView* oldView, NqView* newView,
                    NqTransitionProc done, void* doneArg, NqTransitionProc reverse,
                    void* reverseArg);
    static void PopLayerDone(void* layer);
    static void RemoveViewDone(void* view);

    // The handset's "transitions" element; durations in ms, 0 turns an animation off.
    static void ParseHandsetSettings(NqRODom* dom, const NqRODomNode* element);
    static int32_t GetDuration(int32_t which);
    static void SetDuration(int32_t which, int32_t ms);

    bool isRunning() const { return fRunning; }
    bool isReversed() const { return fReversed; }
    int32_t kind() const { return fKind; }
    void finish();

  private:
    friend class NqTransitionSet;
    NqTransition(int32_t kind, NqView* a, NqView* b, int32_t dx, int32_t dy);
    void start(int32_t duration);
    void step();
    void reverse();
    void place(int32_t t);
    void bufferMovingView();
    void unbufferMovingView();

    int32_t fDX, fDY;
    NqTransitionProc fDone = nullptr, fReverseProc = nullptr;
    void* fDoneArg = nullptr;
    void* fReverseArg = nullptr;
    bool fReversed = false, fRunning = false, fCalled = false;
    bool fBuffering = false; // view B is buffered for the slide
    int32_t fStart[4] = {};
    int32_t fDuration = 0;
    NqView* fA;
    NqView* fB;
    int32_t fKind;
    uint32_t fStartTime = 0;
    int32_t fOffset = 0;
    uint32_t fTimer = 0;
};

class NqTransitionSet : public NqHeapObject {
  public:
    enum Slot : int32_t { kScreenSlot, kPopupMenuSlot, kPopupSlot, kSlotCount };
    static void Create(NqTransitionSet** out);
    static void Destroy(NqTransitionSet* holder);
    void finishAll();
    NqTransition* slot(int32_t s) const { return fSlots[s]; }

  private:
    friend class NqTransition;
    void put(int32_t s, NqTransition* t);
    NqTransition* fSlots[kSlotCount] = {};
};
