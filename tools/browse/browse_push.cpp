// browse push-listen: the handset's connectionless push port on the host. Each datagram that
// arrives goes through the push reader to the browser's push application, which prints what
// it decoded and what it did; the listener's answer to the push transaction is printed too.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/engine/framework/push/push.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/engine/framework/push/push_sia.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tools/browse/browse_verbs.h"

const char kBrowsePushUsage[] =
    "       browse push-listen [--port PORT] [--seconds S] [--count N]\n"
    "\n"
    "push-listen  binds UDP PORT (default 2948) on 127.0.0.1 and hands each datagram, as a\n"
    "        connectionless push, to the push application for S seconds (default 10) or until\n"
    "        N pushes came: prints \"datagram BYTES from ADDRESS:PORT\", \"push TYPE\", the lines\n"
    "        of what it decoded (si ..., sl ..., co ..., sia ...) or why it was dropped, and\n"
    "        \"answer STATUS\" (0 consumed, 6 not) for the pushes of the browser application.\n";

namespace {

void print_line(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

int g_pushes;

// The browser application ("x-wap-application:wml.ua", id 2) and session initiation
// ("x-wap-application:push.sia", id 1), as the handset registers them.
class WmlListener : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        NqMID* source = txn->fSourceAddress;
        if (source) NqMidRef(source);
        if (headers) MimeHeaderAddRef(headers);
        if (data) NqMidRef(data);
        int32_t status = PushAppDispatchWml(headers, data, source);
        printf("answer %d\n", status);
        fflush(stdout);
        g_pushes++;
        txn->AddRef();
        txn->ack(status == 0 ? 0 : 3);
    }
};

class SiaListener : public NqNetPushCollector {
  public:
    void onPush(NqNetPushCollectedTxn* txn, MimeHeaderList* headers, NqMID* data) override {
        int32_t status = PushAppDispatchSia(headers, data, txn->fProxy);
        printf("answer %d\n", status);
        fflush(stdout);
        g_pushes++;
        txn->AddRef();
        txn->ack(0);
    }
};

double now_seconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void drain() {
    while (NqEvent_DispatchOne()) {
    }
}

} // namespace

int browse_push_listen(int argc, char** argv) {
    int port = 2948, count = 0;
    double seconds = 10;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            port = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--count") && i + 1 < argc) {
            count = atoi(argv[++i]);
        } else {
            fputs(kBrowsePushUsage, stderr);
            return 2;
        }
    }
    if (port <= 0 || port > 65535 || seconds <= 0) {
        fputs(kBrowsePushUsage, stderr);
        return 2;
    }
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        fprintf(stderr, "browse: cannot bind UDP port %d\n", port);
        if (fd >= 0) close(fd);
        return 1;
    }
    printf("listening %d\n", port);
    fflush(stdout);
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqConfigAdminStart();
    PushModuleStart();
    PushSetObserver(print_line);
    auto* wml = new WmlListener;
    wml->SetAppURI(NqNetPush::kDefaultAppURI);
    wml->SetAppID(NqNetPush::kDefaultAppID);
    auto* sia = new SiaListener;
    sia->SetAppURI("x-wap-application:push.sia");
    sia->SetAppID(1);
    double end = now_seconds() + seconds;
    static uint8_t buffer[65536];
    while ((!count || g_pushes < count) && now_seconds() < end) {
        pollfd p{fd, POLLIN, 0};
        int wait = int((end - now_seconds()) * 1000) + 1;
        if (poll(&p, 1, wait > 200 ? 200 : wait) <= 0) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                             &fromLength);
        if (n < 0) continue;
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        printf("datagram %zd from %s:%u\n", n, ip, ntohs(from.sin_port));
        fflush(stdout);
        IPv4HostAddress host{};
        memcpy(host.address, &from.sin_addr, 4);
        host.port = ntohs(from.sin_port);
        WdpAddress sender{};
        IP2WDP(&host, &sender);
        WspPushDatagramReceive(buffer, uint32_t(n), &sender);
        drain();
    }
    close(fd);
    PushSetObserver(nullptr);
    sia->Release();
    wml->Release();
    drain();
    PushModuleStop();
    NqConfigAdminStop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return 0;
}
