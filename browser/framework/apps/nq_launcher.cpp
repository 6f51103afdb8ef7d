// The launcher's sink: launch and switch requests, the front, the end of a container and the
// locked queries.
#include "browser/framework/apps/NqAppLauncher.h"

#include <cstring>

#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/apps/nq_launcher_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/view/NqAppContainer.h"

NqMutex gAppLauncherLock;
NqAppLauncher* gAppLauncher;
uint32_t gMagicACID;

namespace {
const char kQuitAll[] = "AL:QuitAll";
const char kShutdown[] = "AL:Shutdown";

void post_app_message(uint32_t acID, uint16_t message) {
    NqEvent::PostTo(new NqAppEvent(message, acID), acID);
}

} // namespace

uint32_t NqAppLauncher_CreateContainer(const char* name, NqApplicationFactory factory) {
    uint32_t ac = NqAppContainer::Create(name, factory);
    NqSetCurrAppCtx(0); // the launcher's own context again
    return ac;
}

NqAppLauncher::NqAppLauncher() = default;

NqAppLauncher::~NqAppLauncher() {
    fStack.clear();
    NqAutoMidArrayEditor l(&fFrontListeners, sizeof(uint32_t));
    l.SetCount(0, kNqMemSeverityFatal);
}

void NqAppLauncher::postQuit(uint32_t acID, bool quitAll, bool shutdown) {
    NqAppEvent* e = new NqAppEvent(NqAppEvent::kRequestQuit, acID);
    if (quitAll) e->addBool(kQuitAll, true);
    if (shutdown) e->addBool(kShutdown, true);
    NqEvent::PostTo(e, acID);
}

void NqAppLauncher::push(uint32_t acID) {
    if (!NQ_CHECK_MSG(acID != fRootAC, "Cannot push root app on stack")) return;
    fStack.push(acID);
}

void NqAppLauncher::setFront(uint32_t acID, bool isNew) {
    if (acID == fFrontACID) return;
    if (fFrontACID) post_app_message(fFrontACID, 3);
    fFrontACID = acID;
    fFrontAppID = NqAppContainerList::ACToAppID(acID);
    NQ_ASSERT_MSG(fFrontAppID, "fFrontAppID");
    NqEvent::SetReceiver(kFrontApp_Receiver, fMagicHasKeys ? gMagicACID : acID);
    NqEvent::PostTo(new NqEvent(kACActivate_EventType, acID), acID);
    post_app_message(acID, isNew ? 0 : NqAppEvent::kResume);
    int32_t n = NqArrayMid_Count(fFrontListeners);
    for (int32_t i = n - 1; i >= 0; i--) {
        uint32_t id;
        {
            NqAutoMidArray a(fFrontListeners, sizeof(uint32_t));
            id = a.get<uint32_t>(i);
        }
        NqEvent::PostTo(new NqEvent(kNotify_NqEvent, id), id);
    }
}

bool NqAppLauncher::launchByName(const char* name, bool isServiceInit, NqEvent* initArgs) {
    const NqAppTableRow* row = NqAppTable::Find(name);
    if (!row) {
        // Nothing is created; the request that asked for it hears that it was not served.
        NqServiceEvent::AnswerAndDelete(initArgs, 0);
        return false;
    }
    const char* rowName = row->name();
    uint32_t ac = 0;
    bool isNew = false;
    if (row->mode == NqAppTable::kSingleInstance) ac = NqAppContainerList::FindByName(rowName);
    if (!ac) {
        ac = NqAppLauncher_CreateContainer(rowName, row->factory);
        isNew = ac != 0;
    }
    NQ_ASSERT(ac == 0 || ac != fRootAC);
    if (!ac) {
        NqServiceEvent::AnswerAndDelete(initArgs, 0);
        return false;
    }
    if (initArgs) {
        NqServiceEvent* request = NqServiceEvent::FromEvent(initArgs);
        uint16_t message = request ? request->getMessage() : 0;
        NqEvent::PostTo(initArgs, NqAppContainerList::ACToAppID(ac));
        if (message == NqServiceEvent::kRequestPreview) {
            if (isNew) postQuit(ac, false, false);
            return true;
        }
    }
    if (ac != fFrontACID) push(ac);
    if (isServiceInit) post_app_message(ac, 1);
    setFront(ac, isNew);
    return true;
}

bool NqAppLauncher::HandleEvent(NqEvent* e) {
    if (e->getType() != kNotify_NqEvent) return NqEventSink::HandleEvent(e);
    gAppLauncherLock.lock();
    NqAutoMutex guard(&gAppLauncherLock);
    bool handled = false;
    int32_t target;
    if (const char* name = e->findString("launch-me")) {
        NqEvent* initArgs = e->detachEvent("init-args");
        if (initArgs && initArgs->getType() != kService_NqEvent) {
            delete initArgs;
            initArgs = nullptr;
        }
        bool service = false;
        e->findBool("isServiceInit", &service);
        launchByName(name, service, initArgs);
        handled = true;
    } else if (e->findInt("switch-to-ac", &target)) {
        uint32_t ac = uint32_t(target);
        if (fStack.contains(ac)) {
            fStack.bringToTop(ac);
            setFront(ac, false);
        } else if (ac == fRootAC) {
            setFront(ac, false);
        } else {
            const char* name = NqAppContainerList::ACToAppName(ac);
            NQ_ASSERT(NqAppContainerList::ACToAppID(ac) != 0);
            NQ_ASSERT(name != nullptr);
            if (name) launchByName(name, false, nullptr);
        }
        handled = true;
    }
    gAppLauncherLock.unlock();
    return handled || NqEventSink::HandleEvent(e);
}

// --- the end of a container --------------------------------------------------------------------

bool NqAppLauncher::IsShutdownRequest(const NqEvent* e) {
    if (!e || NqAppEvent::GetMessage(e) != NqAppEvent::kRequestQuit) return false;
    return e->hasBool(kShutdown, true) || (e->getFast32() & NqAppEvent::kQuitBit1);
}

bool NqAppLauncher::ContainerEnded(uint32_t acID, NqEvent* quit) {
    gAppLauncherLock.lock();
    NqAppLauncher* l = gAppLauncher;
    if (!l) {
        gAppLauncherLock.unlock();
        return false;
    }
    NqAutoMutex guard(&gAppLauncherLock);
    bool close = quit ? (quit->getFast32() & NqAppEvent::kQuitBit0) != 0 : true;
    bool quitAll = quit && quit->hasBool(kQuitAll, true);
    bool shutdown = quit && quit->hasBool(kShutdown, true);
    l->fStack.remove(acID);
    NqEventQ::Flush(NqEventSink::IDToAppCtx(acID));
    if (uint32_t top = l->fStack.top()) {
        if (quitAll) {
            l->postQuit(top, true, shutdown);
        } else {
            NQ_ASSERT(!shutdown);
            l->setFront(top, false);
        }
    } else if (shutdown) {
        if (acID == l->fRootAC) {
            l->fFrontACID = l->fFrontAppID = 0;
            l->fRootAC = gAppLauncherRootAC = 0;
        } else if (l->fRootAC) {
            l->postQuit(l->fRootAC, true, true);
        }
    } else {
        SwitchToRoot();
    }
    bool accepted = !l->fStack.contains(acID);
    if (accepted && close) NqEvent::PostTo(new NqEvent(kACClose_EventType, acID), acID);
    gAppLauncherLock.unlock();
    return accepted;
}

// --- the locked queries ------------------------------------------------------------------------

#define LOCKED(default_value, expr)                                                                \
    gAppLauncherLock.lock();                                                                       \
    NqAppLauncher* l = gAppLauncher;                                                               \
    auto result = l ? (expr) : (default_value);                                                    \
    gAppLauncherLock.unlock();                                                                     \
    return result

uint32_t NqAppLauncher::GetFrontACID() {
    LOCKED(0u, l->fFrontACID);
}

uint32_t NqAppLauncher::GetFrontAppID() {
    LOCKED(0u, l->fFrontAppID);
}

uint32_t NqAppLauncher::GetRootACID() {
    LOCKED(0u, l->fRootAC);
}

uint32_t NqAppLauncher::GetMagicACID() {
    LOCKED(0u, gMagicACID);
}

bool NqAppLauncher::MagicHoldsKeys() {
    LOCKED(false, l->fMagicHasKeys);
}

bool NqAppLauncher::IsStackEmpty() {
    LOCKED(true, l->fStack.top() == 0);
}

int32_t NqAppLauncher::CountInstances(const char* name) {
    return NqAppContainerList::CountByName(name);
}

const char* NqAppLauncher::GetAppName(uint32_t acID) {
    return NqAppContainerList::ACToAppName(acID);
}

// The container list is asked after the launcher's lock is given back: a dispatch pass holds
// the list's lock while a container's end takes the launcher's, so another thread must never
// wait for the list while it holds the launcher.
bool NqAppLauncher::IsMagicApp(uint32_t appID) {
    uint32_t magic = GetMagicACID();
    return appID != 0 && magic && NqAppContainerList::ACToAppID(magic) == appID;
}

int32_t NqAppLauncher::GetStack(uint32_t* ids, int32_t room) {
    gAppLauncherLock.lock();
    int32_t n = gAppLauncher ? gAppLauncher->fStack.copy(ids, room) : 0;
    gAppLauncherLock.unlock();
    return n;
}

bool NqAppLauncher::RequestQuitFront() {
    gAppLauncherLock.lock();
    NqAppLauncher* l = gAppLauncher;
    bool posted = false;
    if (l) {
        uint32_t top = l->fStack.top();
        if (top) {
            NQ_ASSERT_MSG(l->fFrontACID == top, "fFrontACID == topAC");
            l->postQuit(top, false, false);
            posted = true;
        } else {
            NQ_ASSERT_MSG(l->fFrontACID == l->fRootAC, "fFrontACID == fRootAC");
        }
    }
    gAppLauncherLock.unlock();
    return posted;
}

void NqAppLauncher::QuitAll() {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher) {
        uint32_t target = l->fStack.top();
        if (!target) target = l->fRootAC;
        NQ_ASSERT_MSG(target == l->fFrontACID, "targetACID == fFrontACID");
        if (target) l->postQuit(target, true, true);
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::ReturnToIdle() {
    uint32_t magic = GetMagicACID();
    if (uint32_t magicApp = magic ? NqAppContainerList::ACToAppID(magic) : 0) {
        NqCmdEvent die(kDie_Command, 0, magicApp);
        NqEvent::Send(&die);
    }
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher) {
        if (uint32_t top = l->fStack.top())
            l->postQuit(top, true, false);
        else
            NQ_ASSERT_MSG(l->fFrontACID == l->fRootAC, "fFrontACID == fRootAC");
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::SetMagicAppKeys(bool holdsKeys) {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher; l && l->fMagicHasKeys != holdsKeys) {
        l->fMagicHasKeys = holdsKeys;
        NqEvent::SetReceiver(kFrontApp_Receiver, holdsKeys ? gMagicACID : l->fFrontACID);
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::BroadcastToStack(const NqEvent* event) {
    if (!NQ_CHECK(event != nullptr)) return;
    // Every entry, however deep the stack: each copy goes to the container's application.
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher) l->fStack.broadcast(event, NqAppContainerList::ACToAppID);
    gAppLauncherLock.unlock();
}

void NqAppLauncher::AddFrontListener(uint32_t sinkID) {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher) {
        NqAutoMidArrayEditor a(&l->fFrontListeners, sizeof(uint32_t));
        a.Write(-1, 1, &sinkID, kNqMemSeverityFatal);
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::RemoveFrontListener(uint32_t sinkID) {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher; l && l->fFrontListeners) {
        int32_t at = -1;
        {
            NqAutoMidArray a(l->fFrontListeners, sizeof(uint32_t));
            for (int32_t i = 0; i < a.count() && at < 0; i++)
                if (a.get<uint32_t>(i) == sinkID) at = i;
        }
        if (at >= 0) {
            NqAutoMidArrayEditor a(&l->fFrontListeners, sizeof(uint32_t));
            a.RemoveAt(at, nullptr);
        }
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::ShowTop() {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher) {
        if (uint32_t top = l->fStack.top())
            l->setFront(top, false);
        else
            SwitchToRoot();
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::SetFront(uint32_t acID, bool isNew) {
    gAppLauncherLock.lock();
    if (NqAppLauncher* l = gAppLauncher; l && acID) l->setFront(acID, isNew);
    gAppLauncherLock.unlock();
}

void NqAppLauncher::ListApps(NqTArray<const char*>* names, NqTArray<uint32_t>* attributes) {
    for (const NqAppTableRow* r = NqAppTable::First(); r; r = NqAppTable::Next(r)) {
        if (names) names->Append(r->name());
        if (attributes) attributes->Append(r->attributes);
    }
}
