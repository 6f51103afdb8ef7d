// browse fetch's provisioning options: --config FILE ("KEY VALUE" lines into the configuration
// store), --proxy http://HOST:PORT (one logical proxy with an HTTP physical proxy on that port;
// wsp:// a CO-WSP one, wsps:// a CO-SEC-WSP one), or else one access point "INTERNET" with the
// internet flag on the host's bearer (direct connections); --describe prints the Describe text
// of the proxy the selection gives for the URL, one member a line. On a fake ms clock.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_net_proxy_instance.h"
#include "browser/engine/framework/net/proxy/proxy_find.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/event/nq_timer.h"
#include "browser/framework/net/nq_net_timer.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_words.h"

namespace {

uint32_t gFakeMs = 1000;
uint32_t fake_ms() {
    return gFakeMs;
}

bool load_config(const char* path) {
    std::vector<std::string> lines;
    if (!browse_read_script(path, &lines)) return false;
    for (size_t n = 0; n < lines.size(); n++) {
        std::string line = lines[n];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line[at] == '#') continue;
        size_t sp = line.find(' ', at);
        std::string key = line.substr(at, sp == std::string::npos ? sp : sp - at);
        std::string value = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (value.empty() || !NqConfigSetString(key.c_str(), value.c_str())) {
            fprintf(stderr, "browse: %s:%zu: not a key and a value the store takes: %s\n", path,
                    n + 1, line.c_str());
            return false;
        }
    }
    return true;
}

bool set(const char* key, const char* value) {
    return NqConfigSetString(key, value);
}

bool internet_access_point() {
    return set("phone:napdef..0.napid", "INTERNET") && set("phone:napdef..0.internet", "t") &&
           set("phone:napdef..0.bearer..0", "GSM-GPRS");
}

// http://HOST:PORT, wsp://HOST:PORT or wsps://HOST:PORT.
bool provision_proxy(const char* url) {
    static const struct {
        const char* scheme;
        const char* service;
    } kKinds[] = {{"http://", "HTTP"}, {"wsp://", "CO-WSP"}, {"wsps://", "CO-SEC-WSP"}};
    const char* service = nullptr;
    const char* rest = nullptr;
    for (const auto& k : kKinds)
        if (!strncmp(url, k.scheme, strlen(k.scheme))) {
            service = k.service;
            rest = url + strlen(k.scheme);
        }
    if (!service) return false;
    const char* colon = strrchr(rest, ':');
    if (!colon || colon == rest || strchr(colon, '/')) return false;
    std::string host(rest, size_t(colon - rest));
    std::string port(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(port) < 1 || std::stol(port) > 65535 || host.size() > 64)
        return false;
    const char* p = "browser:pxlogical..0.pxphysical..0";
    return internet_access_point() && set("browser:pxlogical..0.proxy-id", "proxy") &&
           set((std::string(p) + ".pxaddr").c_str(), host.c_str()) &&
           set((std::string(p) + ".pxaddr-fqdn").c_str(), host.c_str()) &&
           set((std::string(p) + ".to-napid..0").c_str(), "INTERNET") &&
           set((std::string(p) + ".port..0.portnbr").c_str(), port.c_str()) &&
           set((std::string(p) + ".port..0.service..0").c_str(), service);
}

} // namespace

bool browse_provision_proxy(const char* url) {
    return provision_proxy(url);
}

bool browse_load_config(const char* path) {
    return load_config(path);
}

int browse_fetch_provision(const char* config, const char* proxy) {
    if (config && !load_config(config)) return 2;
    if (proxy && !provision_proxy(proxy)) {
        fprintf(stderr, "browse: --proxy takes http://HOST:PORT, wsp://HOST:PORT or "
                        "wsps://HOST:PORT (a port of 1 to 65535): %s\n", proxy);
        return 2;
    }
    if (!config && !proxy && !internet_access_point()) {
        fprintf(stderr, "browse: cannot provision the access point\n");
        return 2;
    }
    return 0;
}

int browse_fetch_describe(const char* url, const char* config, const char* proxy) {
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqTimer_SetClock(fake_ms);
    NqConfigAdminStart();
    NetTimerInit();
    ProxyModuleStart();
    int rc = browse_fetch_provision(config, proxy);
    NqNetProxyInstance* found = rc == 0 ? ProxyFindByUrl(url) : nullptr;
    if (rc == 0 && !found) {
        fprintf(stderr, "browse: fetch %s: no proxy carries it\n", url);
        rc = 3;
    }
    if (found) {
        found->fMethods->GetState(found); // a group chooses its member
        char text[2048];
        found->fMethods->Describe(found, text, sizeof text);
        size_t n = strlen(text);
        printf("%s%s", text, n && text[n - 1] == '\n' ? "" : "\n");
        ProxyRelease(found);
    }
    ProxyModuleStop();
    NetTimerStop();
    NqConfigAdminStop();
    NqTimer_SetClock(nullptr);
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
