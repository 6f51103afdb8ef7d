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
#include "browser/engine/framework/push/push_http.h"
#include "browser/engine/framework/push/push_receive.h"
#include "browser/engine/framework/push/push_sia.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/nq_net_push.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tools/browse/browse_verbs.h"

const char kBrowsePushUsage[] =
    "       browse push-listen [--port PORT] [--seconds S] [--count N]\n"
    "                          [--push-proxy PORT [--user NAME] [--password WORD]]\n"
    "\n"
    "push-listen  binds UDP PORT (default 2948) on 127.0.0.1 and hands each datagram, as a\n"
    "        connectionless push, to the push application for S seconds (default 10) or until\n"
    "        N pushes came: prints \"datagram BYTES from ADDRESS:PORT\", \"push TYPE\", the lines\n"
    "        of what it decoded (si ..., sl ..., co ..., sia ...) or why it was dropped, and\n"
    "        \"answer STATUS\" (0 consumed, 6 not) for the pushes of the browser application.\n"
    "        --push-proxy: also opens the push connection to the push proxy on TCP PORT of\n"
    "        127.0.0.1 (NAME and WORD its credentials) and answers its requests, printing\n"
    "        \"push-http METHOD URI\" and \"push-http answer STATUS [PUSH-STATUS]\"; it ends when\n"
    "        the session closes.\n";

namespace {

void print_line(const char* line) {
    printf("%s\n", line);
    fflush(stdout);
}

int g_pushes;
int32_t g_last_answer = -1;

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
        g_last_answer = status;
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

WmlListener* g_wml;
SiaListener* g_sia;

} // namespace

void browse_push_print_start() {
    PushModuleStart();
    PushSetObserver(print_line);
    g_wml = new WmlListener;
    g_wml->SetAppURI(NqNetPush::kDefaultAppURI);
    g_wml->SetAppID(NqNetPush::kDefaultAppID);
    g_sia = new SiaListener;
    g_sia->SetAppURI("x-wap-application:push.sia");
    g_sia->SetAppID(1);
}

void browse_push_print_stop() {
    PushSetObserver(nullptr);
    if (g_sia) g_sia->Release();
    if (g_wml) g_wml->Release();
    g_sia = nullptr;
    g_wml = nullptr;
    drain();
    PushModuleStop();
}

namespace {

// The push connection: requests read from the proxy's stream, each answered in turn.
struct PushConnection {
    int fd = -1;
    PushHttpSession session{};
    char buffer[70000];
    size_t used = 0;
};

bool send_all(int fd, const char* p, size_t n) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

void respond(PushConnection* c, int32_t status, MimeHeaderList* response) {
    NqMID* text = MimeHeaderToText(response);
    char head[128];
    int n = snprintf(head, sizeof head, "HTTP/1.1 %i %s\r\nContent-Length: %i\r\n", int(status),
                     PushHttpReason(status), 0);
    send_all(c->fd, head, size_t(n));
    // The header text ends with the empty line.
    const char* t = text ? static_cast<const char*>(NqMidGetPtr(text)) : "";
    size_t length = strlen(t);
    send_all(c->fd, t, length);
    if (length < 4 || strcmp(t + length - 4, "\r\n\r\n") != 0) send_all(c->fd, "\r\n", 2);
    if (text) NqMidUnref(text);
}

// Answers every whole request in the buffer; false when the stream is broken.
bool serve(PushConnection* c) {
    for (;;) {
        c->buffer[c->used] = 0;
        char* end = strstr(c->buffer, "\r\n\r\n");
        if (!end) return c->used < sizeof c->buffer - 1;
        size_t headLength = size_t(end - c->buffer) + 4;
        char method[16] = "", uri[256] = "";
        if (sscanf(c->buffer, "%15s %255s", method, uri) != 2) return false;
        char* lineEnd = strstr(c->buffer, "\r\n");
        MimeHeaderList* headers = MimeHeaderNew();
        int32_t from = int32_t(lineEnd - c->buffer) + 2;
        MimeHeaderParse(headers, c->buffer, int32_t(headLength), from, int32_t(headLength));
        char* lengthText = nullptr;
        MimeHeaderGetString(headers, MimeHeaderNameToId("Content-Length"), &lengthText);
        long bodyLength = lengthText ? strtol(lengthText, nullptr, 10) : 0;
        MimeHeaderFreeString(lengthText);
        if (bodyLength < 0 || size_t(bodyLength) > sizeof c->buffer - 1 - headLength) {
            MimeHeaderFree(headers);
            return false;
        }
        if (c->used < headLength + size_t(bodyLength)) {
            MimeHeaderFree(headers);
            return true; // the body is still coming
        }
        NqMID* body =
            bodyLength ? NqMidFromBytes(c->buffer + headLength, int32_t(bodyLength), 0) : nullptr;
        MimeHeaderList* response = nullptr;
        g_last_answer = -1;
        int32_t status =
            PushHttpRequest(&c->session, nullptr, method, uri, headers, body, &response);
        if (status == 0) {
            // The push application answers through the transaction: accepted or refused.
            drain();
            status = 204;
            const char* pushStatus = g_last_answer == 0 ? "400" : "235";
            NqMID* n = NqMidFromCString("X-Wap-Push-Status", 0);
            NqMID* v = NqMidFromCString(pushStatus, 0);
            MimeHeaderAddRaw(response, n, v);
            NqMidUnref(n);
            NqMidUnref(v);
            printf("push-http answer 204 %s\n", pushStatus);
            fflush(stdout);
        }
        respond(c, status, response);
        MimeHeaderFree(response);
        MimeHeaderFree(headers);
        if (body) NqMidUnref(body);
        size_t taken = headLength + size_t(bodyLength);
        memmove(c->buffer, c->buffer + taken, c->used - taken);
        c->used -= taken;
    }
}

} // namespace

int browse_push_listen(int argc, char** argv) {
    int port = 2948, count = 0, proxyPort = 0;
    const char* user = "";
    const char* password = "";
    double seconds = 10;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            port = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = atof(argv[++i]);
        } else if (!strcmp(argv[i], "--count") && i + 1 < argc) {
            count = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--push-proxy") && i + 1 < argc) {
            proxyPort = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--user") && i + 1 < argc) {
            user = argv[++i];
        } else if (!strcmp(argv[i], "--password") && i + 1 < argc) {
            password = argv[++i];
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
    browse_push_print_start();
    double end = now_seconds() + seconds;
    static uint8_t buffer[65536];
    static PushConnection connection;
    if (proxyPort > 0 && proxyPort < 65536) {
        connection.fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(uint16_t(proxyPort));
        if (connection.fd < 0 ||
            connect(connection.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            fprintf(stderr, "browse: cannot reach the push proxy on port %d\n", proxyPort);
            if (connection.fd >= 0) close(connection.fd);
            connection.fd = -1;
        } else {
            PushHttpOpenWith(&connection.session, user, password);
            printf("push-http open\n");
            fflush(stdout);
        }
    }
    while ((!count || g_pushes < count) && now_seconds() < end) {
        if (connection.fd >= 0 && PushHttpPoll(&connection.session)) {
            close(connection.fd);
            connection.fd = -1;
            if (!count) break; // the session was what we served
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {connection.fd, POLLIN, 0}};
        int wait = int((end - now_seconds()) * 1000) + 1;
        if (poll(p, connection.fd >= 0 ? 2 : 1, wait > 100 ? 100 : wait) <= 0) continue;
        if (connection.fd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t k = recv(connection.fd, connection.buffer + connection.used,
                             sizeof connection.buffer - 1 - connection.used, 0);
            if (k > 0) connection.used += size_t(k);
            if (k <= 0 || !serve(&connection)) {
                if (connection.session.state != kPushHttpSessionClosed)
                    PushHttpClose(&connection.session);
                close(connection.fd);
                connection.fd = -1;
                if (!count) break;
            }
        }
        if (!(p[0].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n =
            recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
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
    browse_push_print_stop();
    NqConfigAdminStop();
    NqEvent_FlushSystemQueue();
    NqEvent_Stop();
    return 0;
}
