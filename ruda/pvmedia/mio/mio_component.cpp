// The command protocol of the media I/O components.
#include "ruda/pvmedia/mio/mio_component.h"

#include <cstring>
#include <new>

#include "kits/mediakit/kit_leave.h"
#include "ruda/arm/cpu.h"
#include "ruda/port/print/print.h"

MioComponent::MioComponent(const char* name, MioKind kind, bool clock, KitAllocator* allocator)
    : KitTimerActive(0, name),
      state_(kind == MioKind::Output ? MIO_ST_OUTPUT_NEW : MIO_ST_CAPTURE_NEW),
      previous_(state_), kind_(kind), has_clock_(clock), allocator_(allocator) {}

MioComponent::~MioComponent() = default;

u32 MioComponent::CommandId(u32 state) {
    switch (state) {
    case MIO_ST_INIT_REQUESTED: return MIO_CMD_INIT;
    case MIO_ST_START_REQUESTED: return MIO_CMD_START;
    case MIO_ST_PAUSE_REQUESTED: return MIO_CMD_PAUSE;
    case MIO_ST_FLUSH_REQUESTED: return MIO_CMD_FLUSH;
    case MIO_ST_DISCARD_REQUESTED: return MIO_CMD_DISCARD;
    case MIO_ST_STOP_REQUESTED: return MIO_CMD_STOP;
    default: return 0;
    }
}

void MioComponent::Report(u32 command_id, s32 status) {
    MioCommandResponse r{command_id, 0, status, 0, 0};
    if (observer_) observer_->commandCompleted(r);
}

void MioComponent::Run() {
    ComponentWork();
    if (u32 id = CommandId(state_)) {
        if (cancel_one_ || cancel_all_) {
            state_ = previous_;
            Report(id, MIO_CANCELLED);
            if (cancel_one_) {
                cancel_one_ = 0;
                Report(MIO_CMD_CANCEL, MIO_SUCCESS);
            } else {
                cancel_all_ = 0;
                Report(MIO_CMD_CANCEL_ALL, MIO_SUCCESS);
            }
            return;
        }
        Report(id, Perform(state_));
    } else if (state_ == MIO_ST_QUERY_UUID) {
        Report(MIO_CMD_QUERY_UUID, MIO_SUCCESS);
    } else if (state_ == MIO_ST_QUERY_INTERFACE) {
        Report(MIO_CMD_QUERY_INTERFACE, interface_found_ ? MIO_SUCCESS : MIO_FAILURE);
    }
}

s32 MioComponent::Perform(u32 requested) {
    switch (requested) {
    case MIO_ST_INIT_REQUESTED: state_ = MIO_ST_INITIALISED; break;
    case MIO_ST_PAUSE_REQUESTED: state_ = MIO_ST_PAUSED; break;
    case MIO_ST_FLUSH_REQUESTED: state_ = MIO_ST_FLUSHED; break;
    case MIO_ST_STOP_REQUESTED: state_ = MIO_ST_STOPPED; break;
    default: break; // started: the request's state stands
    }
    return MIO_SUCCESS;
}

s32 MioComponent::connect(void** handle, MioObserver* observer) {
    if (!ConstructionComplete()) return MIO_FAILURE;
    *handle = this;
    if (observer) observer_ = observer;
    return MIO_SUCCESS;
}

s32 MioComponent::disconnect(void* handle) {
    if (handle != this) return MIO_FAILURE;
    observer_ = nullptr;
    return MIO_SUCCESS;
}

MioTransfer* MioComponent::openTransfer(void* handle) {
    return handle == this && observer_ ? &transfer_ : nullptr;
}

void MioComponent::closeTransfer(void*, MioTransfer*) {}

u32 MioComponent::QueryUUID(MioUuid*, u32*) {
    state_ = MIO_ST_QUERY_UUID; // the caller's list stays as it is
    RunIfNotReady(0);
    return MIO_CMD_QUERY_UUID;
}

u32 MioComponent::QueryInterface(const MioUuid& uuid, void** out) {
    *out = nullptr;
    if (uuid == MIO_CAP_CONFIG_UUID)
        *out = static_cast<MioCapConfig*>(&cap_);
    else if (has_clock_ && uuid == MIO_CLOCK_EXTENSION_UUID)
        *out = static_cast<MioClockExtension*>(&clock_);
    interface_found_ = *out != nullptr;
    state_ = MIO_ST_QUERY_INTERFACE;
    RunIfNotReady(0);
    return MIO_CMD_QUERY_INTERFACE;
}

u32 MioComponent::Command(u32 requested) {
    if (requested == MIO_ST_DISCARD_REQUESTED && kind_ == MioKind::Capture)
        kit_leave(KIT_LEAVE_ARGUMENT);
    previous_ = state_;
    state_ = requested;
    if (requested == MIO_ST_INIT_REQUESTED && InitJoinsScheduler()) AddToScheduler();
    RunIfNotReady(0);
    return CommandId(requested);
}

namespace {

bool cancellable(u32 state, bool discard) {
    switch (state) {
    case MIO_ST_INIT_REQUESTED:
    case MIO_ST_START_REQUESTED:
    case MIO_ST_PAUSE_REQUESTED:
    case MIO_ST_FLUSH_REQUESTED:
    case MIO_ST_STOP_REQUESTED: return true;
    case MIO_ST_DISCARD_REQUESTED: return discard;
    default: return false;
    }
}

} // namespace

u32 MioComponent::CancelCommand(u32 command_id) {
    if (!cancellable(state_, CancelsDiscard()) || CommandId(state_) != command_id)
        kit_leave(KIT_LEAVE_NOT_SUPPORTED);
    cancel_one_ = 1;
    RunIfNotReady(0);
    return MIO_CMD_CANCEL;
}

u32 MioComponent::CancelAllCommands() {
    if (!cancellable(state_, CancelsDiscard())) kit_leave(KIT_LEAVE_NOT_SUPPORTED);
    cancel_all_ = 1;
    RunIfNotReady(0);
    return MIO_CMD_CANCEL_ALL;
}

void MioComponent::ThreadLogon() {
    if (logged_on_) return;
    AddToScheduler();
    logged_on_ = 1;
}

void MioComponent::ThreadLogoff() {
    if (!logged_on_) return;
    RemoveFromScheduler();
    logged_on_ = 0;
}

void MioComponent::bindPeer(MioTransferPeer* peer) {
    if (kind_ == MioKind::Output || peer) peer_ = peer;
}

void MioComponent::offerAllocators() {
    if (kind_ == MioKind::Output) kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}

u32 MioComponent::writeAsync(u8, u32, const u8*, u32, u32, const u32*, u32, void*) {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED); // outputs have their data path
}

void MioComponent::writeComplete(s32, u32, void*) {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED); // captures take their buffers back
}

void MioComponent::statusUpdate(u32) {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED); // captures resume delivery
}

void MioComponent::cancelTransfer(u32) {
    if (kind_ == MioKind::Capture) kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}

u32 MioComponent::TransferFace::readRequest() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}

void MioComponent::TransferFace::readDone() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}

bool MioComponent::capQueryInterface(const MioUuid& uuid, void** out) {
    if (!(uuid == MIO_CAP_CONFIG_UUID)) return false;
    *out = static_cast<MioCapConfig*>(&cap_);
    return true;
}

s32 MioComponent::getParametersSync(void*, const char*, PvmiKvp**, s32*, void*) {
    return MIO_FAILURE; // outputs return nothing; captures answer their keys
}

s32 MioComponent::releaseParameters(void*, PvmiKvp* records, s32 count) {
    if (kind_ == MioKind::Capture) {
        if (records) allocator_->release(allocator_, records);
        return MIO_SUCCESS;
    }
    for (s32 i = 0; i < count; i++)
        if (records[i].key) allocator_->release(allocator_, word_ptr(records[i].key));
    if (count > 0) allocator_->release(allocator_, records);
    return MIO_SUCCESS;
}

void MioComponent::setParametersSync(void*, PvmiKvp*, s32, PvmiKvp**) {}

void MioComponent::CapFace::createContext() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}
void MioComponent::CapFace::setContextParameters() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}
void MioComponent::CapFace::DeleteContext() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}
u32 MioComponent::CapFace::setParametersAsync() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}
u32 MioComponent::CapFace::getCapabilityMetric() {
    kit_leave(KIT_LEAVE_NOT_SUPPORTED);
}

s32 MioComponent::AllocateKvp(PvmiKvp** records, const char* key, s32 count) {
    u32 length = u32(strlen(key));
    u32 each = sizeof(PvmiKvp) + length + 1;
    KitAllocator* a = allocator_;
    u8* block = nullptr;
    s32 left = kit_trap_do([&] { block = static_cast<u8*>(kit_alloc_or_leave(a, u32(count) * each)); });
    if (left) {
        stdio_printf("%s::AllocateKvp: Error - kvp allocation failed\n", Name());
        return -3;
    }
    auto* r = reinterpret_cast<PvmiKvp*>(block);
    char* text = reinterpret_cast<char*>(block + u32(count) * sizeof(PvmiKvp));
    for (s32 i = 0; i < count; i++) {
        char* copy = text + u32(i) * (length + 1);
        memcpy(copy, key, length + 1);
        r[i] = {};
        r[i].key = ptr_word(copy);
        r[i].length = s32(length);
        r[i].capacity = s32(length + 1);
    }
    *records = r;
    return MIO_SUCCESS;
}

void MioComponent::NotifierRun(MioNotifier*) {
    RunIfNotReady(0); // the capture components' notifiers: the owner's Run does the work
}

MioNotifier* MioComponent::StartNotifier(const char* name) {
    void* memory = allocator_->allocate(allocator_, sizeof(MioNotifier));
    if (!memory) return nullptr;
    auto* n = new (memory) MioNotifier(name, this);
    if (!n->AddToScheduler()) {
        n->~MioNotifier();
        allocator_->release(allocator_, memory);
        return nullptr;
    }
    n->SetBusy();
    return n;
}

void MioComponent::EndNotifier(MioNotifier* n) {
    if (!n) return;
    n->RemoveFromScheduler();
    n->~MioNotifier();
    allocator_->release(allocator_, n);
}

// Armed again before the owner's work, so that a completion arriving while the owner works
// makes it run once more instead of being lost.
void MioNotifier::Run() {
    runs_++;
    SetBusy();
    owner_->NotifierRun(this);
}
