// Stand-ins for the neighbours of the applications, launcher and services until they exist:
// the provisioning agent's application (a service-proxy application that notes what reaches
// it), and the recording application the launcher's tests give other rows.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/apps/apps_standin.h"
#include "browser/framework/apps/nq_apps_neighbours.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/view/NqApplication.h"
#include "ruda/klvn/apps/proxyapp/dev_proxy_apps.h"

namespace {
char g_log[8192];
size_t g_length;

void note(const char* format, const char* a, const char* b, int32_t n) {
    char line[256];
    int len = snprintf(line, sizeof line, format, a, b, n);
    if (len < 0 || g_length + size_t(len) + 1 >= sizeof g_log) return;
    memcpy(g_log + g_length, line, size_t(len));
    g_length += size_t(len);
    g_log[g_length++] = '\n';
    g_log[g_length] = '\0';
}

// A service-proxy application under the name of the one it stands for that notes what reaches
// it.
class StandinApp : public NqProxyApplication {
  public:
    explicit StandinApp(const char* name) : NqProxyApplication(0), fService(name) {
        setOpaque(true);
    }
    bool HandleEvent(NqEvent* e) override;

  private:
    const char* fService;
};

NqApplication* make(const char* name) {
    return new StandinApp(name);
}

} // namespace

// Notes what reaches it under its service's name.
bool StandinApp::HandleEvent(NqEvent* e) {
    const char* name = fService;
    if (NqServiceEvent* s = NqServiceEvent::FromEvent(e)) {
        const char* url = s->getURL();
        note("%s service %s %d", name, url ? url : "-", s->getFast16());
        // A request is served at once: its response (if any) is answered with 1.
        uint16_t m = s->getFast16();
        if (m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview)
            if (NqEvent* response = s->getResponse()) {
                NqServiceEvent::SetResult(response, 1);
                NqEvent::Post(response);
            }
        return true;
    }
    if (e->getType() == kApp_NqEvent) note("%s%s app %d", name, "", e->getFast16());
    return NqProxyApplication::HandleEvent(e);
}

const char* nq_apps_standin_log() {
    return g_log;
}

void nq_apps_standin_note(const char* line) {
    note("%s%s", line, "", 0);
}

void nq_apps_standin_clear() {
    g_length = 0;
    g_log[0] = '\0';
}

NqApplication* provagentapp() {
    return make("provagentapp");
}
NqApplication* nq_apps_standin_make(const char* name) {
    return make(name);
}
