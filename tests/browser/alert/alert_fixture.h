// The alert list started on a fake clock (milliseconds for the timers, seconds for expiry
// times, both from one counter), with the service "alert" and a listener logging what they get.
#pragma once

#include <string>
#include <vector>

#include "browser/framework/alert/nq_alert.h"
#include "browser/framework/alert/nq_alert_impl.h"
#include "browser/framework/alert/nq_alert_list.h"
#include "browser/framework/alert/nq_alert_policy.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/storage/db/nq_db.h"
#include "browser/framework/text/nq_string.h"
#include "tests/browser/event_fixture.h"

inline uint32_t& fake_ms() {
    static uint32_t ms;
    return ms;
}
inline uint32_t fake_ms_clock() {
    return fake_ms();
}
constexpr uint32_t kEpoch = 1700000000; // the seconds clock at fake_ms() == 0
inline uint32_t fake_seconds() {
    return kEpoch + fake_ms() / 1000;
}

// "show ID", "hide ID", "added ID", "removed ID" in order.
inline std::vector<std::string>& alert_log() {
    static std::vector<std::string> log;
    return log;
}

inline bool log_request(int32_t verb, const char*, void*, NqEvent* e) {
    if (verb != NqEventHandler::kHandle_Verb || !e) return false;
    NqAlertImpl* a = NqAlertPolicy::RequestAlert(e);
    int32_t kind = NqAlertPolicy::RequestKind(e);
    alert_log().push_back(std::string(kind == kNqAlertRequestShow ? "show " : "hide ") +
                          std::to_string(a ? a->getLUID() : 0));
    delete e;
    return true;
}

inline void log_listener(int32_t code, NqAlertImpl* a, void*) {
    alert_log().push_back(std::string(code == kNqAlertAdded ? "added " : "removed ") +
                          std::to_string(a->getLUID()));
}

// A policy map without user elements: no alert is shown, timed or answered.
inline const uint8_t kEmptyPolicy[] = {0x03, 0x01, 0x6A, 0x00, 0x45, 0x01};

class AlertSuite : public EventSuite {
  protected:
    void SetUp() override {
        EventSuite::SetUp();
        NqImageService_Start(); // alert pictures decode through the registry
        fake_ms() = 0;
        NqTimer_SetClock(fake_ms_clock);
        NqAlertList::SetClock(fake_seconds);
        NqEventHandler::Register("alert", log_request, nullptr, NqEventHandler::kGlobal_Search);
        alert_log().clear();
        NqAlertPolicy::SetDocument(nullptr, 0);
        start();
    }
    void TearDown() override {
        stop();
        NqDB::CloseIdle(false);
        NqDB::Delete("alerts");
        NqEventHandler::Unregister("alert", NqEventHandler::kGlobal_Search);
        NqAlertPolicy::SetDocument(nullptr, 0);
        NqAlertList::SetClock(nullptr);
        drain();
        NqTimer_SetClock(nullptr);
        NqImageService_Stop();
        NqService_Stop();
        NqEventHandler_Stop(); // the image types' content handlers
        EventSuite::TearDown();
    }
    void start(bool listen = true) {
        if (listen) NqAlertList::AddListener(log_listener, nullptr);
        NqAlertList::Init();
    }
    void stop() {
        if (NqAlertList::IsStarted()) NqAlertList::Terminate();
    }
    // Stop and start the toolkit group (the listener registered again before the start).
    void restart() {
        stop();
        NqDB::CloseIdle(false);
        NqAlertList::AddListener(log_listener, nullptr);
        NqAlertList::Init();
    }
    void advance(uint32_t ms) {
        fake_ms() += ms;
        NqTimer_FireDue();
        drain();
    }
    uint32_t post(const char* type, int32_t level, const char* title = "t", int32_t expires = -1,
                  bool combo = false, const char* source = "src") {
        NqAlertImpl* a = NqAlertCreate(title, "text", type, level, source);
        if (!a) return 0;
        if (expires >= 0) NqAlertSetExpirySeconds(a, fake_seconds() + uint32_t(expires));
        uint32_t id = combo ? NqAlertPostCombo(a) : NqAlertPost(a);
        NqAlertRelease(a);
        return id;
    }
    // The stored alerts by priority: "ID TYPE LEVEL TITLE".
    std::vector<std::string> listed() {
        std::vector<std::string> out;
        NqAlertIterator walk(kNqAlertFieldPrio, kNqAlertIterAll);
        while (NqAlertImpl* a = walk.next()) {
            NqString type, title;
            a->getText(kNqAlertFieldType, &type);
            a->getText(kNqAlertFieldTitle, &title);
            out.push_back(std::to_string(a->getLUID()) + " " + type.text() + " " +
                          std::to_string(a->getPriority()) + " " + title.text());
            a->Release();
        }
        return out;
    }
    int32_t stored() { return NqAlertList::Database() ? NqAlertList::Database()->getRecordCount() : -1; }
    static std::string S(const char* what, uint32_t id) { return std::string(what) + " " + std::to_string(id); }
};
