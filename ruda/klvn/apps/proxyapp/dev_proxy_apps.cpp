// The port's applications in the suite's table: the root application the launcher creates
// first, and the cycle proxy the Java side starts and refreshes. The table's device rows and
// start-up choices are here too.
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqApplication.h"
#include "ruda/klvn/devlayer/dev_loop.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

// The provisioning launch belongs to the Java side's configuration bridge; programs built
// without it have none pending.
bool DevProvisioningLaunchPending() __attribute__((weak));

namespace {

constexpr const char kCycleProxyName[] = "Veltra_Cycle_Proxy_App";
constexpr const char kContentProxyName[] = "Veltra_Proxy_App";
constexpr const char kDataFromDevice[] = "data_from_device";

class RootApp : public NqProxyApplication {
  public:
    RootApp() : NqProxyApplication(0) { setOpaque(true); }
    void activated(bool active) override {
        if (!fActivatedOnce) {
            fActivatedOnce = 1;
            return;
        }
        if (!active) return;
        if (DevProvisioningLaunchPending && DevProvisioningLaunchPending()) return;
        gDevRootViewStopPending = 1;
        if (DevSendQuitCommand) DevSendQuitCommand();
    }

  private:
    uint8_t fActivatedOnce = 0;
};

class CycleProxyApp;
CycleProxyApp* g_cycle_proxy;
bool g_refresh_pending;

class CycleProxyApp : public NqApplication {
  public:
    CycleProxyApp() : NqApplication(0) {
        DevPrintText("Calling constructor\n");
        g_cycle_proxy = this;
    }
    ~CycleProxyApp() override {
        DevPrintText("Calling destructor\n");
        if (g_cycle_proxy == this) g_cycle_proxy = nullptr;
    }
    bool HandleEvent(NqEvent* e) override {
        if (e->findMetaData(kDataFromDevice)) return true;
        return NqApplication::HandleEvent(e);
    }
    void activated(bool active) override { fActive = active; }
    // The application's own commands arrive as application events: message 0 with the flag
    // in the payload.
    bool handleAppEvent(uint16_t message, NqEvent* e) override {
        if (message == 0) return command(e->getFast32() != 0);
        return NqApplication::handleAppEvent(message, e);
    }
    bool command(bool on) {
        bool used = NqApplication::handleAppEvent(0, nullptr);
        if (!on && g_refresh_pending) {
            g_refresh_pending = false;
            refresh();
        }
        return used;
    }
    void refresh() {
        invalidate();
        activate(true);
    }
    bool isActive() const { return fActive; }

  private:
    bool fActive = false;
};

const NqAppTableRow kDeviceRows[] = {
    {[]() -> const char* { return kContentProxyName; }, DevNewContentProxyApp, 0,
     NqAppTable::kMultiInstance},
    {[]() -> const char* { return kCycleProxyName; }, DevNewCycleProxyApp, 0,
     NqAppTable::kSingleInstance},
};

} // namespace

NqApplication* DevNewRootApp() {
    return new RootApp;
}

NqApplication* DevNewCycleProxyApp() {
    return new CycleProxyApp;
}

NqApplication* DevCycleProxy() {
    return g_cycle_proxy;
}

// The Java side asks on its own thread: the refresh is marked pending and, while a cycle proxy
// lives, its command with false is posted to it, so the refresh runs on the loop.
void DevRefreshCycleProxy() {
    g_refresh_pending = true;
    if (CycleProxyApp* app = g_cycle_proxy) {
        NqAppEvent* command = new NqAppEvent(0, app->getSinkID());
        command->setFast32(0);
        NqEvent::Post(command);
    }
}

bool DevCycleProxyRefreshPending() {
    return g_refresh_pending;
}

bool DevCycleProxyIsActive() {
    return g_cycle_proxy && g_cycle_proxy->isActive();
}

bool DevCycleProxyCommand(NqApplication* app, bool on) {
    if (!app || app != g_cycle_proxy) return false;
    return g_cycle_proxy->command(on);
}

int32_t DevGetDeviceAppCount() {
    return 2;
}
const NqAppTableRow* DevGetDeviceAppTable() {
    return kDeviceRows;
}
NqApplicationFactory DevGetRootAppFactory() {
    return DevNewRootApp;
}
const char* DevGetStartupAppName() {
    return ""; // the port has no start application
}
