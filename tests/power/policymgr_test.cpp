// The power policy manager over model devices: idle and state-entry policies, composites,
// binding to devices that come and go, re-entry from level hooks, listing and bad types.
#include <gtest/gtest.h>

#include "model_devices.h"
#include "ruda/arm/sched/thread.h"
#include "ruda/omap/board/platform.h"
#include "ruda/omap/debug/dbgcon.h"
#include "ruda/omap/rtc/rtc.h"
#include "ruda/port/neighbours/neighbour_standins.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/policymgr.h"
#include "sim/testing/harness.h"
#include "tests/power/power_kernel.h"

using namespace sim::testing;
using namespace model;

namespace {

constexpr u64 kSecond = 6500000;

RunResult run(int (*body)()) { return power_test::run_with_device_manager(body); }
#define EXPECT_RUN_OK(r) EXPECT_EQ((r).exit_code, 0) << (r).output << (r).errors

u64 now() {
    return ticks_now();
}

TEST(Policy, IdlePolicyFiresAfterInactivityAndReArmsOnActivity) {
    RunResult r = run([] {
        Device* kp = add(0, "kp", 20, 20);
        add(1, "bl", 52, 40);
        PolicyAction dim{52, 30, 0};
        PowerPolicy* p = pmCreatePolicy(20, 100, 5, 1, &dim);
        KCHECK(p && p->type == kPolicyIdle && !p->executed && !p->enabled);
        KCHECK(pmEvaluatePolicies() == 0); // not enabled
        pmEnablePolicy(p, 1);
        u64 start = now();
        KCHECK(pmEvaluatePolicies() == start + 5 * kSecond);
        power_test::advance(3 * kSecond);
        deviceActivity(kp, 100); // moves the deadline
        KCHECK(pmEvaluatePolicies() == now() + 5 * kSecond);
        power_test::advance(5 * kSecond - 1);
        KCHECK(pmEvaluatePolicies() == now() + 1 && logged(""));
        power_test::advance(1);
        KCHECK(pmEvaluatePolicies() == 0);
        KCHECK(logged("L:bl=30 ") && models[1].device->target_level == 30 && p->executed);
        KCHECK(kp->idle_fired == 1);
        KCHECK(pmEvaluatePolicies() == 0 && logged("L:bl=30 ")); // fired once
        deviceActivity(kp, 100);                                 // after firing: re-armed
        KCHECK(!p->executed && pmEvaluatePolicies() == now() + 5 * kSecond);
        power_test::advance(5 * kSecond);
        pmEvaluatePolicies();
        KCHECK(logged("L:bl=30 ")); // the backlight is already at 30: no hook call
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Policy, StateEntryFiresOncePerReportedEntry) {
    RunResult r = run([] {
        Device* usb = add(0, "usb", 150, 50);
        add(1, "cam", 121, 110);
        PolicyAction off{121, 0, 0};
        PowerPolicy* p = pmCreatePolicy(150, 0, 0, 1, &off);
        KCHECK(p->type == kPolicyStateEntry);
        pmEnablePolicy(p, 1);
        usb->new_level = 0;
        pmEvaluatePolicies();
        KCHECK(logged("")); // at 100, not 0
        deviceLevelChanged(usb, 0);
        pmEvaluatePolicies();
        pmEvaluatePolicies();
        KCHECK(logged("L:cam=0 "));
        deviceLevelChanged(models[1].device, 100);
        deviceLevelChanged(usb, 100);
        deviceLevelChanged(usb, 0);
        pmEvaluatePolicies();
        KCHECK(logged("L:cam=0 L:cam=0 "));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Policy, CompositeFiresInTheEvaluationOfItsLastSub) {
    RunResult r = run([] {
        add(0, "a", 30, 50);
        add(1, "b", 31, 50);
        add(2, "sys", 40, 50);
        PowerPolicy* subs[2] = {pmCreatePolicy(30, 100, 5, 0, nullptr),
                                pmCreatePolicy(31, 100, 8, 0, nullptr)};
        PowerPolicy* both = pmCreateCompositePolicy(2, subs);
        PolicyAction act{40, 10, 0};
        pmSetPolicyActions(both, 1, &act);
        for (auto* p : {subs[0], subs[1], both})
            pmEnablePolicy(p, 1);
        power_test::advance(5 * kSecond);
        KCHECK(pmEvaluatePolicies() == now() + 3 * kSecond && logged(""));
        power_test::advance(3 * kSecond);
        KCHECK(pmEvaluatePolicies() == 0 && logged("L:sys=10 ") && both->executed);
        // A level report of one sub's device re-arms the composite.
        deviceLevelChanged(models[0].device, 80);
        KCHECK(!both->executed && !subs[0]->executed && subs[1]->executed);
        pmDeletePolicy(both); // takes its subs with it
        KCHECK(!pmFindPolicy(both) && !pmFindPolicy(subs[0]) && !pmFindPolicy(subs[1]));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Policy, DevicesThatComeAndGo) {
    RunResult r = run([] {
        PolicyAction act[2] = {{61, 20, 0}, {62, 0, 0}};
        PowerPolicy* p = pmCreatePolicy(60, 100, 1, 2, act);
        pmEnablePolicy(p, 1);
        KCHECK(p->executed && !p->device); // device not registered
        power_test::advance(10 * kSecond);
        KCHECK(pmEvaluatePolicies() == 0);
        Device* watched = add(0, "audio", 60, 100);
        add(1, "t1", 61, 50);
        KCHECK(!p->executed && p->device == ptr_word(watched));
        PolicyAction* bound = word_ptr<PolicyAction>(p->actions);
        KCHECK(bound[0].device == ptr_word(models[1].device) && bound[1].device == 0);
        deviceUnregister(models[1].device);
        KCHECK(bound[0].device == 0);
        power_test::advance(10 * kSecond);
        pmEvaluatePolicies();
        KCHECK(logged("") && p->executed); // no action refers to the removed device
        deviceUnregister(watched);
        KCHECK(!p->device && p->executed);
        pmEnablePolicy(p, 0);
        KCHECK(!p->enabled && !p->executed);
        return 0;
    });
    EXPECT_RUN_OK(r);
}

// A level hook run by a firing policy deletes that policy, creates another and registers a
// device: the list lock is not held across the hook, and nothing freed is used afterwards.
TEST(Policy, LevelHooksMayChangeThePoliciesTheyAreCalledFor) {
    RunResult r = run([] {
        add(0, "kp", 20, 20);
        add(1, "bl", 52, 40);
        static PowerPolicy* p;
        static PowerPolicy* created;
        PolicyAction dim{52, 0, 0};
        p = pmCreatePolicy(20, 100, 1, 1, &dim);
        PowerPolicy* other = pmCreatePolicy(20, 100, 2, 1, &dim);
        pmEnablePolicy(p, 1);
        pmEnablePolicy(other, 1);
        models[1].on_level = [](int, s32) {
            pmDeletePolicy(p);
            created = pmCreatePolicy(52, 0, 0, 0, nullptr);
            add(2, "new", 99, 50);
        };
        power_test::advance(3 * kSecond);
        pmEvaluatePolicies();
        // The new policy may take the deleted one's memory.
        KCHECK((p == created || !pmFindPolicy(p)) && pmFindPolicy(created) == created);
        KCHECK(pmFindPolicy(other) == other);
        KCHECK(deviceLookup(99) == models[2].device);
        KCHECK(other->executed); // the second policy fired in the restarted pass
        return 0;
    });
    EXPECT_RUN_OK(r);
}

TEST(Policy, InvalidTypeIsFatal) {
    RunResult r = run([] {
        add(0, "a", 30, 50);
        PowerPolicy* p = pmCreatePolicy(30, 100, 0, 0, nullptr);
        p->type = 7;
        pmEnablePolicy(p, 1);
        pmEvaluatePolicies();
        return 0;
    });
    EXPECT_EQ(r.exit_code, sim::kExitReset);
    EXPECT_NE(r.output.find("Invalid policy type <7>"), std::string::npos) << r.output;
}

TEST(Policy, ResetAndListing) {
    RunResult r = run([] {
        Device* a = add(0, "a", 30, 50);
        PolicyAction act{30, 40, 0};
        PowerPolicy* entry = pmCreatePolicy(30, 50, 0, 1, &act);
        PowerPolicy* idle = pmCreatePolicy(30, 100, 9, 0, nullptr);
        PowerPolicy* subs[1] = {idle};
        PowerPolicy* comp = pmCreateCompositePolicy(1, subs);
        pmEnablePolicy(idle, 1);
        pmResetPolicy(entry);
        power_test::advance(20 * kSecond);
        pmResetPolicy(comp); // resets the idle sub: activity on its device
        KCHECK(a->last_activity == now());
        dbgcon_std_init();
        walkPolicies();
        return 0;
    });
    EXPECT_RUN_OK(r);
    EXPECT_NE(r.output.find("pmResetPolicy: cannot reset state entry policies"), std::string::npos);
    std::string listing = r.output.substr(r.output.find("walkPolicies"));
    std::string clean;
    for (char c : listing)
        if (c != '\r') clean += c;
    const std::string head =
        "walkPolicies\n"
        "\tPolicyType <0> Dev<30> S<50> I<0> N<1>\n\t\tActions: [D<30> S<40>] \n"
        "\t\tStatus: Enabled<0> Executed<0>\n"
        "\tPolicyType <1> Dev<30> S<100> I<9> N<0>\n\t\tActions: \n"
        "\t\tStatus: Enabled<1> Executed<0>\n"
        "\tPolicyType <2> Dev<1> S<";
    ASSERT_EQ(clean.substr(0, head.size()), head);
    // The composite's third value is its sub-policy array word.
    std::string rest = clean.substr(head.size());
    rest = rest.substr(rest.find('>'));
    EXPECT_EQ(rest, "> I<0> N<0>\n\t\tSub: [D<30> S<100> I<9>] \n\t\tActions: \n"
                    "\t\tStatus: Enabled<0> Executed<0>\n");
    EXPECT_NE(clean.find("\t\tSub: [D<30> S<100> I<9>] \n"), std::string::npos);
}

} // namespace

namespace {

// The policy thread at priority 18: first evaluation after 120 s, then at the nearest idle
// deadline, and at once when a device's activity re-arms a fired policy.
TEST(PolicyThread, FiresOnTimeAndWakesOnActivity) {
    RunResult r = run([] {
        Device* kp = add(0, "kp", 20, 20);
        add(1, "bl", 52, 40);
        PolicyAction dim{52, 30, 0};
        PowerPolicy* p = pmCreatePolicy(20, 100, 5, 1, &dim);
        pmEnablePolicy(p, 1);
        policy_thread_start();
        thr_yield();
        power_test::advance(120 * kSecond - 1);
        thr_yield();
        KCHECK(logged("")); // still in its first sleep
        power_test::advance(1);
        thr_yield();
        KCHECK(logged("L:bl=30 ")); // inactive for long: fires on the first evaluation
        deviceLevelChanged(models[1].device, 100);
        deviceActivity(kp, 100); // re-arms; the thread wakes and waits for the new deadline
        thr_yield();
        power_test::advance(5 * kSecond - 1);
        thr_yield();
        KCHECK(logged("L:bl=30 "));
        power_test::advance(1);
        thr_yield();
        KCHECK(logged("L:bl=30 L:bl=30 "));
        return 0;
    });
    EXPECT_RUN_OK(r);
}

} // namespace
