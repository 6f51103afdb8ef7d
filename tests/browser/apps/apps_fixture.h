// The suite's applications on the host: a fresh framework per test (events, the root view over
// a 176x208 frame buffer, the services and the launcher), the main loop's step run until idle,
// and an application that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_handler.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImageRegistry.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqRootView.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/nq_skin.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "tests/browser/apps/recording_app.h"

// What the recording applications saw, in order: "NAME EVENT-VALUE".
inline std::vector<std::string>& app_seen() {
    static std::vector<std::string> log;
    return log;
}

// Custom events (type 6) carry a value in fast32; these two make the application throw.
constexpr uint32_t kThrowAccepted = 0xACCE, kThrowFatal = 0xFA7A;

// What a recording application does after noting a custom event, when set.
inline void (*&custom_hook())(uint32_t value) {
    static void (*hook)(uint32_t) = nullptr;
    return hook;
}

class RecApp : public NqApplication {
  public:
    explicit RecApp(const char* name) : NqApplication(0), fName(name) { setOpaque(true); }
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() == kCustom_NqEvent) {
            app_seen().push_back(std::string(fName) + " " + std::to_string(e->getFast32()));
            if (custom_hook()) custom_hook()(e->getFast32());
            if (e->getFast32() == kThrowAccepted) NqThrow(kNqExceptionType, 41);
            if (e->getFast32() == kThrowFatal) NqThrow(kNqExceptionType, 42);
            return true;
        }
        return NqApplication::HandleEvent(e);
    }
    bool handleException(int32_t value) override { return value == 41; }
    const char* fName;
};

// The name the next recording application takes.
inline const char*& next_app_name() {
    static const char* name = "app";
    return name;
}
inline NqApplication* rec_factory() {
    return new RecApp(next_app_name());
}

class AppsSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool core_started;
        if (!core_started) {
            if (NqInitObject::IsIdle()) NqInitObject::InitToLevel(NqInitObject::kMemoryManager);
            core_started = true;
        }
        NqExceptions_Init();
        NqMemoryManager_Init();
        NqAppCtx_Start();
        NqSetCurrAppCtx(0);
        NqEvent_Start();
        NqSysEvents_Start();
        NqTimer_SetClock(clock);
        NqConfigAdminStart();
        NqRootView::Start();
        NqViewBuffer::Start();
        NqViewLayer::StartKeyConfig();
        NqScrollParameters::StartConfigListener();
        DevScreenSetFrameBuffer(pixels_, 176, 208, 176 * 2);
        NqRootView::SetScreen(176, 208, 176 * 2, nullptr, NqRootView::kRGB565_Pixels, 0);
        NqService_Start();
        // The skin's pictures decode through the image registry, as after the framework's start.
        if (start_images_) NqImageService_Start();
        NqAppLauncher::Create();
        app_seen().clear();
        recording_app_clear();
        asserts_ = DevAssertCount();
    }
    void TearDown() override {
        NqSetCurrAppCtx(0);
        NqAppLauncher::QuitAllForShutdown();
        EXPECT_TRUE(NqAppContainerList::IsEmpty());
        NqAppLauncher::DestroyInstance();
        while (NqEvent_DispatchOne()) {
        }
        NqImageService_Stop();
        NqService_Stop();
        NqEventHandler_Stop();
        NqViewBuffer::Stop();
        NqScrollParameters::StopConfigListener();
        NqViewLayer::StopKeyConfig();
        while (NqEvent_DispatchOne()) {
        }
        NqAppCtx_Stop();
        NqRootView::Stop();
        DevScreenSetFrameBuffer(nullptr, 0, 0, 0);
        NqTimer_SetClock(nullptr);
        NqSysEvents_Stop();
        NqEvent_FlushSystemQueue();
        NqEvent_Stop();
        NqUISkin::Shutdown();
        nq_canvas_Stop();
        NqConfigAdminStop();
        NqMemoryManager_Term();
        NqExceptions_Term();
        EXPECT_EQ(DevMemTotal, 0u) << "device memory not given back";
    }
    // Main-loop steps until one reports the suite idle.
    static void run() {
        for (int32_t i = 0; i < 100000; i++)
            if (NqEvent_Step()) return;
        ADD_FAILURE() << "the loop never became idle";
    }
    // A container made directly (as the launcher does), the launcher's context current again.
    static uint32_t create(const char* name) {
        next_app_name() = name;
        uint32_t id = NqAppContainer::Create(name, rec_factory);
        NqSetCurrAppCtx(0);
        return id;
    }
    static void post_custom(uint32_t acID, uint32_t value) {
        uint32_t app = NqAppContainerList::ACToAppID(acID);
        NqEvent* e = new NqEvent(kCustom_NqEvent, app);
        e->setFast32(value);
        NqEvent::PostTo(e, app);
    }
    uint32_t new_asserts() {
        uint32_t n = DevAssertCount() - asserts_;
        if (n) last_assert_ = DevAssertLast().expression;
        asserts_ = DevAssertCount();
        return n;
    }
    static uint32_t clock() { return 0; }

    uint16_t pixels_[176 * 208] = {};
    uint32_t asserts_ = 0;
    std::string last_assert_;
    // False for the suites that count the services' own detectors and content types.
    bool start_images_ = true;
};
