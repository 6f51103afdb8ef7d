// The media I/O component machinery with a test component on a kit scheduler: command reports,
// cancellation, the interface query, unsupported operations, key-value allocation and the
// notifier through which another thread reaches the component.
#include <gtest/gtest.h>

#include "kits/mediakit/kit_leave.h"
#include "ruda/pvmedia/mio/mio_component.h"
#include "tests/threads/kernel_fixture.h"

using namespace sim::testing;
using namespace kt;

namespace {

struct Reports : MioObserver {
    MioCommandResponse got[16];
    u32 n = 0;
    void commandCompleted(const MioCommandResponse& r) override {
        if (n < 16) got[n++] = r;
    }
    bool is(u32 i, u32 id, s32 status) const {
        return i < n && got[i].command_id == id && got[i].status == status &&
               got[i].context == 0 && got[i].event_data == 0 && got[i].extension == 0;
    }
};

// An allocator that fails while told to.
struct Failing {
    KitAllocator a;
    bool fail;
};
void* failing_allocate(KitAllocator* self, u32 size) {
    auto* f = reinterpret_cast<Failing*>(self);
    return f->fail ? nullptr : kit_new_block(size);
}
void failing_release(KitAllocator*, void* block) {
    kit_delete_block(block);
}

// An output component whose openTransfer starts its notifier, as the audio output does.
class TestOutput : public MioComponent {
public:
    TestOutput(KitAllocator* a, bool complete = true, bool clock = false)
        : MioComponent("TestOutputPvmi", MioKind::Output, clock, a), complete_(complete) {}
    ~TestOutput() override { EndNotifier(notifier); }
    bool ConstructionComplete() override { return complete_; }
    MioTransfer* openTransfer(void* handle) override {
        MioTransfer* t = MioComponent::openTransfer(handle);
        if (!t) return nullptr;
        if (!notifier) notifier = StartNotifier("TestOutputWriteCompleteAO");
        return notifier ? t : nullptr;
    }
    void NotifierRun(MioNotifier*) override { drained++; }
    MioNotifier* notifier = nullptr;
    u32 drained = 0;

private:
    bool complete_;
};

class TestCapture : public MioComponent {
public:
    explicit TestCapture(KitAllocator* a) : MioComponent("TestCapturePvmi", MioKind::Capture, false, a) {}
    u32 runs = 0;
    void ComponentWork() override { runs++; }
};

void drain() {
    kit_sched_run(kit_sched_current(), true);
}

TEST(MediaMio, CommandsReportOnceAndCancellationRestoresTheState) {
    RunResult r = run_kernel([] {
        boot(true);
        kit_sched_install("engine");
        Failing alloc{{failing_allocate, failing_release}, false};
        TestOutput* c = new TestOutput(&alloc.a);
        Reports obs;
        MioControl* ctl = c->Control();
        c->ThreadLogon();
        KCHECK(c->LoggedOn() && c->State() == MIO_ST_OUTPUT_NEW);
        void* handle = nullptr;
        KCHECK(ctl->connect(&handle, &obs) == MIO_SUCCESS && handle == c);
        KCHECK(ctl->Init() == MIO_CMD_INIT && c->State() == MIO_ST_INIT_REQUESTED);
        drain();
        KCHECK(obs.n == 1 && obs.is(0, MIO_CMD_INIT, MIO_SUCCESS) && c->State() == MIO_ST_INITIALISED);
        // A cancelled Start: -2 for it, then 1 for the cancellation; the state is as before.
        KCHECK(ctl->Start() == MIO_CMD_START);
        KCHECK(ctl->CancelCommand(MIO_CMD_START) == MIO_CMD_CANCEL);
        drain();
        KCHECK(obs.n == 3 && obs.is(1, MIO_CMD_START, MIO_CANCELLED) && obs.is(2, MIO_CMD_CANCEL, MIO_SUCCESS));
        KCHECK(c->State() == MIO_ST_INITIALISED);
        // Cancel all of a Pause.
        ctl->Pause();
        KCHECK(ctl->CancelAllCommands() == MIO_CMD_CANCEL_ALL);
        drain();
        KCHECK(obs.n == 5 && obs.is(3, MIO_CMD_PAUSE, MIO_CANCELLED) && obs.is(4, MIO_CMD_CANCEL_ALL, MIO_SUCCESS));
        KCHECK(c->State() == MIO_ST_INITIALISED);
        // A cancellation that matches nothing pending leaves with 100 and reports nothing.
        ctl->Stop();
        drain();
        KCHECK(obs.n == 6 && obs.is(5, MIO_CMD_STOP, MIO_SUCCESS) && c->State() == MIO_ST_STOPPED);
        KCHECK(kit_trap_do([&] { ctl->CancelCommand(MIO_CMD_STOP); }) == KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { ctl->CancelAllCommands(); }) == KIT_LEAVE_NOT_SUPPORTED);
        ctl->Start();
        KCHECK(kit_trap_do([&] { ctl->CancelCommand(MIO_CMD_PAUSE); }) == KIT_LEAVE_NOT_SUPPORTED);
        drain();
        KCHECK(obs.n == 7 && obs.is(6, MIO_CMD_START, MIO_SUCCESS));
        // Discard is not cancellable here (only in the video output).
        ctl->DiscardData();
        KCHECK(kit_trap_do([&] { ctl->CancelCommand(MIO_CMD_DISCARD); }) == KIT_LEAVE_NOT_SUPPORTED);
        drain();
        KCHECK(obs.n == 8 && obs.is(7, MIO_CMD_DISCARD, MIO_SUCCESS));
        KCHECK(ctl->disconnect(&obs) == MIO_FAILURE && ctl->disconnect(c) == MIO_SUCCESS);
        KCHECK(c->Observer() == nullptr);
        c->ThreadLogoff();
        KCHECK(!c->LoggedOn() && !c->IsAdded());
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaMio, InterfaceQueriesAndUnsupportedOperations) {
    RunResult r = run_kernel([] {
        boot(true);
        kit_sched_install("engine");
        TestOutput* c = new TestOutput(&kit_heap_allocator);
        TestOutput* clocked = new TestOutput(&kit_heap_allocator, true, true);
        TestOutput* broken = new TestOutput(&kit_heap_allocator, false);
        Reports obs;
        void* h = nullptr;
        KCHECK(broken->Control()->connect(&h, &obs) == MIO_FAILURE && h == nullptr && !broken->Observer());
        c->ThreadLogon();
        clocked->ThreadLogon();
        c->Control()->connect(&h, &obs);
        void* out = reinterpret_cast<void*>(uptr(1));
        const MioUuid unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
        KCHECK(c->Control()->QueryInterface(unknown, &out) == MIO_CMD_QUERY_INTERFACE && out == nullptr);
        drain();
        KCHECK(obs.n == 1 && obs.is(0, MIO_CMD_QUERY_INTERFACE, MIO_FAILURE));
        KCHECK(c->Control()->QueryInterface(MIO_CAP_CONFIG_UUID, &out) == MIO_CMD_QUERY_INTERFACE);
        KCHECK(out == c->CapConfig());
        drain();
        KCHECK(obs.n == 2 && obs.is(1, MIO_CMD_QUERY_INTERFACE, MIO_SUCCESS));
        // Only a component with the clock extension answers it.
        c->Control()->QueryInterface(MIO_CLOCK_EXTENSION_UUID, &out);
        KCHECK(out == nullptr);
        clocked->Control()->QueryInterface(MIO_CLOCK_EXTENSION_UUID, &out);
        KCHECK(out == clocked->ClockExtension() && out != nullptr);
        drain();
        // QueryUUID: reported with 1, the caller's list untouched.
        MioUuid list[1] = {unknown};
        u32 count = 0;
        KCHECK(c->Control()->QueryUUID(list, &count) == MIO_CMD_QUERY_UUID);
        drain();
        KCHECK(obs.is(obs.n - 1, MIO_CMD_QUERY_UUID, MIO_SUCCESS) && count == 0 && list[0] == unknown);
        // The capability interface.
        MioCapConfig* cap = c->CapConfig();
        KCHECK(cap->queryInterface(MIO_CAP_CONFIG_UUID, &out) && out == cap);
        KCHECK(!cap->queryInterface(unknown, &out));
        KCHECK(cap->verifyParametersSync(nullptr, nullptr, 0) == MIO_SUCCESS);
        PvmiKvp* recs = nullptr;
        s32 n = 7;
        KCHECK(cap->getParametersSync(c, "x-pvmf/video", &recs, &n, nullptr) == MIO_FAILURE && !recs);
        // Unsupported operations leave with 100.
        MioTransfer* t = c->Transfer();
        KCHECK(kit_trap_do([&] { t->offerAllocators(); }) == KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { t->readRequest(); }) == KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { t->writeComplete(0, 0, nullptr); }) == KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { t->cancelAllTransfers(); }) == 0);
        KCHECK(kit_trap_do([&] { cap->createContext(); }) == KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { cap->getCapabilityMetric(); }) == KIT_LEAVE_NOT_SUPPORTED);
        // A capture component: DiscardData leaves 103; it takes allocators, not writes.
        TestCapture* cap2 = new TestCapture(&kit_heap_allocator);
        KCHECK(cap2->State() == MIO_ST_CAPTURE_NEW);
        KCHECK(kit_trap_do([&] { cap2->Control()->DiscardData(); }) == KIT_LEAVE_ARGUMENT);
        KCHECK(cap2->State() == MIO_ST_CAPTURE_NEW);
        KCHECK(kit_trap_do([&] { cap2->Transfer()->offerAllocators(); }) == 0);
        KCHECK(kit_trap_do([&] { cap2->Transfer()->writeAsync(1, 1, nullptr, 0, 0, nullptr, 0, nullptr); }) ==
               KIT_LEAVE_NOT_SUPPORTED);
        KCHECK(kit_trap_do([&] { cap2->Transfer()->cancelTransfer(1); }) == KIT_LEAVE_NOT_SUPPORTED);
        cap2->Transfer()->bindPeer(reinterpret_cast<MioTransferPeer*>(uptr(8)));
        cap2->Transfer()->bindPeer(nullptr); // kept
        KCHECK(cap2->Peer() == reinterpret_cast<MioTransferPeer*>(uptr(8)));
        delete cap2;
        delete c;
        delete clocked;
        delete broken;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

TEST(MediaMio, KeyValueBlocksAndTheirFailure) {
    RunResult r = run_kernel([] {
        boot(true);
        kit_sched_install("engine");
        Failing alloc{{failing_allocate, failing_release}, false};
        TestCapture* c = new TestCapture(&alloc.a);
        PvmiKvp* recs = nullptr;
        const char* key = "x-pvmf/audio/sampling_rate;valtype=uint32_value";
        KCHECK(c->AllocateKvp(&recs, key, 3) == MIO_SUCCESS && recs);
        for (int i = 0; i < 3; i++) {
            const char* k = word_ptr<const char>(recs[i].key);
            KCHECK(strcmp(k, key) == 0 && recs[i].length == s32(strlen(key)));
            KCHECK(reinterpret_cast<const u8*>(k) >= reinterpret_cast<const u8*>(recs + 3));
        }
        KCHECK(c->CapConfig()->releaseParameters(c, recs, 3) == MIO_SUCCESS);
        KCHECK(c->CapConfig()->releaseParameters(c, nullptr, 0) == MIO_SUCCESS);
        alloc.fail = true;
        recs = nullptr;
        KCHECK(c->AllocateKvp(&recs, key, 1) == -3 && recs == nullptr);
        delete c;
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
    EXPECT_NE(r.output.find("TestCapturePvmi::AllocateKvp: Error - kvp allocation failed"),
              std::string::npos)
        << r.output;
}

TestOutput* volatile g_owner;

u32 notifying_thread(u32 times) {
    for (u32 i = 0; i < times; i++) {
        oscl_thread_sleep(3);
        g_owner->notifier->Notify();
    }
    return 0;
}

TEST(MediaMio, NotifierCarriesOtherThreadsWorkAndItsAllocationFailureKeepsTheComponent) {
    RunResult r = run_kernel([] {
        boot(true);
        KitScheduler* s = kit_sched_install("engine");
        Failing alloc{{failing_allocate, failing_release}, true};
        TestOutput* c = new TestOutput(&alloc.a);
        Reports obs;
        void* h = nullptr;
        c->ThreadLogon();
        c->Control()->connect(&h, &obs);
        // No memory for the notifier: no transfer interface, the component stays usable.
        KCHECK(c->Control()->openTransfer(c) == nullptr && c->notifier == nullptr);
        c->Control()->Init();
        drain();
        KCHECK(obs.is(0, MIO_CMD_INIT, MIO_SUCCESS));
        alloc.fail = false;
        KCHECK(c->Control()->openTransfer(c) == c->Transfer() && c->notifier);
        KCHECK(c->notifier->IsAdded() && c->notifier->IsBusy() && c->notifier->Status() == KIT_REQUEST_PENDING);
        // Three completions from another thread: three notifier Runs on this thread.
        g_owner = c;
        spawn(notifying_thread, 3, 11);
        struct Until : KitTimerActive {
            TestOutput* c;
            Until(TestOutput* o) : KitTimerActive(-1, "Until"), c(o) {}
            void Run() override {
                if (c->drained == 3) kit_sched_stop(kit_sched_current());
                else After(1);
            }
        };
        Until* until = new Until(c);
        until->AddToScheduler();
        until->After(1);
        kit_sched_run(s);
        KCHECK(c->drained == 3 && c->notifier->Runs() == 3 && c->notifier->IsBusy());
        delete until;
        delete c; // ends its notifier
        KCHECK(s->first == nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 0) << r.output << r.errors;
}

} // namespace
