// The tests' recording application and its log.
#include "tests/browser/apps/recording_app.h"

#include <cstdio>
#include <cstring>

#include "browser/finder/NqProxyApplication.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/event/nq_event_classes.h"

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

// A service-proxy application under a row's name that notes what reaches it.
class RecordingApp : public NqProxyApplication {
  public:
    explicit RecordingApp(const char* name) : NqProxyApplication(0), fName(name) {
        setOpaque(true);
    }
    bool HandleEvent(NqEvent* e) override {
        if (NqServiceEvent* s = NqServiceEvent::FromEvent(e)) {
            const char* url = s->getURL();
            uint16_t m = s->getFast16();
            note("%s service %s %d", fName, url ? url : "-", m);
            if (m == NqServiceEvent::kRequest || m == NqServiceEvent::kRequestPreview)
                if (NqEvent* response = s->getResponse()) {
                    NqServiceEvent::SetResult(response, 1);
                    NqEvent::Post(response);
                }
            return true;
        }
        if (e->getType() == kApp_NqEvent) note("%s%s app %d", fName, "", e->getFast16());
        return NqProxyApplication::HandleEvent(e);
    }

  private:
    const char* fName;
};
} // namespace

const char* recording_app_log() {
    return g_log;
}

void recording_app_note(const char* line) {
    note("%s%s", line, "", 0);
}

void recording_app_clear() {
    g_length = 0;
    g_log[0] = '\0';
}

NqApplication* recording_app_make(const char* name) {
    return new RecordingApp(name);
}
