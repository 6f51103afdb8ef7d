// The options menu of a file in the file manager. The menu's mark-up (resource 25027) is
// inflated once and kept; every call hands out a copy whose event entries are enabled or
// disabled by the filters each entry names (see NqFileOptionsFilterRegistry), tested against
// the file and the context the menu is shown in. The kept set goes back to the heap through a
// memory reclaimer, never while a menu is being built from it.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_thread.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

class NqStringPairRef;

// The event type of the menu's entries: the option in the 16-bit payload.
constexpr char kNqFileOptionEventType[] = "file-option";

class NqFileOptionsPlugin : public NqEventSink {
  public:
    enum : uint32_t { kMenuResource = 25027, kContexts = 255, kPriority = 100 };

    // Marks the entries of a copy: an entry whose filters all pass is visible and enabled.
    class FilterVisitor : public NqSoftKeys::Visitor {
      public:
        ~FilterVisitor() override;
        bool visitEvent(NqEvent* event, const char* name, Entry& entry) override;
        void setItem(NqStringPairRef* item);

        NqStringPairRef* fItem = nullptr;
        uint32_t fContext = 0;
    };

    // The plug-in the init object made, or nil.
    static NqFileOptionsPlugin* Get();
    static void Start();
    static void Stop();

    // A new set (one reference for the caller) for the file (first: its path, second: its MIME
    // type, empty to ask the file data cache) in the context bits; nil when the menu cannot be
    // inflated.
    NqSoftKeys* getSoftKeys(NqStringPairRef* item, uint32_t context);
    uint32_t supportedContexts() const { return kContexts; }
    int32_t priority() const { return kPriority; }
    bool acceptsName(const char* name) const { return name && *name; }
    // The plug-in receives no events.
    bool HandleEvent(NqEvent* event) override;

    static int32_t Reclaim(int32_t bytes, int32_t severity, void* user);
    // Times the menu was inflated (for diagnostics).
    int32_t inflations() const { return fInflations; }
    bool holdsSet() const { return fCached != nullptr; }

    NqFileOptionsPlugin(const NqFileOptionsPlugin&) = delete;
    NqFileOptionsPlugin& operator=(const NqFileOptionsPlugin&) = delete;

  private:
    NqFileOptionsPlugin();
    ~NqFileOptionsPlugin() override;
    NqSoftKeys* inflateMenu();

    FilterVisitor fVisitor;
    NqSoftKeys* fCached = nullptr;
    NqMutex fLock;
    uint8_t fBusy = 0;
    int32_t fInflations = 0;
};
