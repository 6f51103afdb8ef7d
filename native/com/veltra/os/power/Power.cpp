// The power natives: com.veltra.os.powermgmt.PolicyManager over the kernel's policy manager,
// the PowerStatusData object that is the battery monitor's own status record and the
// monitor's reportPowerEvent that wakes its waiters, and the settings of
// com.veltra.svc.pwr.PowerService (indicator light flags, started by the alarm, RTC drift).
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/heap/heapspace.h"
#include "native/os_entry.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/policymgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timeconv.h"

u8 led_indication_flags[2];

namespace {

constexpr const char* kPolicyManager = "com/veltra/os/powermgmt/PolicyManager";

// The object over the status record; in the image's data, where the collector's scan sees it.
ObjHandle* power_event_object;

// Instance words of PolicyCondition (device id, level, idle seconds) and PolicyAction (device
// id, level).
const u32* words(u32 object) {
    return native_fields(native_object(object));
}

// The kernel's action entries for a Java array of actions (null for none or empty); false with
// OutOfMemoryError or NullPointerException raised.
bool build_actions(u32 array_word, PolicyAction** out, s32* count) {
    *out = nullptr;
    *count = 0;
    const ObjHandle* array = native_object(array_word);
    if (!array || !handle_array_length(array)) return true;
    u32 n = handle_array_length(array);
    const u32* elements = native_fields(array);
    for (u32 i = 0; i < n; i++)
        if (!elements[i]) {
            vm_throwNullPointerException(nullptr);
            return false;
        }
    auto* actions = static_cast<PolicyAction*>(emalloc_nogc(n * sizeof(PolicyAction)));
    if (!actions || is_error_ptr(actions)) {
        vm_throwOutOfMemoryError();
        return false;
    }
    for (u32 i = 0; i < n; i++) {
        const u32* action = words(elements[i]);
        actions[i] = {action[0], s32(action[1]), 0};
    }
    *out = actions;
    *count = s32(n);
    return true;
}

void free_actions(PolicyAction* actions) {
    if (actions) efree(actions);
}

PowerPolicy* policy_arg(u32 word) {
    return word ? pmFindPolicy(word_ptr<PowerPolicy>(word)) : nullptr;
}

u32 fail(PolicyAction* actions) {
    free_actions(actions);
    vm_throwOutOfMemoryError();
    return 0;
}

u32 create_composite(u32 conditions_word, u32 actions_word) {
    PolicyAction* actions;
    s32 count;
    if (!build_actions(actions_word, &actions, &count)) return 0;
    const ObjHandle* conditions = native_object(conditions_word);
    u32 n = conditions ? handle_array_length(conditions) : 0;
    auto* subs = static_cast<PowerPolicy**>(emallocz_nogc(n ? n * sizeof(PowerPolicy*) : 4));
    if (!subs || is_error_ptr(subs)) return fail(actions);
    u32 made = 0;
    bool ok = true;
    for (; made < n; made++) {
        u32 element = native_fields(conditions)[made];
        if (!element) {
            vm_throwNullPointerException(nullptr);
            ok = false;
            break;
        }
        const u32* c = words(element);
        PowerPolicy* sub = pmCreatePolicy(c[0], s32(c[1]), c[2], 0, nullptr);
        if (!sub) {
            vm_throwOutOfMemoryError();
            ok = false;
            break;
        }
        pmEnablePolicy(sub, 1);
        subs[made] = sub;
    }
    PowerPolicy* composite = ok ? pmCreateCompositePolicy(n, subs) : nullptr;
    if (ok && !composite) vm_throwOutOfMemoryError();
    if (!composite) // the sub-policies made so far would act on their own: gone with the failure
        for (u32 i = 0; i < made; i++)
            pmDeletePolicy(subs[i]);
    efree(subs);
    if (!composite) {
        free_actions(actions);
        return 0;
    }
    pmSetPolicyActions(composite, count, actions);
    pmEnablePolicy(composite, 1);
    free_actions(actions);
    return ptr_word(composite);
}

} // namespace

void reportPowerEvent() {
    ObjHandle* object = power_event_object;
    if (!object) return;
    u32* monitor = object_monitor(object);
    mon_enter(monitor);
    u32 rc = mon_notify(monitor, 1);
    mon_exit(monitor);
    if (rc) kprintf("reportPowerEvent failed <0x%08ux>???\n", rc);
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "createPolicy",
              "(Lcom/veltra/os/powermgmt/PolicyManager$PolicyCondition;[Lcom/veltra/os/powermgmt/PolicyManager$PolicyAction;)I",
              policy_createPolicy) {
    if (!p[1]) {
        vm_throwNullPointerException(nullptr);
        return native_return(p, 0);
    }
    PolicyAction* actions;
    s32 count;
    if (!build_actions(p[2], &actions, &count)) return native_return(p, 0);
    const u32* c = words(p[1]);
    PowerPolicy* policy = pmCreatePolicy(c[0], s32(c[1]), c[2], count, actions);
    if (!policy) return native_return(p, fail(actions));
    pmEnablePolicy(policy, 1);
    free_actions(actions);
    return native_return(p, ptr_word(policy));
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "createCompositePolicy",
              "([Lcom/veltra/os/powermgmt/PolicyManager$PolicyCondition;[Lcom/veltra/os/powermgmt/PolicyManager$PolicyAction;)I",
              policy_createCompositePolicy) {
    return native_return(p, create_composite(p[1], p[2]));
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "enablePolicy", "(I)Z",
              policy_enablePolicy) {
    PowerPolicy* policy = policy_arg(p[1]);
    if (policy) pmEnablePolicy(policy, 1);
    return native_return(p, policy != nullptr);
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "disablePolicy", "(I)Z",
              policy_disablePolicy) {
    PowerPolicy* policy = policy_arg(p[1]);
    if (policy) pmEnablePolicy(policy, 0);
    return native_return(p, policy != nullptr);
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "deletePolicy", "(I)Z",
              policy_deletePolicy) {
    PowerPolicy* policy = policy_arg(p[1]);
    if (policy) pmDeletePolicy(policy);
    return native_return(p, policy != nullptr);
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "resetPolicy", "(I)Z", policy_resetPolicy) {
    PowerPolicy* policy = policy_arg(p[1]);
    if (policy) pmResetPolicy(policy);
    return native_return(p, policy != nullptr);
}

NATIVE_METHOD("com/veltra/os/powermgmt/PolicyManager", "walkPolicies", "()V",
              policy_walkPolicies) {
    walkPolicies();
    return p;
}

NATIVE_METHOD("com/veltra/svc/pwr/PowerService", "getPowerStatus",
              "()Lcom/veltra/svc/pwr/PowerStatusData;", power_getPowerStatus) {
    ObjHandle* clazz =
        vm_findClass("com/veltra/svc/pwr/PowerStatusData", true, true, nullptr, true, nullptr);
    if (!clazz) return native_returnObject(p, nullptr);
    // One object over the record for the whole run: a replaced one would be collected, and
    // the collector would free the record, which is no heap block.
    if (power_event_object) return native_returnObject(p, power_event_object);
    ObjHandle* object =
        gc_allocHandleLocked(class_of_handle(clazz)->method_table, &power_status_object.status);
    if (!object) {
        vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    power_event_object = object;
    return native_returnObject(p, object);
}

NATIVE_METHOD("com/veltra/svc/pwr/PowerService", "startedByAlarm", "()I", power_startedByAlarm) {
    return native_return(p, alarm_active() ? 1 : 0);
}

NATIVE_METHOD("com/veltra/svc/pwr/PowerService", "getRtcDrift", "()J", power_getRtcDrift) {
    return native_returnLong(p, s64(u64(time_true_to_rtc(0))));
}

NATIVE_METHOD("com/veltra/svc/pwr/PowerService", "setIndicator1", "(Z)V", power_setIndicator1) {
    led_indication_flags[0] = p[0] ? 1 : 0;
    return p;
}

NATIVE_METHOD("com/veltra/svc/pwr/PowerService", "setIndicator2", "(Z)V", power_setIndicator2) {
    led_indication_flags[1] = p[0] ? 1 : 0;
    return p;
}
