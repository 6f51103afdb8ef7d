// The launcher's life: creation, the start with the root and magic containers, the quit of
// every application at shutdown and the end; and the stack of container ids.
#include "browser/framework/apps/NqAppContainerList.h"
#include "browser/framework/apps/NqAppLauncher.h"
#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/apps/nq_launcher_internal.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/view/NqAppContainer.h"

namespace {
// The suite's own start-up application: none in this build.
const char kSuiteStartupAppName[] = "";

// Main-loop steps until one reports the suite idle (bounded, so that a loop that never settles
// cannot hold the shutdown for ever).
void run_until_idle() {
    for (int32_t i = 0; i < 1000000; i++)
        if (NqEvent_Step()) return;
}
} // namespace

void NqAppLauncher::Create() {
    gAppLauncherLock.lock();
    if (NQ_CHECK_MSG(gAppLauncher == nullptr, "gAppLauncher == nil")) {
        NQ_ASSERT(NqGetCurrAppCtx() == 0);
        gAppLauncher = new NqAppLauncher;
        gAppLauncherSinkID = gAppLauncher->getSinkID();
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::Start() {
    gAppLauncherLock.lock();
    NqAutoMutex guard(&gAppLauncherLock);
    NqAppLauncher* l = gAppLauncher;
    if (l) {
        NqApplicationFactory root = DevGetRootAppFactory();
        if (!root) root = NqDefaultRootApp;
        NQ_ASSERT_MSG(root, "rootAppFactory");
        l->fRootAC = NqAppLauncher_CreateContainer("root-app", root);
        gAppLauncherRootAC = l->fRootAC;
        if (l->fRootAC) l->setFront(l->fRootAC, true);
        gMagicACID = NqAppLauncher_CreateContainer("magic-app", NqMagicApp_Factory);
        if (gMagicACID) {
            NqEvent::PostTo(new NqEvent(kACActivate_EventType, gMagicACID), gMagicACID);
            NqEvent::PostTo(new NqAppEvent(0, gMagicACID), gMagicACID);
        }
        const char* names[] = {DevGetStartupAppName(), kSuiteStartupAppName};
        for (const char* name : names)
            if (name && *name) Launch(name, false, nullptr);
    }
    gAppLauncherLock.unlock();
}

void NqAppLauncher::QuitAllForShutdown() {
    for (int32_t round = 0; round < NQ_MAX_APPS && !NqAppContainerList::IsEmpty(); round++) {
        // Each request ends one container and asks the next; a round that changes nothing (an
        // application that keeps refusing) stops asking.
        for (int32_t i = 0; i < NQ_MAX_APPS * 2; i++) {
            uint32_t top, root;
            gAppLauncherLock.lock();
            top = gAppLauncher ? gAppLauncher->fStack.top() : 0;
            root = gAppLauncher ? gAppLauncher->fRootAC : 0;
            gAppLauncherLock.unlock();
            if (!top && !root) break;
            int32_t before = NqAppContainerList::Count();
            QuitAll();
            run_until_idle();
            if (NqAppContainerList::Count() == before) break;
        }
        NqEvent close(kACClose_EventType, 0);
        NqAppContainerList::Broadcast(&close);
        run_until_idle();
    }
    gAppLauncherLock.lock();
    if (gAppLauncher)
        gAppLauncher->fFrontACID = gAppLauncher->fFrontAppID = gAppLauncher->fRootAC = 0;
    gAppLauncherRootAC = 0;
    gMagicACID = 0;
    gAppLauncherLock.unlock();
}

void NqAppLauncher::DestroyInstance() {
    gAppLauncherLock.lock();
    NqAppLauncher* l = gAppLauncher;
    if (NQ_CHECK_MSG(l != nullptr, "gAppLauncher != nil")) {
        gAppLauncher = nullptr;
        gAppLauncherSinkID = 0;
        gAppLauncherRootAC = 0;
        gMagicACID = 0;
        l->Release();
    }
    gAppLauncherLock.unlock();
}

// --- the life cycle's names for these ------------------------------------------------------------

// The launcher is a sink of context 0: a services group started before the core (without
// events) makes none, and its stop then has none to end.
void NqAppLauncher_Start() {
    if (NqEvent_Started()) NqAppLauncher::Create();
}
void NqAppLauncher_LaunchRoot() {
    NqAppLauncher::Start();
}
void NqAppLauncher_QuitAll() {
    NqAppLauncher::QuitAll();
}
void NqAppLauncher_Shutdown() {
    NqAppLauncher::QuitAllForShutdown();
}
void NqAppLauncher_Stop() {
    if (gAppLauncherSinkID) NqAppLauncher::DestroyInstance();
}
