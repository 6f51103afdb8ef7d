// The OS service natives called directly on a booted kernel and VM: the OS event reader and
// post, the drivers' device event posts and the waiters they wake, and the power report.
#include <cstring>
#include <string>

#include "jvm/runtime/util/javastring.h"
#include "native/os_entry.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/mon.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/port/block/partition.h"
#include "ruda/port/neighbours/neighbours.h"
#include "ruda/port/power/policymgr.h"
#include "ruda/port/power/power_monitor.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"
#include "ruda/port/time/ticks_convert.h"
#include "ruda/port/time/timer.h"
#include "tests/jvm/vm_boot.h"

extern "C" {
u8 osEvents_next(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 osEvents_post(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 usb_createInstance(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 usb_getState(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 usb_getModeName(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 usb_getConfigured(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 irda_createInstance(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 irda_getState(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 hd_createInstance(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 hd_getState(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 power_getPowerStatus(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 policy_createCompositePolicy(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 policy_walkPolicies(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jproc_setRouteTable(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jproc_setGlobalRouteTable(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jproc_addGlobalRoute(ObjHandle*, VmMethod*, u32*, ExecEnv*);
u8 jproc_routeLookup(ObjHandle*, VmMethod*, u32*, ExecEnv*);
}

namespace {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

void boot_with_timers() {
    vmtest::boot_vm(true);
    KCHECK(InitializeExecEnv(&vmtest::test_env, 0));
    osEventInit();
}

sim::testing::RunResult run(int (*body)()) {
    static int (*current)();
    current = body;
    sim::testing::RunResult r = sim::testing::run_kernel([] {
        boot_with_timers();
        return current();
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    return r;
}

std::string pending_class() {
    ObjHandle* e = vm_pendingException();
    std::string text = e ? class_name(instance_class(e)) : "";
    if (e) {
        auto* message = word_ptr<ObjHandle>(object_data(e)[2]);
        char buffer[128];
        if (message) text += std::string(": ") + vm_stringToUtf8(message, buffer, sizeof buffer);
    }
    vm_clearException();
    return text;
}

std::string text_of(u32 word) {
    char buffer[200];
    return word ? vm_stringToUtf8(word_ptr<ObjHandle>(word), buffer, sizeof buffer) : "(null)";
}

u32 string(const std::string& s) {
    return ptr_word(vm_newStringFromUtf8(s.c_str()));
}

u32 call(Native f, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0) {
    u32 args[5] = {a, b, c, d, 0};
    f(nullptr, nullptr, args, nullptr);
    return args[0];
}

// A kernel thread that waits on an object's monitor and counts how often it was woken early.
struct Waiter {
    ObjHandle* object;
    u32 timeout_ms;
    volatile u32 waiting, woken, done;
} g_waiter;

u32 wait_once(u32) {
    mon_enter(object_monitor(g_waiter.object));
    g_waiter.waiting = 1;
    u64 start = ticks_now();
    mon_wait(object_monitor(g_waiter.object), s32(g_waiter.timeout_ms));
    if (ticks_now() - start < ticks_from_ms(g_waiter.timeout_ms)) g_waiter.woken++;
    mon_exit(object_monitor(g_waiter.object));
    g_waiter.done = 1;
    return 0;
}

// Starts a waiter on object, lets it wait, runs post, and answers whether it was woken.
bool wakes(ObjHandle* object, void (*post)()) {
    g_waiter = {object, 200, 0, 0, 0};
    kt::spawn(wait_once, 0, 14);
    while (!g_waiter.waiting) sleep_ticks(ticks_from_ms(1));
    sleep_ticks(ticks_from_ms(5));
    post();
    while (!g_waiter.done) sleep_ticks(ticks_from_ms(5));
    return g_waiter.woken == 1;
}

KernelThread* g_reader;
u32 interrupt_later(u32 delay_ms) {
    sleep_ticks(ticks_from_ms(delay_ms));
    vmtest::test_env.flags |= 0x4000; // as Thread.interrupt0 sets it
    thr_interrupt(g_reader);
    return 0;
}

} // namespace

TEST(OsEventNatives, PostReadLimitsAndInterruption) {
    run([] {
        call(osEvents_post, string("uart"), string("OSAdd"), 3);
        KCHECK(!vm_exceptionPending());
        KCHECK(text_of(call(osEvents_next)) == "uart OSAdd 3");
        // kind and event of 107 characters together fit the record; 108 do not
        std::string kind(7, 'k'), event(100, 'e');
        call(osEvents_post, string(kind), string(event), 1234567890);
        KCHECK(!vm_exceptionPending());
        KCHECK(text_of(call(osEvents_next)) == kind + " " + event + " 1234567890");
        call(osEvents_post, string(kind + "k"), string(event), 1);
        KCHECK(pending_class() == "java/lang/IllegalArgumentException: too long");
        call(osEvents_post, 0, string("OSAdd"), 1);
        KCHECK(pending_class() == "java/lang/NullPointerException");
        call(osEvents_post, string("uart"), 0, 1);
        KCHECK(pending_class() == "java/lang/NullPointerException");
        // a reader interrupted in its wait answers the empty text
        g_reader = thr_current();
        kt::spawn(interrupt_later, 20, 12);
        u32 empty = call(osEvents_next);
        KCHECK(empty && text_of(empty).empty());
        return 0;
    });
}

TEST(DeviceEventNatives, PostsBeforeAndAfterTheObjects) {
    run([] {
        // Before USB.createInstance a post changes nothing; the hard-drive state is kept.
        usbEvent_post(7, nullptr);
        hdEvent_post(2, nullptr);
        KCHECK(call(usb_getState) == 0);
        KCHECK(text_of(call(usb_getModeName)) == "Unknown");
        auto* usb = word_ptr<ObjHandle>(call(usb_createInstance));
        auto* irda = word_ptr<ObjHandle>(call(irda_createInstance));
        auto* hd = word_ptr<ObjHandle>(call(hd_createInstance));
        KCHECK(usb && irda && hd && !vm_exceptionPending());
        KCHECK(call(hd_getState) == 2);
        KCHECK(wakes(usb, [] { usbEvent_post(7, nullptr); }));
        KCHECK(call(usb_getState) == 2 && call(usb_getConfigured) == 1);
        KCHECK(wakes(usb, [] { usbEvent_post(5, nullptr); })); // no change, still a wake
        usbEvent_post(4, "CDC Ethernet");
        KCHECK(text_of(call(usb_getModeName)) == "CDC Ethernet");
        usbEvent_post(4, nullptr);
        KCHECK(text_of(call(usb_getModeName)) == "Unknown");
        KCHECK(wakes(usb, [] { usbEvent_post(6, nullptr); }));
        KCHECK(call(usb_getState) == 0 && call(usb_getConfigured) == 0);
        // IrDA wakes only on a change.
        KCHECK(!wakes(irda, [] { irdaEvent_post(0); }));
        KCHECK(wakes(irda, [] { irdaEvent_post(1); }));
        KCHECK(call(irda_getState) == 1);
        // The hard-drive states in the scanner's order, each a wake.
        for (u32 state : {1u, 2u, 0u}) {
            static u32 next;
            next = state;
            KCHECK(wakes(hd, [] { hdEvent_post(next, nullptr); }));
            KCHECK(call(hd_getState) == state);
        }
        return 0;
    });
}

TEST(PowerNatives, ReportWakesTheStatusObjectsWaiters) {
    run([] {
        reportPowerEvent(); // no object yet: nothing happens
        auto* status = word_ptr<ObjHandle>(call(power_getPowerStatus));
        KCHECK(status && !vm_exceptionPending());
        // one object over the record: a second one would leave the first to the collector,
        // which would free the record
        KCHECK(word_ptr<ObjHandle>(call(power_getPowerStatus)) == status);
        KCHECK(object_data(status) == reinterpret_cast<u32*>(&power_status));
        KCHECK(wakes(status, [] { reportPowerEvent(); }));
        return 0;
    });
}

TEST(PowerNatives, CompositePolicyMakesItsSubPolicies) {
    sim::testing::RunResult r = run([] {
        ObjHandle* cclass = vm_findClass("com/veltra/os/powermgmt/PolicyManager$PolicyCondition",
                                         true, true, nullptr, true, nullptr);
        KCHECK(cclass);
        ObjHandle* conditions = gc_newObjectArray(cclass, 2);
        for (u32 i = 0; i < 2; i++) {
            ObjHandle* c = gc_newObject(cclass);
            object_data(c)[0] = 40 + i; // device id
            object_data(c)[1] = 50;     // level
            object_data(c)[2] = i * 7;  // idle seconds
            object_data(conditions)[i] = ptr_word(c);
        }
        u32 policy = call(policy_createCompositePolicy, 0, ptr_word(conditions), 0);
        KCHECK(policy && !vm_exceptionPending());
        KCHECK(pmFindPolicy(word_ptr<PowerPolicy>(policy)));
        call(policy_walkPolicies);
        // a null condition fails the whole policy and leaves no sub-policy behind
        object_data(conditions)[1] = 0;
        KCHECK(call(policy_createCompositePolicy, 0, ptr_word(conditions), 0) == 0);
        KCHECK(pending_class() == "java/lang/NullPointerException");
        kprintf("after the failed one\n");
        call(policy_walkPolicies);
        return 0;
    });
    const std::string& o = r.output;
    size_t first = o.find("walkPolicies"), after = o.find("after the failed one");
    ASSERT_NE(first, std::string::npos) << o;
    ASSERT_NE(after, std::string::npos) << o;
    std::string one = o.substr(first, after - first), two = o.substr(after);
    auto count = [](const std::string& s, const std::string& w) {
        size_t n = 0;
        for (size_t p = s.find(w); p != std::string::npos; p = s.find(w, p + 1)) n++;
        return n;
    };
    EXPECT_EQ(count(one, "PolicyType <"), 3u) << one;
    EXPECT_EQ(count(one, "PolicyType <2>"), 1u) << one;
    EXPECT_EQ(count(two, "PolicyType <"), 3u) << two;
}

// The global route table as the process natives fill it and the IP stack reads it: the first
// matching entry decides (a usable flag of 0 then means no route), a new table empties the old
// one, and what Java hands over is checked: the capacity, the room left, the interface.
TEST(JProcNatives, RouteTables) {
    run([] {
        static NetworkIf a, b;
        netif_add(&a);
        netif_add(&b);
        u32 A = ptr_word(&a), B = ptr_word(&b);
        struct Case {
            u32 first_usable;
            u32 want_ten, want_other;
        } cases[] = {{1, A, B}, {0, 0, B}};
        for (const Case& c : cases) {
            call(jproc_setGlobalRouteTable, 2);
            call(jproc_addGlobalRoute, A, 0x0A000000, 0xFF000000, c.first_usable);
            call(jproc_addGlobalRoute, B, 0xFFFFFFFF, 0xFFFFFFFF, 1);
            KCHECK(!vm_exceptionPending());
            KCHECK(call(jproc_routeLookup, 0x0A010203) == c.want_ten);
            KCHECK(call(jproc_routeLookup, 0xC0A80001) == c.want_other);
        }
        call(jproc_addGlobalRoute, A, 0, 0, 1);
        KCHECK(pending_class() == "java/lang/IllegalArgumentException: route table full");
        call(jproc_setGlobalRouteTable, 1);
        KCHECK(call(jproc_routeLookup, 0xC0A80001) == 0);
        // a masked address: the entry keeps address AND mask
        call(jproc_addGlobalRoute, B, 0x0A0B0C0D, 0xFFFF0000, 1);
        KCHECK(call(jproc_routeLookup, 0x0A0BFFFF) == B);
        KCHECK(route_global.count == 1 &&
               word_ptr<RouteEntry>(route_global.entries)[0].network == 0x0A0B0000);
        call(jproc_setGlobalRouteTable, u32(-1));
        KCHECK(pending_class() == "java/lang/IllegalArgumentException: bad route table capacity");
        call(jproc_setGlobalRouteTable, 0x7FFFFFFF);
        KCHECK(pending_class() == "java/lang/IllegalArgumentException: bad route table capacity");
        KCHECK(route_global.count == 1); // the refused tables left the old one
        call(jproc_setGlobalRouteTable, 1);
        call(jproc_addGlobalRoute, A + 4, 0xFFFFFFFF, 0xFFFFFFFF, 1);
        KCHECK(pending_class() == "java/lang/IllegalArgumentException: not a network interface");
        KCHECK(route_global.count == 0);
        // a process that is not running has no table to fill
        call(jproc_setRouteTable, 0, 4);
        KCHECK(pending_class() == "java/lang/IllegalStateException: process not running");
        return 0;
    });
}
