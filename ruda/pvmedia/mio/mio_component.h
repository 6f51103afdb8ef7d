// The base of the four media I/O components and of their notifier objects: the command
// protocol (one completion report per command, cancellation), the interface query, thread
// log-on and the notifiers through which other threads complete a component's pending request.
//
// A component is a kit timer active object (its Run performs the commands) holding its four
// interfaces as member objects: each interface object forwards to the component, so a
// component is reached through any of them without a second base class.
#pragma once

#include "kits/mediakit/mio.h"

enum class MioKind : u8 { Output, Capture };

class MioNotifier;

class MioComponent : public KitTimerActive {
public:
    // name: the class name (the active object's name); clock: answers MioClockExtension.
    MioComponent(const char* name, MioKind kind, bool clock = false,
                 KitAllocator* allocator = &kit_heap_allocator);
    ~MioComponent() override;

    MioControl* Control() { return &control_; }
    MioTransfer* Transfer() { return &transfer_; }
    MioCapConfig* CapConfig() { return &cap_; }
    MioClockExtension* ClockExtension() { return has_clock_ ? &clock_ : nullptr; }

    u32 State() const { return state_; }
    u32 PreviousState() const { return previous_; }
    MioObserver* Observer() const { return observer_; }
    MioTransferPeer* Peer() const { return peer_; }
    bool LoggedOn() const { return logged_on_; }
    KitAllocator* Allocator() const { return allocator_; }

    // Runs the commands (the algorithm every component shares).
    void Run() override;

    // The behaviour of each interface operation; components override what their Parts change.
    virtual s32 connect(void** handle, MioObserver* observer);
    virtual s32 disconnect(void* handle);
    virtual MioTransfer* openTransfer(void* handle);
    virtual void closeTransfer(void* handle, MioTransfer* transfer);
    virtual u32 QueryUUID(MioUuid* list, u32* count);
    virtual u32 QueryInterface(const MioUuid& uuid, void** out);
    virtual u32 Command(u32 requested_state); // Init .. Stop
    virtual u32 CancelCommand(u32 command_id);
    virtual u32 CancelAllCommands();
    virtual void ThreadLogon();
    virtual void ThreadLogoff();

    virtual void bindPeer(MioTransferPeer* peer);
    virtual void offerAllocators();
    virtual u32 writeAsync(u8 format_type, u32 format_index, const u8* data, u32 length,
                           u32 sequence, const u32* timestamp, u32 flags, void* context);
    virtual void writeComplete(s32 status, u32 command_id, void* context);
    virtual void statusUpdate(u32 flags);
    virtual void cancelTransfer(u32 command_id);

    virtual void capAddReference() {}
    virtual void capRemoveReference() {}
    virtual bool capQueryInterface(const MioUuid& uuid, void** out);
    virtual s32 getParametersSync(void* handle, const char* key, PvmiKvp** records, s32* count,
                                  void* context);
    virtual s32 releaseParameters(void* handle, PvmiKvp* records, s32 count);
    virtual void setParametersSync(void* handle, PvmiKvp* records, s32 count,
                                   PvmiKvp** failed);

    // The clock extension (only a component made with clock answers it).
    virtual s32 clockSet(void*) { return MIO_SUCCESS; }
    virtual void clockStarted() {}
    virtual void clockStopped() {}

    // What a component adds: its construction check, the work before the commands, a
    // command's action (sets the new state, answers the report's status), the notifier's Run.
    virtual bool ConstructionComplete() { return true; }
    virtual void ComponentWork() {}
    virtual s32 Perform(u32 requested_state);
    virtual void NotifierRun(MioNotifier* notifier);
    virtual bool InitJoinsScheduler() { return true; }
    virtual bool CancelsDiscard() { return false; }

    // Allocation of count key-value records with copies of key in one block (1, or -3 after
    // printing the component's failure line).
    s32 AllocateKvp(PvmiKvp** records, const char* key, s32 count);
    // A notifier (named by name) owned by this component, added to the calling thread's
    // scheduler and armed; null when it cannot be allocated or added.
    MioNotifier* StartNotifier(const char* name);
    void EndNotifier(MioNotifier* notifier);

protected:
    void Report(u32 command_id, s32 status);
    static u32 CommandId(u32 requested_state); // 0 for states that are no request

    MioObserver* observer_ = nullptr;
    void* cap_observer_ = nullptr;
    MioTransferPeer* peer_ = nullptr;
    u32 state_, previous_;
    u8 cancel_one_ = 0, cancel_all_ = 0, interface_found_ = 0, logged_on_ = 0;
    MioKind kind_;
    bool has_clock_;
    KitAllocator* allocator_;

private:
    class ControlFace : public MioControl {
    public:
        explicit ControlFace(MioComponent* c) : c_(c) {}
        s32 connect(void** h, MioObserver* o) override { return c_->connect(h, o); }
        s32 disconnect(void* h) override { return c_->disconnect(h); }
        MioTransfer* openTransfer(void* h) override { return c_->openTransfer(h); }
        void closeTransfer(void* h, MioTransfer* t) override { c_->closeTransfer(h, t); }
        u32 QueryUUID(MioUuid* l, u32* n) override { return c_->QueryUUID(l, n); }
        u32 QueryInterface(const MioUuid& u, void** o) override { return c_->QueryInterface(u, o); }
        u32 Init() override { return c_->Command(MIO_ST_INIT_REQUESTED); }
        u32 Start() override { return c_->Command(MIO_ST_START_REQUESTED); }
        u32 Pause() override { return c_->Command(MIO_ST_PAUSE_REQUESTED); }
        u32 Flush() override { return c_->Command(MIO_ST_FLUSH_REQUESTED); }
        u32 DiscardData() override { return c_->Command(MIO_ST_DISCARD_REQUESTED); }
        u32 Stop() override { return c_->Command(MIO_ST_STOP_REQUESTED); }
        u32 CancelCommand(u32 id) override { return c_->CancelCommand(id); }
        u32 CancelAllCommands() override { return c_->CancelAllCommands(); }
        void ThreadLogon() override { c_->ThreadLogon(); }
        void ThreadLogoff() override { c_->ThreadLogoff(); }

    private:
        MioComponent* c_;
    };
    class TransferFace : public MioTransfer {
    public:
        explicit TransferFace(MioComponent* c) : c_(c) {}
        void bindPeer(MioTransferPeer* p) override { c_->bindPeer(p); }
        void offerAllocators() override { c_->offerAllocators(); }
        u32 writeAsync(u8 ft, u32 fi, const u8* d, u32 n, u32 seq, const u32* ts, u32 fl,
                       void* cx) override {
            return c_->writeAsync(ft, fi, d, n, seq, ts, fl, cx);
        }
        void writeComplete(s32 s, u32 id, void* cx) override { c_->writeComplete(s, id, cx); }
        u32 readRequest() override;
        void readDone() override;
        void statusUpdate(u32 f) override { c_->statusUpdate(f); }
        void cancelTransfer(u32 id) override { c_->cancelTransfer(id); }
        void cancelAllTransfers() override { c_->cancelTransfer(0); }

    private:
        MioComponent* c_;
    };
    class CapFace : public MioCapConfig {
    public:
        explicit CapFace(MioComponent* c) : c_(c) {}
        void addReference() override { c_->capAddReference(); }
        void removeReference() override { c_->capRemoveReference(); }
        bool queryInterface(const MioUuid& u, void** o) override {
            return c_->capQueryInterface(u, o);
        }
        void setObserver(void* o) override {
            if (o) c_->cap_observer_ = o;
        }
        s32 getParametersSync(void* h, const char* k, PvmiKvp** r, s32* n, void* cx) override {
            return c_->getParametersSync(h, k, r, n, cx);
        }
        s32 releaseParameters(void* h, PvmiKvp* r, s32 n) override {
            return c_->releaseParameters(h, r, n);
        }
        void createContext() override;
        void setContextParameters() override;
        void DeleteContext() override;
        void setParametersSync(void* h, PvmiKvp* r, s32 n, PvmiKvp** f) override {
            c_->setParametersSync(h, r, n, f);
        }
        u32 setParametersAsync() override;
        u32 getCapabilityMetric() override;
        s32 verifyParametersSync(void*, PvmiKvp*, s32) override { return MIO_SUCCESS; }

    private:
        MioComponent* c_;
    };
    class ClockFace : public MioClockExtension {
    public:
        explicit ClockFace(MioComponent* c) : c_(c) {}
        void addReference() override { c_->capAddReference(); }
        void removeReference() override { c_->capRemoveReference(); }
        bool queryInterface(const MioUuid& u, void** o) override {
            return c_->capQueryInterface(u, o);
        }
        s32 SetClock(void* clock) override { return c_->clockSet(clock); }
        s32 ChangeClockRate(s32) override { return MIO_SUCCESS; }
        s32 SetMargins(s32, s32) override { return MIO_SUCCESS; }
        void ClockStarted() override { c_->clockStarted(); }
        void ClockStopped() override { c_->clockStopped(); }

    private:
        MioComponent* c_;
    };

    ControlFace control_{this};
    TransferFace transfer_{this};
    CapFace cap_{this};
    ClockFace clock_{this};
};

// A notifier: a kit active object whose pending request another thread completes with 0 (the
// kit's cross-thread completion); its Run calls the owner's NotifierRun and re-arms it.
class MioNotifier : public KitActive {
public:
    MioNotifier(const char* name, MioComponent* owner) : KitActive(0, name), owner_(owner) {}
    void Run() override;
    void Notify() { CompleteFromThread(0); } // from another thread
    MioComponent* Owner() const { return owner_; }
    u32 Runs() const { return runs_; }

private:
    MioComponent* owner_;
    u32 runs_ = 0;
};
