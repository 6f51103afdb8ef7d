// Event sinks: anything that receives events. A sink is addressed by its 32-bit id (the app
// context in bits 31-27, a counter below), bound for life to the context in which it was made
// and findable there while it lives. Its tag list holds an optional delegate, its listeners,
// named properties and objects it keeps alive.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_neighbours.h"

constexpr uint32_t kNqInvalidEventSinkID = 0;
constexpr uint32_t MAX_SINKID = 0xFFFFFFDF;

// An event delegate: offered every event before the sink's own HandleEvent.
class NqEventDelegate : public NqRefCnt {
  public:
    virtual bool HandleDelegateEvent(class NqEventSink* sink, NqEvent* event) = 0;
};

class NqEventSink : public NqRefCnt {
  public:
    enum Tag : int32_t {
        kDelegate_TagList = 0,
        kListener_TagList = 1,
        kNotifyList_TagList = 2,
        kProperties_TagList = 3,
        kOwned_TagList = 4,
    };

    NqEventSink();
    ~NqEventSink() override;
    virtual bool HandleEvent(NqEvent* event);
    virtual void ListenerChanged(uint32_t listener, bool added);

    uint32_t getSinkID() const { return fSinkID; }

    static uint32_t NewSinkID(int32_t appCtx);
    static int32_t IDToAppCtx(uint32_t id) { return int32_t(id >> 27); }
    static int32_t AppCtxOf(const NqEventSink* sink) { return IDToAppCtx(sink->fSinkID); }
    static NqEventSink* Lookup(uint32_t id);
    static NqEventSink* LookupAnyContext(uint32_t id);
    static int32_t Dispatch(NqEventSink* sink, NqEvent* event);

    static void SetDelegate(NqEventSink* sink, NqEventDelegate* delegate);
    static NqEventDelegate* GetDelegate(NqEventSink* sink);

    static void AddListenerID(NqEventSink* sink, uint32_t id);
    static void AddListener(NqEventSink* sink, NqEventSink* other);
    static bool RemoveListenerID(NqEventSink* sink, uint32_t id);
    static bool RemoveListener(NqEventSink* sink, NqEventSink* other);
    static int32_t ListenerCount(NqEventSink* sink);
    static void PostToListeners(NqEventSink* sink, const NqEvent* event);
    static void SendToListeners(NqEventSink* sink, NqEvent* event);

    void SetProperty(const char* name, int32_t value);
    bool GetProperty(const char* name, int32_t* value);
    bool HasProperty(const char* name, int32_t value);
    bool RemoveProperty(const char* name);

    bool AddOwned(NqRefCnt* object);
    bool RemoveOwned(NqRefCnt* object, bool release);
    bool IsOwned(NqRefCnt* object);

  protected:
    // The tag list: tags 0-4 are the sink's own, higher tags belong to subclasses.
    NqMTagList& tagList() { return fTagList; }
    const NqMTagList& tagList() const { return fTagList; }

  private:
    // The listener ids: the single slot's, else the list's (last first when asked).
    int32_t copyListeners(uint32_t* ids, int32_t room);

    NqEventSink* fNext; // the context's sink list
    uint32_t fSinkID;
    NqMTagList fTagList;

    friend class NqEventQ;
};
