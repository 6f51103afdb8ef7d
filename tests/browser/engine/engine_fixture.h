// The browser engine on the framework core: the suite's heap and handles, the engine started
// with its neighbours' stand-ins reset, and helpers for handles and the stand-ins' log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/context/nav_context.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/browser/neighbours/nav_services.h"
#include "browser/engine/browser/show/show.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"
#include "tests/browser/suite_fixture.h"

// A handle holding a text and its NUL.
inline NqMID* text_mid(const char* text) {
    return GlueMemNewFromBytes(text, int32_t(std::string(text).size()) + 1);
}

inline std::string mid_text(NqMID* mid) {
    if (!mid) return "<null>";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, p + NqMidGetSize(mid));
    NqMidUnlock(mid);
    if (!s.empty() && s.back() == 0) s.pop_back();
    return s;
}

// The output of a shell command.
inline std::string run_command(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// The engine's neighbours reset, the engine not started.
class EngineSuite : public Suite {
  protected:
    void SetUp() override {
        Suite::SetUp();
        reset_standins();
    }
    void TearDown() override {
        reset_standins();
        Suite::TearDown();
    }
    static void reset_standins() {
        glue_standin_reset();
        engine_core_standin_reset();
    }
    std::string log() const { return engine_standin_log(); }
    void clear_log() { engine_standin_reset_log(); }
};

// The engine started for each test and stopped after it.
class RunningEngine : public EngineSuite {
  protected:
    void SetUp() override {
        EngineSuite::SetUp();
        BrowserInit(0, 0, "");
        SplashSkip(); // the display resumes at once unless a test starts the splash itself
        drain(); // the navigation idle event of the current context's creation
        clear_log();
    }
    void TearDown() override {
        BrowserShutdown();
        EXPECT_EQ(browser_globals_ptr, nullptr);
        EngineSuite::TearDown();
    }
    BrowserGlobals* g() { return browser_globals_ptr; }
    EventQueue* main_queue() { return word_ptr<EventQueue>(g()->mainQueue); }
    EventQueue* key_queue() { return word_ptr<EventQueue>(g()->keyQueue); }
    NqMID* current() { return NavContextCurrent(); }
    // Runs steps until the engine is idle (at most limit steps): the steps run.
    int32_t drain(int32_t limit = 1000) {
        int32_t steps = 0;
        while (steps < limit && !BrowserIdle())
            steps++;
        return steps;
    }
};
