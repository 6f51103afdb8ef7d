// The configuration service started as the life cycle starts it (on the event fixture), a sink
// that keeps the changes of every configuration change event it receives, and a heap filler for
// the cases where memory runs out.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/prov/config/store/nq_config_change_event.h"
#include "tests/browser/event_fixture.h"

// One change as "added tmp:ui.looped".
inline std::string change_text(int32_t type, const char* key) {
    static const char* const kKinds[] = {"deleted", "added", "changed"};
    return std::string(type >= 0 && type <= 2 ? kKinds[type] : "?") + " " + key;
}

// Each event received: its changes in order.
class ChangeSink : public NqEventSink {
  public:
    bool HandleEvent(NqEvent* e) override {
        if (!NqConfigChangeEvent::FromEvent(e)) return false;
        std::vector<std::string> changes;
        NqConfigChangeEvent::EnumChanges(
            e,
            [](const char* key, int32_t type, void* user, int32_t) {
                static_cast<std::vector<std::string>*>(user)->push_back(change_text(type, key));
                return true;
            },
            &changes);
        events.push_back(changes);
        return true;
    }
    std::vector<std::vector<std::string>> events;
};

class ConfigSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqConfigAdminStart();
        sink = new ChangeSink;
        new_asserts();
    }
    void TearDown() override {
        drain();
        sink->Release();
        NqConfigAdminStop();
        EventSuite::TearDown();
    }
    // The events the sink received since the last call.
    std::vector<std::vector<std::string>> events() {
        drain();
        auto e = sink->events;
        sink->events.clear();
        return e;
    }
    ChangeSink* sink = nullptr;
};

// Takes every block and handle the suite heap can give (smaller and smaller) until the end of
// the scope.
class HeapFiller {
  public:
    HeapFiller() {
        for (int32_t size = 1 << 16; size >= 8; size /= 2) {
            while (void* p = NqMallocEx(size, 3))
                fBlocks.push_back(p);
            while (NqMID* m = NqMidAlloc(size, 3))
                fHandles.push_back(m);
        }
    }
    ~HeapFiller() {
        for (NqMID* m : fHandles)
            NqMidUnref(m);
        for (void* p : fBlocks)
            NqFree(p);
    }

  private:
    std::vector<void*> fBlocks;
    std::vector<NqMID*> fHandles;
};
