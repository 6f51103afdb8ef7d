// The application launcher: launches applications of the table into new containers, keeps the
// stack of running containers (front on top; the root container below it and the magic
// container beside it are never stacked), switches between them and carries quit requests from
// one container to the next. Launches and switches are posted to the launcher's sink and run on
// the event loop's thread in context 0; the other operations take the launcher's recursive lock
// and do nothing (answering 0 or false) before the launcher exists.
#pragma once

#include <cstdint>

#include "browser/framework/apps/NqAppStack.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/event/nq_event_sink.h"

class NqApplication;

// The magic application's command: dismiss every dialog and layer above the application.
constexpr uint32_t kDie_Command = 0x64696521; // 'die!'

class NqAppLauncher : public NqEventSink {
  public:
    // Posted; any thread. Launch takes the init-args event (nil allowed).
    static void Launch(const char* name, bool isServiceInit, NqEvent* initArgs);
    static void SwitchTo(uint32_t acID);
    static void SwitchToRoot();

    // Locked; any thread.
    static uint32_t GetFrontACID();
    static uint32_t GetFrontAppID();
    static uint32_t GetRootACID();
    static uint32_t GetMagicACID();
    static bool RequestQuitFront();
    static void QuitAll();
    static void ReturnToIdle();
    static void SetMagicAppKeys(bool holdsKeys);
    static bool MagicHoldsKeys();
    static bool IsMagicApp(uint32_t appID);
    static void BroadcastToStack(const NqEvent* event);
    static void AddFrontListener(uint32_t sinkID);
    static void RemoveFrontListener(uint32_t sinkID);
    static int32_t CountInstances(const char* name);
    static const char* GetAppName(uint32_t acID);
    static void ShowTop();
    // Brings a running container to the front (message 0 when new, else 4), as a launch or
    // switch does; a host loop that builds its own container shows it this way.
    static void SetFront(uint32_t acID, bool isNew);
    // The container's application accepted a quit request (quitEvent) or an exception ended it
    // (nil): answers whether the launcher accepted the end.
    static bool ContainerEnded(uint32_t acID, NqEvent* quitEvent);
    static bool IsStackEmpty();
    // The stacked container ids, bottom first; answers the count (ids may be nil to count).
    static int32_t GetStack(uint32_t* ids, int32_t room);
    // Each table row's name and attribute word, appended in table order.
    static void ListApps(NqTArray<const char*>* names, NqTArray<uint32_t>* attributes);
    static bool IsShutdownRequest(const NqEvent* event);

    // The life cycle: made at the services level, started at the first application level,
    // every application quit when the application levels end, deleted last.
    static void Create();
    static void Start();
    static void QuitAllForShutdown();
    static void DestroyInstance(); // the instance's Destroy is the sink's own operation

    bool HandleEvent(NqEvent* event) override;

  private:
    NqAppLauncher();
    ~NqAppLauncher() override;
    bool launchByName(const char* name, bool isServiceInit, NqEvent* initArgs);
    void setFront(uint32_t acID, bool isNew);
    void push(uint32_t acID);
    void postQuit(uint32_t acID, bool quitAll, bool shutdown);

    uint32_t fFrontACID = 0;
    uint32_t fFrontAppID = 0;
    uint32_t fRootAC = 0;
    NqAppStack fStack;
    NqMID* fFrontListeners = nullptr;
    bool fMagicHasKeys = false;

};

// The life cycle's names for the launcher's life: creation (services level), start (first
// application level), the quit of all (a stop of the applications), shutdown and the end.
void NqAppLauncher_Start();
void NqAppLauncher_LaunchRoot();
void NqAppLauncher_QuitAll();
void NqAppLauncher_Shutdown();
void NqAppLauncher_Stop();

// The launcher's sink and root container as the posted operations read them (0 before the
// launcher exists).
extern volatile uint32_t gAppLauncherSinkID;
extern volatile uint32_t gAppLauncherRootAC;
