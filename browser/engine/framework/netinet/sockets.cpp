// The sockets layer over the device's TCP calls, with OpenSSL's TLS client: one client context
// (TLS 1.0 up to 1.2, the highest both sides speak), a client session cache of five sessions
// resumed by host name, a BIO over the device handle, and the server checked against the root
// store handed out per connection and against the expected host name.
#include "browser/engine/framework/netinet/sockets.h"

#include <cstring>
#include <strings.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "browser/engine/framework/netinet/certstor.h"
#include "browser/engine/framework/netinet/http/http_client.h"
#include "browser/engine/framework/netinet/http/http_proxy.h"
#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_legacy_events.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/net/net_services.h"
#include "browser/framework/net/nq_net_sinks.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/security/nq_security.h"
#include "ruda/klvn/devlayer/dev_net.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"

struct Socket {
    int16_t dev;
    SocketEventProc proc;
    int32_t failure;
    Socket* next;
    Socket* prev;
    uint16_t bearer;
    SSL* tls;
    int32_t tlsState; // 0 none or failed, 1 handshaking, 2 established, 3 closing
    char* host;       // expected host until compared
    NqMID* chain;
    bool readable, writable, closed, chainFetched, readError, dead, shutdownPosted;
    X509_STORE* roots; // held while the connection lives
};

namespace {

constexpr int32_t kHostNameMismatch = 51;

Socket gNull; // the list head
bool gStarted;
SSL_CTX* gContext;
BIO_METHOD* gBioMethod;
int gSocketIndex = -1;
int32_t gResumed;

struct Completion {
    BearerCompletionProc proc;
    int32_t key;
};
Completion gCompletions[kMaxCompleteCallbacks];

void nothing(int32_t, uint32_t) {}

char* copy(const char* text) {
    if (!text) return nullptr;
    size_t n = strlen(text);
    char* c = new char[n + 1];
    memcpy(c, text, n + 1);
    return c;
}

void link(Socket* s) {
    s->next = &gNull;
    s->prev = gNull.prev;
    gNull.prev->next = s;
    gNull.prev = s;
}

void unlink(Socket* s) {
    s->prev->next = s->next;
    s->next->prev = s->prev;
    s->next = s->prev = s;
}

Socket* find(int16_t dev, bool dead) {
    for (Socket* s = gNull.next; s != &gNull; s = s->next)
        if (s->dev == dev && s->dead == dead) return s;
    return nullptr;
}

void start_transaction(uint16_t bearer) {
    DevStartTransaction(bearer & 0xFF, bearer >> 8, 0);
}
void end_transaction(uint16_t bearer) {
    DevEndTransaction(bearer & 0xFF, bearer >> 8, 0);
}

// The device BIO: the handle in the BIO's data.
Socket* bio_socket(BIO* b) {
    return static_cast<Socket*>(BIO_get_data(b));
}
int bio_read(BIO* b, char* data, int n) {
    BIO_clear_retry_flags(b);
    Socket* s = bio_socket(b);
    s->readable = false;
    int32_t r = DevSocketRead(s->dev, data, n);
    if (r > 0) return r;
    if (r == 0) { // none yet: the readable event brings more
        BIO_set_retry_read(b);
        return -1;
    }
    s->readError = true;
    return -1;
}
int bio_write(BIO* b, const char* data, int n) {
    BIO_clear_retry_flags(b);
    Socket* s = bio_socket(b);
    if (s->closed) return -1;
    s->writable = false;
    int32_t w = DevSocketWrite(s->dev, data, n);
    if (w > 0) return w;
    if (w == 0) {
        BIO_set_retry_write(b);
        return -1;
    }
    return -1;
}
long bio_ctrl(BIO*, int cmd, long, void*) {
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}
int bio_create(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

// The last two dot-separated labels of both names, equal ignoring case.
bool last_two_labels(const char* name, const char* host) {
    auto tail = [](const char* t) -> const char* {
        const char* end = t + strlen(t);
        int dots = 0;
        for (const char* p = end; p > t; p--)
            if (p[-1] == '.' && ++dots == 2) return p;
        return nullptr;
    };
    const char* a = tail(name);
    const char* b = tail(host);
    return a && b && strcasecmp(a, b) == 0;
}

bool common_name(X509* x, char* out, int size) {
    return X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, out, size) > 0;
}

bool has_any_name(X509* x) {
    char cn[256];
    if (common_name(x, cn, int(sizeof cn))) return true;
    auto* names = static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(x, NID_subject_alt_name, nullptr, nullptr));
    bool any = names && sk_GENERAL_NAME_num(names) > 0;
    GENERAL_NAMES_free(names);
    return any;
}

int verify(int ok, X509_STORE_CTX* ctx) {
    if (!ok || X509_STORE_CTX_get_error_depth(ctx) != 0) return ok;
    SSL* tls = static_cast<SSL*>(
        X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
    Socket* s = tls ? static_cast<Socket*>(SSL_get_ex_data(tls, gSocketIndex)) : nullptr;
    if (!NQ_CHECK_MSG(s, "sock != kNoSocket") || !s->host) return ok;
    X509* x = X509_STORE_CTX_get_current_cert(ctx);
    bool pass = has_any_name(x) && (NqConfigIsTrue("browser:disable.certnames.match") ||
                                    TlsCertificateNameMatches(x, s->host));
    if (!pass) {
        X509_STORE_CTX_set_error(ctx, kHostNameMismatch);
        return 0;
    }
    delete[] s->host;
    s->host = nullptr;
    return ok;
}

int32_t verify_reason(long result, int32_t recorded) {
    switch (result) {
    case X509_V_OK:
        return recorded;
    case 2: case 18: case 19: case 20: case 21: case 27:
        return kSocketFailUntrusted;
    case 4:
        return kSocketFailSignatureDecrypt;
    case 6: case 13: case 14:
        return kSocketFailMalformed;
    case 7:
        return kSocketFailSignature;
    case 9: case 10:
        return kSocketFailDates;
    case kHostNameMismatch:
    case X509_V_ERR_HOSTNAME_MISMATCH:
        return kSocketFailName;
    default:
        return kSocketFailCertificate;
    }
}

void record(Socket* s, int32_t reason) {
    if (s->failure == 0) s->failure = reason;
}

void report(Socket* s, int32_t code) {
    if (s->tls && s->tlsState == 2 && !s->chainFetched) {
        s->chainFetched = true;
        if (NqMID* chain = CertInfoFromChain(s->tls)) s->chain = CertStoreAdd(chain);
    }
    if (code == kSocketEventClosed) s->closed = true;
    if (s->proc) s->proc(s, code, s->chain, s->tls ? SSL_get0_peer_certificate(s->tls) : nullptr);
}

// One more step of the handshake for a readable or writable event.
void handshake_event(Socket* s, int32_t code) {
    bool setR = !s->readable, setW = !s->writable;
    s->readable = s->writable = true;
    (void)code;
    int r = SSL_do_handshake(s->tls);
    if (setR) s->readable = false;
    if (setW) s->writable = false;
    if (r == 1) {
        s->readable = s->writable = false;
        s->tlsState = 2;
        if (SSL_session_reused(s->tls)) gResumed++;
        report(s, kSocketEventWritable);
        return;
    }
    int e = SSL_get_error(s->tls, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return;
    if (e == SSL_ERROR_ZERO_RETURN) {
        report(s, kSocketEventClosed);
        return;
    }
    ERR_clear_error();
    s->tlsState = 0;
    record(s, kSocketFailTls);
    report(s, kSocketEventClosed);
}

void established_event(Socket* s, int32_t code) {
    if (code == kSocketEventWritable) {
        s->writable = true;
        report(s, code);
        return;
    }
    if (s->readable) return;
    char one;
    int r = SSL_peek(s->tls, &one, 1);
    if (r > 0) {
        s->readable = true;
        report(s, kSocketEventReadable);
        return;
    }
    int e = SSL_get_error(s->tls, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return;
    ERR_clear_error();
    if (e == SSL_ERROR_ZERO_RETURN) {
        s->tlsState = 0;
        report(s, kSocketEventClosed);
    } else if (s->readError) {
        s->tlsState = 3;
    } else {
        s->tlsState = 0;
        record(s, kSocketFailTls);
        report(s, kSocketEventClosed);
    }
}

void socket_event(Socket* s, int32_t code) {
    if (!s->tls) {
        report(s, code);
        return;
    }
    switch (s->tlsState) {
    case 1:
        if (code == kSocketEventClosed) {
            record(s, kSocketFailTlsClosed);
            report(s, code);
        } else {
            handshake_event(s, code);
        }
        return;
    case 2:
        if (code == kSocketEventClosed) report(s, code);
        else established_event(s, code);
        return;
    default:
        if (code == kSocketEventClosed) report(s, code);
        return;
    }
}

void run_completions(int32_t key, uint32_t value) {
    bool any = false;
    for (Completion& c : gCompletions) {
        if (!c.proc) continue;
        bool selected = key == -1 || c.key == key ||
                        ((key >> 8 & 0xFF) == 0xFF && (c.key & 0xFF) == (key & 0xFF));
        if (!selected) continue;
        any = true;
        BearerCompletionProc proc = c.proc;
        int32_t own = c.key;
        c.proc = nullptr;
        proc((key >> 8 & 0xFF) == 0xFF || key == -1 ? own : key, value);
        end_transaction(uint16_t(own));
    }
    if (any) return;
    for (Socket* s = gNull.next; s != &gNull;) {
        Socket* next = s->next;
        if (!s->dead && DevGetInterfaceState(s->bearer & 0xFF, s->bearer >> 8) != 3) {
            record(s, kSocketFailBearerInactive);
            s->closed = true;
            report(s, kSocketEventClosed);
        }
        s = next;
    }
}

void free_socket(Socket* s) {
    unlink(s);
    delete s;
}

int session_cache_size() {
    return 5;
}

} // namespace

bool TlsCertificateNameMatches(X509* x, const char* host) {
    if (!x || !host || !*host) return false;
    if (NqConfigIsTrue("browser:certnames.lenient")) {
        char cn[256];
        return common_name(x, cn, int(sizeof cn)) && last_two_labels(cn, host);
    }
    uint32_t ip;
    if (InetAddrParse(host, &ip)) return X509_check_ip_asc(x, host, 0) == 1;
    return X509_check_host(x, host, 0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
}

void SocketsStart() {
    if (gStarted) return;
    gStarted = true;
    gNull = Socket{};
    gNull.dev = -1;
    gNull.dead = true;
    gNull.next = gNull.prev = &gNull;
    memset(gCompletions, 0, sizeof gCompletions);
    OPENSSL_init_ssl(0, nullptr);
    unsigned char seed[128];
    if (RAND_bytes(seed, int(sizeof seed)) == 1) RAND_seed(seed, int(sizeof seed));
    gContext = SSL_CTX_new(TLS_client_method());
    if (gContext) {
        SSL_CTX_set_min_proto_version(gContext, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(gContext, TLS1_2_VERSION);
        SSL_CTX_set_security_level(gContext, 1);
        SSL_CTX_set_session_cache_mode(gContext, SSL_SESS_CACHE_CLIENT);
        SSL_CTX_sess_set_cache_size(gContext, session_cache_size());
        SSL_CTX_set_cert_store(gContext, nullptr); // the root store comes per connection
    }
    if (!gBioMethod) {
        gBioMethod = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "device socket");
        BIO_meth_set_write(gBioMethod, bio_write);
        BIO_meth_set_read(gBioMethod, bio_read);
        BIO_meth_set_ctrl(gBioMethod, bio_ctrl);
        BIO_meth_set_create(gBioMethod, bio_create);
    }
    if (gSocketIndex < 0) gSocketIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    gResumed = 0;
    InetSinkStart();
}

void SocketsStop() {
    if (!gStarted) return;
    gStarted = false;
    InetSinkStop();
    SSL_CTX_free(gContext);
    gContext = nullptr;
    ERR_clear_error();
    while (gNull.next != &gNull) {
        Socket* s = gNull.next;
        NQ_ASSERT_MSG(s->dead, "scb->dead && \"socket not closed before exit\"");
        free_socket(s);
    }
}

void NetinetStart() {
    HttpProxyTableReset();
    SocketsStart();
    CertStoreStart();
    HttpStart();
}

void NetinetStop() {
    HttpStop();
    SocketsStop();
    CertStoreStart(); // chains whose holders did not give them back go with the layer
}

int32_t SocketsHandleNetEvent(int32_t code, uint32_t payload) {
    return SocketEvent(code, payload);
}

Socket* SocketOpenTcp(uint32_t address, uint16_t bearer, uint16_t port, SocketEventProc proc) {
    if (!gStarted) return nullptr;
    start_transaction(bearer);
    // The connection manager's form: bearer, the address in two 16-bit halves, the port.
    int16_t dev = DevSocketTCPOpen(bearer & 0xFF, int32_t(address >> 16), int32_t(address & 0xFFFF),
                                   port, 0);
    if (dev < 0) {
        end_transaction(bearer);
        return nullptr;
    }
    auto* s = new Socket{};
    s->dev = dev;
    s->proc = proc;
    s->bearer = bearer;
    link(s);
    return s;
}

namespace {
struct SessionWalk {
    const char* host;
    SSL_SESSION* found;
};
void session_match(SSL_SESSION* session, void* arg) {
    auto* w = static_cast<SessionWalk*>(arg);
    X509* peer = SSL_SESSION_get0_peer(session);
    char cn[256];
    if (peer && common_name(peer, cn, int(sizeof cn)) && TlsCertificateNameMatches(peer, w->host))
        w->found = session;
}
IMPLEMENT_LHASH_DOALL_ARG(SSL_SESSION, void);
} // namespace

int32_t SocketStartTls(Socket* s, const char* host) {
    if (!s || !gContext || !NQ_CHECK_MSG(!s->dead, "!scb->dead")) return 0;
    X509_STORE* roots = NqSecurityAcquireX509Store();
    SSL* tls = SSL_new(gContext);
    if (!tls) {
        NqSecurityReleaseRootStore();
        return 0;
    }
    if (roots) SSL_set1_verify_cert_store(tls, roots);
    SSL_set_verify(tls, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, verify);
    // Level 1 unless "browser:tls.seclevel" lowers it for an old server.
    int32_t level = 1;
    if (NqConfigGetInt("browser:tls.seclevel", &level) && level == 0) SSL_set_security_level(tls, 0);
    SSL_set_ex_data(tls, gSocketIndex, s);
    if (host) {
        SSL_set_tlsext_host_name(tls, host);
        SessionWalk walk{host, nullptr};
        lh_SSL_SESSION_doall_void(SSL_CTX_sessions(gContext), session_match, &walk);
        if (walk.found) SSL_set_session(tls, walk.found);
    }
    s->roots = roots;
    s->readable = s->writable = false;
    s->tls = tls;
    s->tlsState = 1;
    delete[] s->host;
    s->host = copy(host);
    BIO* bio = BIO_new(gBioMethod);
    BIO_set_data(bio, s);
    SSL_set_bio(tls, bio, bio);
    SSL_set_connect_state(tls);
    int r = SSL_do_handshake(tls);
    if (r == 1) {
        // The server's whole part was there already (a loaded loopback): the end of the
        // handshake is reported through the event loop, as for one that completes later.
        s->tlsState = 2;
        if (SSL_session_reused(tls)) gResumed++;
        NqEvent_PostLegacy(kSocketEventWritable, s->dev);
        return 1;
    }
    int e = SSL_get_error(tls, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return 1;
    ERR_clear_error();
    s->tlsState = 0;
    record(s, kSocketFailTls);
    return 0;
}

int32_t SocketRead(Socket* s, NqMID* buf, int32_t offset, int32_t count) {
    if (!s || !NQ_CHECK_MSG(!s->dead, "!scb->dead")) return -1;
    if (!NQ_CHECK_MSG(offset >= 0 && count >= 0 && offset + count <= NqMidGetSize(buf),
                      "offset + nBytes <= NqMidGetSize(buf)"))
        return -1;
    if (count == 0) return 0;
    auto* p = static_cast<uint8_t*>(NqMidLock(buf)) + offset;
    int32_t n;
    if (!s->tls) {
        n = DevSocketRead(s->dev, p, count);
    } else if (s->tlsState != 2) {
        n = 0;
    } else {
        bool wasReadable = s->readable;
        int r = SSL_read(s->tls, p, count);
        if (r > 0) {
            n = r;
            if (wasReadable) {
                char one;
                if (SSL_pending(s->tls) > 0 || SSL_peek(s->tls, &one, 1) > 0)
                    NqEvent_PostLegacy(kSocketEventReadable, s->dev);
                ERR_clear_error();
            }
        } else {
            n = 0;
            ERR_clear_error();
        }
        s->readable = false;
        // The server's shutdown came with the data: the readable event reports it (the device
        // may not close the connection before the handset does).
        if ((SSL_get_shutdown(s->tls) & SSL_RECEIVED_SHUTDOWN) && !s->shutdownPosted) {
            s->shutdownPosted = true;
            NqEvent_PostLegacy(kSocketEventReadable, s->dev);
        }
    }
    NqMidUnlock(buf);
    return n;
}

int32_t SocketWrite(Socket* s, NqMID* buf, int32_t offset, int32_t count) {
    if (!s || !NQ_CHECK_MSG(!s->dead, "!scb->dead")) return -1;
    if (!NQ_CHECK_MSG(offset >= 0 && count >= 0 && offset + count <= NqMidGetSize(buf),
                      "offset + nBytes <= NqMidGetSize(buf)"))
        return -1;
    if (s->closed) return -1;
    if (count == 0) return 0;
    auto* p = static_cast<const uint8_t*>(NqMidLock(buf)) + offset;
    int32_t n;
    if (!s->tls) {
        n = DevSocketWrite(s->dev, p, count);
    } else if (s->tlsState != 2) {
        n = 0;
    } else {
        s->writable = false;
        int r = SSL_write(s->tls, p, count);
        if (r > 0) {
            n = r;
        } else {
            int e = SSL_get_error(s->tls, r);
            n = e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ ? 0 : -1;
            ERR_clear_error();
        }
    }
    NqMidUnlock(buf);
    return n;
}

void SocketClose(Socket* s, bool abort) {
    if (!s || !NQ_CHECK_MSG(!s->dead, "!scb->dead")) return;
    if (s->tls) {
        if (!abort && s->tlsState == 2 && !s->closed) SSL_shutdown(s->tls);
        // A connection that completed its handshake keeps its session for resumption, however
        // it ends.
        if (SSL_is_init_finished(s->tls) && s->failure != kSocketFailTls)
            SSL_set_shutdown(s->tls, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
        ERR_clear_error();
        SSL_free(s->tls);
        s->tls = nullptr;
        if (s->roots) NqSecurityReleaseRootStore();
        s->roots = nullptr;
    }
    delete[] s->host;
    s->host = nullptr;
    if (s->chain) CertStoreFree(s->chain);
    s->chain = nullptr;
    DevSocketClose(s->dev, abort ? 1 : 0);
    s->dead = true;
    s->proc = nullptr;
    end_transaction(s->bearer);
    if (NqEvent_PostLegacy(kSocketEventReleased, s->dev) != 0) free_socket(s);
}

int32_t SocketFailureReason(Socket* s) {
    if (!s) return 0;
    if (s->tls) return verify_reason(SSL_get_verify_result(s->tls), s->failure);
    return s->failure;
}

bool SocketIsTls(Socket* s) {
    return s && s->tls;
}
uint16_t SocketCipher(Socket* s) {
    if (!s || !s->tls || s->tlsState != 2) return 0;
    const SSL_CIPHER* c = SSL_get_current_cipher(s->tls);
    return c ? SSL_CIPHER_get_protocol_id(c) : 0;
}
const char* TlsCipherName(uint16_t code) {
    STACK_OF(SSL_CIPHER)* offered = gContext && code ? SSL_CTX_get_ciphers(gContext) : nullptr;
    for (int i = 0; offered && i < sk_SSL_CIPHER_num(offered); i++) {
        const SSL_CIPHER* c = sk_SSL_CIPHER_value(offered, i);
        if (SSL_CIPHER_get_protocol_id(c) == code) return SSL_CIPHER_standard_name(c);
    }
    return nullptr;
}
uint16_t SocketBearer(Socket* s) {
    return s ? s->bearer : 0;
}
int16_t SocketHandle(Socket* s) {
    return s ? s->dev : -1;
}
int32_t SocketCount() {
    int32_t n = 0;
    for (Socket* s = gNull.next; gStarted && s != &gNull; s = s->next)
        n += !s->dead;
    return n;
}
int32_t TlsResumedCount() {
    return gResumed;
}

int32_t SocketEvent(int32_t code, uint32_t value) {
    if (!gStarted) return 0;
    switch (code) {
    case 10: {
        int32_t key = int32_t(value >> 16);
        int32_t failure = int32_t(value & 0xFFFF);
        for (Socket* s = gNull.next; s != &gNull;) {
            Socket* next = s->next;
            if (!s->dead && s->bearer == uint16_t(key)) {
                record(s, failure + kSocketFailBearerBase);
                s->closed = true;
                report(s, kSocketEventClosed);
            }
            s = next;
        }
        run_completions(key, value | 0x80000000u);
        return 0;
    }
    case 17:
    case 44: {
        int32_t bearer = int32_t(value & 0xFF);
        int32_t nap = code == 17 ? 0xFF : int32_t(value >> 16 & 0xFF);
        HttpProxyBearerUp(bearer, nap);
        run_completions(nap << 8 | bearer, 0);
        return 0;
    }
    case kSocketEventReadable:
    case kSocketEventWritable:
    case kSocketEventClosed:
    case kSocketEventReleased: {
        int16_t dev = int16_t(value);
        if (code == kSocketEventReleased) {
            Socket* dead = find(dev, true);
            if (!dead || dead == &gNull) return -1;
            free_socket(dead);
            return 1;
        }
        Socket* s = find(dev, false);
        if (!s) return -1;
        socket_event(s, code);
        return 1;
    }
    default:
        return 0;
    }
}

int32_t BearerCompletionAdd(BearerCompletionProc proc, int32_t key) {
    int32_t i = 0;
    while (i < kMaxCompleteCallbacks && gCompletions[i].proc)
        i++;
    if (!NQ_CHECK_MSG(i != kMaxCompleteCallbacks, "i != MAX_COMPLETE_CALLBACKS")) return 0;
    gCompletions[i] = {proc ? proc : nothing, key};
    start_transaction(uint16_t(key));
    return 1;
}

void BearerCompletionRemove(BearerCompletionProc proc, int32_t key) {
    for (Completion& c : gCompletions)
        if (c.proc && c.key == key && (c.proc == proc || (!proc && c.proc == nothing))) {
            c.proc = nullptr;
            end_transaction(uint16_t(key));
            return;
        }
}

uint32_t BearerLocalAddress(int32_t key) {
    int32_t count = 0;
    const DevBearerRecord* bearers = DevGetBearerList(&count);
    for (int32_t i = 0; i < count; i++) {
        if (bearers[i].bearerId != (key & 0xFF)) continue;
        uint8_t a[kDevWdpAddressMax] = {};
        if (DevGetIPAddress(i, key >> 8 & 0xFF, a) != 0 || a[0] != 4) return 0;
        return uint32_t(a[4]) << 24 | uint32_t(a[5]) << 16 | uint32_t(a[6]) << 8 | a[7];
    }
    return 0;
}

namespace {
struct CertWalk {
    NqMID** out; // null while counting
    int32_t n;
};
void collect(SSL_SESSION* session, void* arg) {
    auto* w = static_cast<CertWalk*>(arg);
    X509* peer = SSL_SESSION_get0_peer(session);
    if (!peer) return;
    if (w->out) w->out[w->n] = CertInfoFromCertificate(peer);
    w->n++;
}
} // namespace

NqMID* TlsCachedSessionCerts() {
    if (!gContext) return nullptr;
    NqSecurityAcquireX509Store();
    CertWalk w{nullptr, 0};
    lh_SSL_SESSION_doall_void(SSL_CTX_sessions(gContext), collect, &w);
    NqMID* list = NqMidNew(int32_t(sizeof(NqMID*)) * (w.n + 1));
    auto** out = static_cast<NqMID**>(NqMidGetPtr(list));
    memset(out, 0, sizeof(NqMID*) * size_t(w.n + 1));
    w = CertWalk{out, 0};
    lh_SSL_SESSION_doall_void(SSL_CTX_sessions(gContext), collect, &w);
    NqSecurityReleaseRootStore();
    return list;
}

void CertInfoListsFree(NqMID* list) {
    if (!list) return;
    for (auto** p = static_cast<NqMID**>(NqMidGetPtr(list)); *p; p++)
        CertInfoListFree(*p);
    NqMidUnref(list);
}
