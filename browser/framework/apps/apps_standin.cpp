// Stand-ins for the neighbours of the applications, launcher and services until they exist:
// the applications of the table (each a service-proxy application that notes what reaches it),
// the engine's content types and URL resolution.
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

// A service-proxy application under the name of the one it stands for (nil: the root
// application) that notes what reaches it.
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

struct KnownType {
    const char* name;
    int32_t number;
    uint32_t flags;
};
// Flags: 1 markup, 2 shown by the engine, 4 an image type.
const KnownType kEngineTypes[] = {
    {"text/html", 1, 1},        {"text/plain", 2, 1},
    {"text/vnd.wap.wml", 3, 1}, {"application/xhtml+xml", 4, 1},
    {"image/gif", 5, 6},        {"image/jpeg", 6, 6},
    {"image/png", 7, 6},        {"image/vnd.wap.wbmp", 8, 6},
};
constexpr int32_t kFirstDeviceType = 30;

bool same_ignoring_case(const char* a, const char* b) {
    while (*a && *b &&
           tolower(static_cast<unsigned char>(*a)) == tolower(static_cast<unsigned char>(*b))) {
        a++;
        b++;
    }
    return *a == *b;
}
} // namespace

// Notes what reaches it under its service's name ("root-app" without one).
bool StandinApp::HandleEvent(NqEvent* e) {
    const char* name = fService ? fService : "root-app";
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

NqApplication* bsettings() {
    return make("bsettings");
}
NqApplication* provagentapp() {
    return make("provagentapp");
}
NqApplication* nq_apps_standin_make(const char* name) {
    return make(name);
}
NqApplication* NqDefaultRootApp() {
    return new StandinApp(nullptr);
}

int32_t ContentTypeFromString(const char* mimeType) {
    if (!mimeType) return 0;
    for (const KnownType& t : kEngineTypes)
        if (same_ignoring_case(t.name, mimeType)) return t.number;
    int32_t index;
    return NqService::FindDevContent(mimeType, &index) ? kFirstDeviceType + index : 0;
}

uint32_t ContentTypeGetFlags(int32_t type) {
    if (type >= kFirstDeviceType) return NqService::GetDevContentFlags(type - kFirstDeviceType);
    for (const KnownType& t : kEngineTypes)
        if (t.number == type) return t.flags;
    return 0;
}
