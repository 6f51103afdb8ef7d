// The suite's event: a small record addressed to an event sink by its 32-bit id, with a 16-bit
// type, two payload words and an optional named parameter list that the event owns. Events are
// posted to the queue of the target's app context (nq_event_queue.h) and owned by it from then
// on; Send delivers one at once on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/memory/nq_mid.h"

class NqEventSink;
class NqRODom;
struct NqRODomNode;
class NqRefCnt;
class NqString;

// Built-in event types (there is no type 8); 28 to 255 are private to framework modules; from
// 256 up, types registered by name.
enum NqEventType : uint16_t {
    kApp_NqEvent = 0,
    kAppStatus_NqEvent = 1,
    kCamera_NqEvent = 2,
    kClick_NqEvent = 3,
    kCmd_NqEvent = 4,
    kConfigChange_NqEvent = 5,
    kCustom_NqEvent = 6,
    kDataSource_NqEvent = 7,
    kHook_NqEvent = 9,
    kImage_NqEvent = 10,
    kKey_NqEvent = 11,
    kKeyUp_NqEvent = 12,
    kNetwork_NqEvent = 13,
    kNotify_NqEvent = 14,
    kPlugin_NqEvent = 15,
    kRPC_NqEvent = 16,
    kScript_NqEvent = 17,
    kService_NqEvent = 18,
    kSocket_NqEvent = 19,
    kSysNotify_NqEvent = 20,
    kTextEdit_NqEvent = 21,
    kTimer_NqEvent = 22,
    kTransfer_NqEvent = 23,
    kUnicode_NqEvent = 24,
    kWidget_NqEvent = 25,
    kViewNotify_NqEvent = 26,
    kFile_NqEvent = 27,
    kBuiltinTypeCount_NqEvent = 28,
    kSystemProcess_NqEventPriv = 31,
    kFirstCustom_NqEvent = 256,
};

// The longest type name the type table takes.
constexpr int32_t kNqEventTypeNameMax = 31;

using NqEventPostResultProc = void (*)(class NqEvent* event, int32_t result);
using NqEventRPCProc = void (*)(NqEventSink* sink, class NqEvent* event);

// The fixed receivers: sink ids written by the modules that own them.
enum NqEventReceiver : int32_t {
    kFrontApp_Receiver = 0,
    kWdpSms_Receiver = 1,
    kInternet_Receiver = 2,
    kNetworkEvent_Receiver = 3,
    kSysListener_Receiver = 4,
    kReceiverCount = 5,
};

// Results of a dispatch and of a post.
enum : int32_t { kNqEventHandled = 0, kNqEventNotHandled = 1, kNqEventNoSink = 2 };

class NqEvent : public NqHeapObject {
  public:
    // Parameter kinds as the iterator reports them.
    enum ParamKind : int32_t {
        kBoolParam = 0,
        kEventParam = 1,
        kIntParam = 2,
        kMetaDataParam = 3,
        kMidParam = 4,
        kPtrParam = 5,
        kRefCntParam = 6,
        kScalarParam = 7,
        kStringParam = 8,
    };

    NqEvent(uint16_t type, uint32_t target);
    NqEvent(const NqEvent& other);
    ~NqEvent();
    NqEvent& operator=(const NqEvent&) = delete;
    bool Equals(const NqEvent& other) const;

    uint16_t getType() const { return fType; }
    uint32_t getSinkID() const { return fSinkID; }
    void setSinkID(uint32_t id) { fSinkID = id; }
    uint32_t getFast32() const { return fFast32; }
    void setFast32(uint32_t v) { fFast32 = v; }
    uint16_t getFast16() const { return fFast16; }
    void setFast16(uint16_t v) { fFast16 = v; }
    const NqMetaData* getParams() const { return fParams; }

    // Parameters. Adding a name that exists with the same metadata type replaces the entry.
    void addBool(const char* name, bool value);
    bool findBool(const char* name, bool* value) const;
    bool hasBool(const char* name, bool value) const;
    void addEvent(const char* name, NqEvent* event); // takes the event
    NqEvent* findEvent(const char* name) const;
    NqEvent* detachEvent(const char* name);
    void addInt(const char* name, int32_t value);
    bool findInt(const char* name, int32_t* value) const;
    bool hasInt(const char* name, int32_t value) const;
    void addMetaData(const char* name, NqMetaData* list); // takes the list
    NqMetaData* findMetaData(const char* name) const;
    NqMetaData* detachMetaData(const char* name);
    void addMid(const char* name, NqMID* mid); // adds a reference
    NqMID* findMid(const char* name) const;
    NqMID* detachMid(const char* name);        // hands the event's reference over
    void addPtr(const char* name, void* ptr);
    void addPtrWithProc(const char* name, void* ptr, NqMetaPtrProc proc, bool reference);
    bool findPtr(const char* name, void** ptr, NqMetaPtrProc* proc = nullptr) const;
    bool hasPtr(const char* name) const;
    void* detachPtr(const char* name);
    void addRefCnt(const char* name, NqRefCnt* object); // adds a reference
    NqRefCnt* findRefCnt(const char* name) const;
    NqRefCnt* detachRefCnt(const char* name);           // hands the event's reference over
    void addScalar(const char* name, int32_t value);
    void addScalarArray(const char* name, int32_t count, const int32_t* values);
    // The first value; count (when asked) receives how many the entry holds.
    bool findScalar(const char* name, int32_t* value, int32_t* count = nullptr,
                    const int32_t** values = nullptr) const;
    void addString(const char* name, const char* text);
    void addStringFromNqString(const char* name, const NqString& text);
    const char* findString(const char* name) const;
    const char* findStringLen(const char* name, int32_t* length) const;
    bool findStringAsNqString(const char* name, NqString* text) const;
    bool hasString(const char* name, const char* text) const;
    bool removeParam(const char* name, ParamKind kind);

    // The same under names fixed at build time (measured once).
    void addEvent(const NqParamName& name, NqEvent* event);
    NqEvent* detachEvent(const NqParamName& name);
    void addInt(const NqParamName& name, int32_t value);
    bool findInt(const NqParamName& name, int32_t* value) const;
    void addPtr(const NqParamName& name, void* ptr);
    bool findPtr(const NqParamName& name, void** ptr, NqMetaPtrProc* proc = nullptr) const;
    bool hasBool(const NqParamName& name, bool value) const;

    // Walks the parameter list: Next answers the next entry's name and its kind, nil at the end.
    class ParamIterator {
      public:
        explicit ParamIterator(const NqEvent& event);
        const char* Next(ParamKind* kind);

      private:
        const NqMetaData* fList;
        int32_t fCount;
        int32_t fPosition;
    };

    // Posting: the event must be on the heap; the target context's queue owns it from then on.
    static void Post(NqEvent* event);
    static void PostTo(NqEvent* event, uint32_t target);
    // Delivery on the calling thread, in the target's own context; the caller keeps the event.
    static int32_t Send(NqEvent* event);
    static int32_t SendTo(NqEvent* event, uint32_t target);
    // Posting after a delay in milliseconds: the timer id, 0 when the event went at once.
    static uint32_t PostDelayed(NqEvent* event, int32_t delay);
    static uint32_t PostDelayedTo(NqEvent* event, int32_t delay, uint32_t target);
    static uint32_t PostTimer(int32_t delay, uint32_t target);
    static bool CancelDelayed(uint32_t id);
    static uint32_t GetRemainingDelay(uint32_t id);
    static void SetPostResultProc(NqEvent* event, NqEventPostResultProc proc);
    static void ReportPostResult(NqEvent* event, int32_t result);
    static bool RunRPC(NqEvent* event);

    static void SetReceiver(int32_t index, uint32_t sinkID);
    static uint32_t GetReceiver(int32_t index);

    // An event from a read-only DOM element: "type" names the type, "fast16" and "fast32" the
    // payloads, and each child with a "name" adds a parameter of the child's tag (bool, event,
    // int, scalar, string; other tags skipped). Nil for an unknown or over-long type name, a
    // scalar child of more than kFromXMLMaxScalars numbers, or an exception while reading.
    static NqEvent* FromXML(const NqRODom* dom, const NqRODomNode* element);
    static constexpr int32_t kFromXMLMaxScalars = 16;

    static bool LookupType(const char* name, uint16_t* id);
    static bool RegisterCustomType(const char* name, uint16_t* id);
    static bool UnregisterCustomType(const char* name);
    static bool GetTypeName(uint16_t id, NqString* name);

    // The procedures of the pointer kinds (a copy with copy set, a release with it clear).
    static void* EventParamProc(void* ptr, int32_t copy, int32_t type);
    static void* MetaDataParamProc(void* ptr, int32_t copy, int32_t type);
    static void* MidParamProc(void* ptr, int32_t copy, int32_t type);
    static void* RefCntParamProc(void* ptr, int32_t copy, int32_t type);

  protected:
    // The parameter list is made in storage of the event's own (of a subclass that always has
    // parameters); the event's end ends it there.
    void useParamStore(void* store, size_t size);

  private:
    NqMetaData* params();
    void* findKindPtr(const char* name, NqMetaPtrProc proc) const;
    void* detachKindPtr(const char* name, NqMetaPtrProc proc);
    void* detachKindPtr(const NqParamName& name, NqMetaPtrProc proc);

    uint32_t fSinkID;
    uint32_t fFast32;
    NqMetaData* fParams;
    NqEvent* fNext; // the queue's link while queued
    uint16_t fType;
    uint16_t fFast16;
    bool fParamsInPlace; // fParams lies in the event's own storage

    friend class NqEventQueue;
};

// The names of the parameters the framework itself uses.
inline constexpr char kNqEventBusyParam[] = "busy, don't delete me";
inline constexpr char kNqEventPostResultParam[] = "nq-event-postresultproc";
inline constexpr char kNqEventRPCProcParam[] = "nq-rpc-event-proc";
inline constexpr NqParamName kNqEventBusyName{kNqEventBusyParam};
inline constexpr NqParamName kNqEventPostResultName{kNqEventPostResultParam};
inline constexpr NqParamName kNqEventRPCProcName{kNqEventRPCProcParam};

// The event module's life (core initialisation level).
void NqEvent_Start();
void NqEvent_Stop();
bool NqEvent_Started();
void NqEvent_FlushSystemQueue();
