// browse request: one fetch through the suite's HTTP request object on the host, every network
// event it posts printed as it is handled.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "browser/engine/framework/net/nq_http_request.h"
#include "browser/engine/framework/netinet/netinet_host_loop.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_certificate.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseRequestUsage[] =
    "       browse request [--root DIR] [--method M] [--header 'N: V']... [--body FILE]\n"
    "                      [--save FILE] URL...\n"
    "\n"
    "request fetches each URL in turn (M: GET, POST, PUT or HEAD; GET by default) with the\n"
    "        \"phone:\" keys of the files below DIR/phone over the request manager and the HTTP\n"
    "        client, and prints each network event as it comes:\n"
    "          start STATUS, then (over TLS) certificate SUBJECT of the server and security\n"
    "          CIPHER (the suite of the connection), and\n"
    "          header NAME VALUE for each response header\n"
    "          data BYTES (the count; --save writes the data to FILE), end,\n"
    "          error STATUS BYTES (the kept error body's count),\n"
    "        then state N (the request's state when its events are over).\n";

namespace {

// The events of the fetch, printed; errors go no further (no dialog on the host).
class Printer : public NqHTTPRequest {
  public:
    FILE* save = nullptr;
    bool over = false;
    void onStart(int32_t status, MimeHeaderList* headers) override {
        printf("start %d\n", int(status));
        if (NqCertificate* c = GetServerCertificate()) {
            printf("certificate %s\n", c->text(NqCertificate::kSubject));
            c->Release();
        }
        if (NqSecInfo* info = GetSecurityInfo()) {
            printf("security %s\n", info->text());
            delete info;
        }
        print_headers(headers);
        if (headers) MimeHeaderFree(headers);
    }
    void onData(NqMID* data) override {
        int32_t n = data ? NqMidGetSize(data) : 0;
        printf("data %d\n", int(n));
        if (save && n > 0) {
            fwrite(NqMidLock(data), 1, size_t(n), save);
            NqMidUnlock(data);
        }
        if (data) NqMidUnref(data);
    }
    void onEnd() override {
        puts("end");
        over = true;
    }
    void onInterrupt() override {
        puts("interrupt");
        over = true;
    }
    void onError(int32_t status, MimeHeaderList* headers, NqMID* data) override {
        printf("error %d %d\n", int(status), int(data ? NqMidGetSize(data) : 0));
        if (headers) MimeHeaderFree(headers);
        if (data) NqMidUnref(data);
        over = true;
    }

  private:
    static void print_headers(MimeHeaderList* headers) {
        std::vector<char> text(1024);
        int32_t n;
        while (headers && (n = MimeHeaderListText(headers, text.data(), int32_t(text.size()))) < 0 &&
               text.size() < (1u << 20))
            text.resize(text.size() * 2);
        if (!headers || n <= 0) return;
        std::string all(text.data(), size_t(n));
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find("\r\n", at);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(at, end - at);
            size_t colon = line.find(": ");
            if (colon != std::string::npos)
                printf("header %s %s\n", line.substr(0, colon).c_str(),
                       line.substr(colon + 2).c_str());
            at = end + 2;
        }
    }
};

int usage(const char* why) {
    fprintf(stderr, "browse: request %s (see --help)\n", why);
    return 2;
}

int fetch(const char* method, const char* url, const std::vector<std::string>& headerLines,
          const char* bodyFile, const char* saveFile) {
    MimeHeaderList* headers = MimeHeaderNew();
    for (const std::string& line : headerLines) {
        size_t colon = line.find(':');
        std::string name = line.substr(0, colon == std::string::npos ? 0 : colon);
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ')
            value.erase(0, 1);
        if (name.empty() || !MimeHeaderAdd(headers, name.c_str(), value.c_str())) {
            MimeHeaderFree(headers);
            return usage(("takes no header '" + line + "'").c_str());
        }
    }
    NqMID* body = nullptr;
    if (bodyFile) {
        std::ifstream f(bodyFile, std::ios::binary);
        if (!f) {
            MimeHeaderFree(headers);
            fprintf(stderr, "browse: cannot read %s\n", bodyFile);
            return 2;
        }
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        body = NqMidNew(int32_t(bytes.size()));
        if (body && !bytes.empty()) {
            memcpy(NqMidLock(body), bytes.data(), bytes.size());
            NqMidUnlock(body);
        }
    }
    auto* r = new Printer;
    if (saveFile && !(r->save = fopen(saveFile, "wb"))) {
        fprintf(stderr, "browse: cannot write %s\n", saveFile);
        r->Release();
        MimeHeaderFree(headers);
        if (body) NqMidUnref(body);
        return 2;
    }
    constexpr int32_t kBlock = 2048;
    if (!strcmp(method, "GET"))
        r->Get(url, kBlock, headers);
    else if (!strcmp(method, "POST"))
        r->Post(url, body, kBlock, headers);
    else if (!strcmp(method, "PUT"))
        r->Put(url, body, kBlock, headers);
    else
        r->Head(url, headers);
    MimeHeaderFree(headers);
    if (body) NqMidUnref(body);
    NetinetHostRun([](void* p) { return static_cast<Printer*>(p)->over; }, r);
    printf("state %d\n", int(r->state()));
    if (r->save) fclose(r->save);
    r->Abort();
    r->Release();
    return 0;
}

} // namespace

int browse_request(int argc, char** argv) {
    const char* root = nullptr;
    const char* method = "GET";
    const char* bodyFile = nullptr;
    const char* saveFile = nullptr;
    std::vector<const char*> urls;
    std::vector<std::string> headerLines;
    for (int i = 2; i < argc; i++) {
        bool value = i + 1 < argc;
        if (!strcmp(argv[i], "--root") && value)
            root = argv[++i];
        else if (!strcmp(argv[i], "--method") && value)
            method = argv[++i];
        else if (!strcmp(argv[i], "--header") && value)
            headerLines.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--body") && value)
            bodyFile = argv[++i];
        else if (!strcmp(argv[i], "--save") && value)
            saveFile = argv[++i];
        else if (argv[i][0] != '-')
            urls.push_back(argv[i]);
        else
            return usage(("takes no " + std::string(argv[i])).c_str());
    }
    if (urls.empty()) return usage("needs a URL");
    bool known = false;
    for (const char* m : {"GET", "POST", "PUT", "HEAD"})
        known = known || !strcmp(method, m);
    if (!known) return usage(("knows no method " + std::string(method)).c_str());
    if (bodyFile && strcmp(method, "POST") && strcmp(method, "PUT"))
        return usage("takes a body only for POST and PUT");
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    NqConfigAdminStart();
    int rc = browse_load_phone_keys(root) ? 0 : 2;
    // The requests go over the network road: the request manager, the proxy selection (one
    // internet access point) and the HTTP client.
    std::string error;
    if (rc == 0 && !browse_road_start(BrowseFetchOptions{}, &error)) {
        fprintf(stderr, "browse: %s\n", error.c_str());
        rc = 2;
    }
    for (size_t i = 0; i < urls.size() && rc == 0; i++)
        rc = fetch(method, urls[i], headerLines, bodyFile, saveFile);
    browse_road_stop();
    NqConfigAdminStop();
    NqSysEvents_Stop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return rc;
}
