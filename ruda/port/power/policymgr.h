// The power policy manager: policies watch a device's level and activity and, when they fire,
// ask devices for new levels.
#pragma once

#include "ruda/port/types.h"

struct Device;

enum PolicyType : u32 { kPolicyStateEntry = 0, kPolicyIdle = 1, kPolicyComposite = 2 };

struct PolicyAction {
    u32 device_id;
    s32 level;
    u32 device; // Device or 0
};

struct PowerPolicy {
    u32 next, prev; // PowerPolicy, on the policy list
    u32 type;
    u32 device_id;   // composite: number of sub-policies
    s32 state_level; // composite: the array of sub-policy pointers (words)
    u32 idle_seconds;
    s32 action_count;
    u32 actions; // PolicyAction array
    u8 enabled;
    u8 executed;
    u32 device; // Device or 0
};

PowerPolicy* pmCreatePolicy(u32 device_id, s32 state_level, u32 idle_seconds, s32 action_count,
                            const PolicyAction* actions);
PowerPolicy* pmCreateCompositePolicy(u32 sub_count, PowerPolicy* const* subs);
void pmSetPolicyActions(PowerPolicy* policy, s32 count, const PolicyAction* actions);
void pmEnablePolicy(PowerPolicy* policy, u32 on);
void pmDeletePolicy(PowerPolicy* policy);
PowerPolicy* pmFindPolicy(PowerPolicy* policy);
void pmResetPolicy(PowerPolicy* policy);
void walkPolicies();
void pmBindDevice(Device* device);
void pmUnbindDevice(Device* device);
void pmLevelNotify(Device* device);
void pmWakeThread();
// One evaluation at `now`: returns the nearest idle deadline in ticks, 0 when none.
u64 pmEvaluatePolicies();
void policy_thread_start();

constexpr u64 kPolicyTicksPerSecond = 6500000;
