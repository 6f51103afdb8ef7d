// A double of the engine core for the browser application's tests: a queue of 200 events, a
// step that takes one event and answers by a script, a count of steps, and a key report made
// by the step that takes a key event (when asked). The records the engine would own (URL
// handles and request blocks) are given back when their event is taken or dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/neighbours/engine_core.h"
#include "browser/engine/browser/neighbours/engine_glue.h"
#include "browser/engine/glue/tv_app.h"
#include "ruda/arm/cpu.h"

struct EngineDouble {
    static constexpr size_t kQueue = 200;
    std::deque<std::pair<uint16_t, uint32_t>> queue;
    std::vector<std::pair<uint16_t, uint32_t>> posted; // every event accepted, in order
    int32_t steps = 0;
    int32_t inits = 0;
    int32_t shutdowns = 0;
    size_t queuedAtShutdown = 0; // what the queue held when the engine was stopped
    int32_t busySteps = 0;       // the next steps that answer "work left"
    bool producing = false;      // every step queues one more event
    bool reportKeys = false;
    int32_t keyVerdict = 1;

    static EngineDouble*& current() {
        static EngineDouble* d;
        return d;
    }
    void install() {
        current() = this;
        static const TVEngineOps ops = {
            [](int32_t, int32_t, const char*) { current()->inits++; },
            [] {
                current()->shutdowns++;
                current()->queuedAtShutdown = current()->queue.size();
            },
            [] { return current()->step(); },
            [](uint16_t t, uint32_t c) -> int16_t { return current()->post(t, c); },
            [] { return int32_t(current()->queue.empty()); },
            [] { return int32_t(0); },
        };
        TVSetEngineOps(&ops);
    }
    ~EngineDouble() {
        while (!queue.empty()) {
            drop(queue.front());
            queue.pop_front();
        }
        TVSetEngineOps(nullptr);
        current() = nullptr;
    }
    int16_t post(uint16_t type, uint32_t code) {
        if (queue.size() >= kQueue) return -1;
        queue.emplace_back(type, code);
        posted.emplace_back(type, code);
        return 0;
    }
    int32_t step() {
        steps++;
        if (!queue.empty()) {
            auto e = queue.front();
            queue.pop_front();
            if (reportKeys && e.first == kEvKey) TVReportKeyHandled(e.second, keyVerdict);
            drop(e);
        }
        if (producing) post(kEvNothing, 0);
        if (busySteps > 0) {
            busySteps--;
            return 0;
        }
        return queue.empty() ? 1 : 0;
    }
    // What the engine would do with the records it owns: give them back.
    static void drop(std::pair<uint16_t, uint32_t> e) {
        NqMID* mid = word_ptr<NqMID>(e.second);
        switch (e.first) {
        case kEvOpenUrlTask8:
            GlueMemRelease(mid);
            break;
        case kEvRequestRecord:
        case kEvTaskRecord:
        case kEvOpenChild: {
            int32_t words = e.first == kEvTaskRecord ? 3 : 4;
            auto* w = static_cast<uint32_t*>(GlueMemLock(mid));
            uint32_t copy[4] = {};
            for (int32_t i = 0; i < words; i++)
                copy[i] = w[i];
            GlueMemUnlock(mid);
            for (int32_t i = 1; i < words; i++)
                GlueMemRelease(word_ptr<NqMID>(copy[i]));
            GlueMemRelease(mid);
            break;
        }
        default:
            break;
        }
    }
    bool wasPosted(uint16_t type, uint32_t code) const {
        for (auto& p : posted)
            if (p.first == type && p.second == code) return true;
        return false;
    }
    int32_t countPosted(uint16_t type) const {
        int32_t n = 0;
        for (auto& p : posted)
            n += p.first == type;
        return n;
    }
};
