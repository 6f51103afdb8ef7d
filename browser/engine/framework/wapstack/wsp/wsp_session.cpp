// The WSP client's session over WTP.
#include "browser/engine/framework/wapstack/wsp/wsp_session.h"

#include <cstring>

#include "browser/engine/framework/util/inet/inet_util.h"
#include "browser/engine/framework/wapstack/wdp/wap_cl_layers.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/arm/cpu.h"

namespace {

constexpr uint8_t kConnect = 0x01, kConnectReply = 0x02, kRedirect = 0x03, kReply = 0x04,
                  kDisconnect = 0x05, kPush = 0x06, kConfirmedPush = 0x07, kSuspend = 0x08,
                  kResume = 0x09;
constexpr uint8_t kProtocolError = 224, kDisconnectReason = 225, kSuspendReason = 226,
                  kResumeReason = 227, kConnectError = 229, kMruExceeded = 230, kUserRequest = 234,
                  kNoResponse = 240;
constexpr uint8_t kSessionResumeOption = 0x20;
constexpr uint8_t kAckHeadersOption = 0x10;

uint32_t word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void report(WspClient* wsp, uint8_t code, uint16_t reason, uint16_t handle, WNetBufH buf,
            int32_t value) {
    NqMID* h = WapPrimitiveNew();
    WapPrimitive* p = WapPrimitiveLock(h);
    p->code = code;
    p->reason = reason;
    p->handle = handle;
    p->value = value;
    p->tid = uint16_t(wsp->sessionId);
    if (buf) {
        TWNetBuf* b = WNetDeref(buf);
        p->buffer = ptr_word(buf);
        p->pduType = b && b->actualDataLen ? WNetData(b)[0] : 0;
        // A Reply's fields: status, content type, headers, data.
        if (b && p->pduType == kReply && b->actualDataLen >= 3) {
            const uint8_t* d = WNetData(b);
            int32_t n = b->actualDataLen;
            p->status = d[1];
            uint32_t hl = 0;
            int32_t k = UintvarDecode(&hl, d + 2, n - 2);
            if (k && hl <= uint32_t(n - 2 - k)) {
                int32_t at = 2 + k;
                int32_t ct = WapContentTypeLength(d + at, int32_t(hl));
                p->offsets[0] = uint16_t(at);
                p->offsets[1] = uint16_t(ct);
                p->offsets[2] = uint16_t(at + ct);
                p->offsets[3] = uint16_t(int32_t(hl) - ct);
                p->offsets[4] = uint16_t(at + int32_t(hl));
                p->offsets[5] = uint16_t(n - at - int32_t(hl));
            }
        }
    }
    NqMidUnlock(h);
    WapStackIndicate(wsp->si, h);
}

void reset(WspClient* wsp) {
    wsp->state = kWspNull;
    wsp->sessionId = 0;
    wsp->largeTransfers = true;
    wsp->clientSdu = word(wsp->block);
    wsp->serverSdu = word(wsp->block + 4);
    if (wsp->wtp && !WtpGetSegmentation(wsp->wtp)) {
        // Without segmentation a message is one packet: the sizes a single datagram carries.
        wsp->clientSdu = 4096;
        wsp->serverSdu = 1450;
        wsp->largeTransfers = false;
    }
    wsp->options = wsp->block[8];
    wsp->methodMor = wsp->block[10];
    wsp->pushMor = wsp->block[12];
    wsp->extMethodsLength = 0;
    wsp->codePagesLength = 0;
    wsp->connectHandle = 0xFFFF;
    wsp->resumeHandle = 0xFFFF;
    wsp->resumeSession = 0;
}

// Every open transaction released (Aborts sent when asked), then the session reset.
void disconnect(WspClient* wsp, uint8_t reason, bool send) {
    if (wsp->wtp) WtpAbortAll(wsp->wtp, reason, send);
    reset(wsp);
}

// Method-abort report: one primitive for the handle, or for every open transaction on 225 and
// 226.
void method_abort(WspClient* wsp, uint16_t handle, uint8_t reason) {
    if (reason == kDisconnectReason || reason == kSuspendReason) {
        for (int16_t i = wsp->wtp->busyList; i != -1; i = wsp->wtp->txns[i].next)
            report(wsp, kWapPrimMethodAbort, reason, uint16_t(i), nullptr, 0);
        return;
    }
    report(wsp, reason == kNoResponse ? kWapPrimNoResponse : kWapPrimMethodAbort, reason, handle,
           nullptr, 0);
}

// A ConnectReply: session id, capabilities, headers. False when it does not read or offers a
// Client-SDU-Size above ours.
bool negotiate(WspClient* wsp, const uint8_t* d, int32_t n, uint32_t* session) {
    int32_t at = 1;
    uint32_t capLength = 0, headersLength = 0;
    int32_t k = UintvarDecode(session, d + at, n - at);
    if (!k) return false;
    at += k;
    if (!(k = UintvarDecode(&capLength, d + at, n - at))) return false;
    at += k;
    if (!(k = UintvarDecode(&headersLength, d + at, n - at))) return false;
    at += k;
    if (capLength > uint32_t(n - at) || headersLength > uint32_t(n - at) - capLength) return false;
    int32_t end = at + int32_t(capLength);
    uint32_t clientSdu = wsp->clientSdu, serverSdu = wsp->serverSdu;
    uint8_t options = wsp->options, methodMor = wsp->methodMor, pushMor = wsp->pushMor;
    uint8_t lists[2][kWspCapListBytes];
    uint8_t listLength[2] = {0, 0};
    while (at < end) {
        uint32_t length = 0;
        if (!(k = UintvarDecode(&length, d + at, end - at))) return false;
        at += k;
        if (length == 0 || length > uint32_t(end - at)) return false;
        const uint8_t* v = d + at;
        int32_t vn = int32_t(length);
        at += vn;
        if (!(v[0] & 0x80)) continue; // a text identifier: skipped
        uint8_t id = v[0] & 0x7F;
        uint32_t value = 0;
        switch (id) {
        case 0:
        case 1:
            if (!UintvarDecode(&value, v + 1, vn - 1)) return false;
            if (id == 0) {
                if (value > wsp->clientSdu) return false;
                clientSdu = value;
            } else {
                serverSdu = value;
            }
            break;
        case 2:
            if (vn >= 2) options = v[1];
            break;
        case 3:
            if (vn >= 2) methodMor = v[1];
            break;
        case 4:
            if (vn >= 2) pushMor = v[1];
            break;
        case 5:
        case 6: {
            // The gateway's accepted extended methods or header code pages: the first 10 bytes
            // of the pairs are kept as sent (a later repeat of the capability replaces them).
            int32_t i = id - 5, take = vn - 1 < kWspCapListBytes ? vn - 1 : kWspCapListBytes;
            memcpy(lists[i], v + 1, size_t(take));
            listLength[i] = uint8_t(take);
            break;
        }
        default:
            break;
        }
    }
    wsp->clientSdu = clientSdu;
    wsp->serverSdu = serverSdu;
    wsp->options = options;
    wsp->methodMor = methodMor;
    wsp->pushMor = pushMor;
    memcpy(wsp->extMethods, lists[0], listLength[0]);
    wsp->extMethodsLength = listLength[0];
    memcpy(wsp->codePages, lists[1], listLength[1]);
    wsp->codePagesLength = listLength[1];
    return true;
}

// A PDU in a buffer with room for the layers below.
WNetBufH pdu(WspClient* wsp, int32_t length) {
    return WNetTryAlloc(4 + WapStackHeaderLen(&wsp->wtp->layer), length);
}

void put(WNetBufH h, const uint8_t* data, int32_t n) {
    TWNetBuf* b = WNetDeref(h);
    if (n > 0) memcpy(WNetData(b) + b->actualDataLen, data, size_t(n));
    b->actualDataLen = uint16_t(b->actualDataLen + n);
}

void put_uintvar(WNetBufH h, uint32_t v) {
    uint8_t bytes[5];
    put(h, bytes, UintvarEncode(v, bytes, 5));
}

int32_t uintvar_size(uint32_t v) {
    return UintvarEncode(v, nullptr, 0);
}

// A capability: length, identifier, value.
void put_capability(WNetBufH h, uint8_t id, const uint8_t* v, int32_t n) {
    put_uintvar(h, uint32_t(n + 1));
    uint8_t tag = uint8_t(0x80 | id);
    put(h, &tag, 1);
    put(h, v, n);
}

// Suspend (reason, send flag): the open transactions released (Aborts with the reason when
// sending), a Suspend PDU when connected or resuming; a session still connecting is reset.
uint16_t suspend(WspClient* wsp, uint8_t reason, bool send) {
    if (wsp->state == kWspNull) return kWspNoSession;
    if (wsp->state == kWspSuspendedState) return kWspSuspended;
    if (!(wsp->options & kSessionResumeOption)) return kWspNoResumeOption;
    WtpAbortAll(wsp->wtp, reason, send);
    uint16_t r = kWapSuccess;
    if (send && (wsp->state == kWspConnected || wsp->state == kWspResuming)) {
        if (WNetBufH h = pdu(wsp, 1 + uintvar_size(wsp->sessionId))) {
            put(h, &kSuspend, 1);
            put_uintvar(h, wsp->sessionId);
            r = WtpInvokeReq(wsp->wtp, false, h, 0, nullptr);
        }
    }
    if (wsp->state == kWspConnecting) {
        reset(wsp);
        return r;
    }
    wsp->state = kWspSuspendedState;
    wsp->resumeHandle = 0xFFFF;
    return r;
}

// A result while resuming: the Resume's Reply ends it (2xx: the session is back), anything
// else aborts.
void resume_result(WspClient* wsp, uint16_t handle, WNetBufH buf, uint8_t type) {
    TWNetBuf* b = WNetDeref(buf);
    if (handle != wsp->resumeHandle) {
        WNetFree(buf);
        WtpAbortReq(wsp->wtp, handle, kProtocolError);
        method_abort(wsp, handle, kSuspendReason);
        return;
    }
    if (b->actualDataLen > wsp->clientSdu) {
        WNetFree(buf);
        WtpAbortReq(wsp->wtp, handle, kMruExceeded);
        report(wsp, kWapPrimMethodAbort, kMruExceeded, handle, nullptr, 0);
        method_abort(wsp, handle, kSuspendReason);
        return;
    }
    if (type != kReply || b->actualDataLen < 2) {
        WNetFree(buf);
        WtpAbortReq(wsp->wtp, handle, kProtocolError);
        report(wsp, kWapPrimMethodAbort, kProtocolError, handle, nullptr, 0);
        return;
    }
    uint8_t status = WNetData(b)[1];
    WNetFree(buf);
    WtpResultRes(wsp->wtp, handle);
    wsp->resumeHandle = 0xFFFF;
    if (status >= 0x20 && status <= 0x2F) {
        wsp->sessionId = wsp->resumeSession;
        wsp->state = kWspConnected;
        report(wsp, kWapPrimResumed, status, handle, nullptr, 0);
        return;
    }
    method_abort(wsp, handle, kDisconnectReason);
    report(wsp, kWapPrimDisconnected, status, handle, nullptr, 0);
    disconnect(wsp, kDisconnectReason, false);
}

void on_cnf(void* user, uint16_t handle) {
    auto* wsp = static_cast<WspClient*>(user);
    report(wsp, kWapPrimInvokeCnf, 0xFFFF, handle, nullptr, 0);
}

void on_result(void* user, uint16_t handle, WNetBufH buf, int32_t position, int32_t total) {
    auto* wsp = static_cast<WspClient*>(user);
    TWNetBuf* b = WNetDeref(buf);
    uint8_t type = b && b->actualDataLen ? WNetData(b)[0] : 0;
    if (wsp->state == kWspConnecting) {
        if (handle != wsp->connectHandle) {
            WNetFree(buf);
            return;
        }
        if (b->actualDataLen > wsp->clientSdu) {
            WNetFree(buf);
            report(wsp, kWapPrimDisconnected, kMruExceeded, handle, nullptr, 0);
            disconnect(wsp, kMruExceeded, true);
            return;
        }
        if (type == kConnectReply) {
            uint32_t session = 0;
            if (!negotiate(wsp, WNetData(b), b->actualDataLen, &session)) {
                WNetFree(buf);
                report(wsp, kWapPrimDisconnected, kDisconnectReason, handle, nullptr, 0);
                disconnect(wsp, kDisconnectReason, true);
                return;
            }
            WtpResultRes(wsp->wtp, handle);
            if (wsp->largeTransfers && !WtpGetSegmentation(wsp->wtp)) {
                // The gateway answered in one packet that it does not segment: the sizes offered
                // cannot be had. The session ends without a PDU; the next Connect offers what a
                // single packet carries.
                WNetFree(buf);
                wsp->largeTransfers = false;
                report(wsp, kWapPrimDisconnected, kConnectError, handle, nullptr, 0);
                disconnect(wsp, kConnectError, false);
                return;
            }
            wsp->sessionId = session;
            wsp->state = kWspConnected;
            wsp->connectHandle = 0xFFFF;
            report(wsp, kWapPrimConnected, 0xFFFF, handle, buf, total);
            return;
        }
        if (type == kRedirect || type == kReply) {
            WtpResultRes(wsp->wtp, handle);
            report(wsp, type == kRedirect ? kWapPrimRedirect : kWapPrimConnectReply, 0xFFFF, handle,
                   buf, total);
            disconnect(wsp, kConnectError, false);
            return;
        }
        WNetFree(buf);
        report(wsp, kWapPrimDisconnected, kProtocolError, handle, nullptr, 0);
        disconnect(wsp, kProtocolError, true);
        return;
    }
    if (wsp->state == kWspSuspendedState) {
        WNetFree(buf);
        return;
    }
    if (wsp->state == kWspResuming) {
        resume_result(wsp, handle, buf, type);
        return;
    }
    if (wsp->state == kWspConnected && (type == kReply || position >= 2)) {
        static const uint8_t kCodes[4] = {kWapPrimResult, kWapPrimResultFirst, kWapPrimResultMiddle,
                                          kWapPrimResultLast};
        report(wsp, kCodes[position & 3], 0xFFFF, handle, buf, total);
        return;
    }
    WNetFree(buf);
    if (wsp->state == kWspConnected) {
        WtpAbortReq(wsp->wtp, handle, kProtocolError);
        report(wsp, kWapPrimMethodAbort, kProtocolError, handle, nullptr, 0);
    }
}

void on_abort(void* user, uint16_t handle, uint8_t reason) {
    auto* wsp = static_cast<WspClient*>(user);
    if (wsp->state == kWspConnecting && handle == wsp->connectHandle) {
        report(wsp, kWapPrimDisconnected, reason, handle, nullptr, 0);
        disconnect(wsp, kDisconnectReason, false);
        return;
    }
    if (wsp->state == kWspConnected &&
        (reason == 225 || reason == kResumeReason || reason == kConnectError)) {
        method_abort(wsp, handle, kDisconnectReason);
        report(wsp, kWapPrimDisconnected, kDisconnectReason, handle, nullptr, 0);
        disconnect(wsp, kDisconnectReason, false);
        return;
    }
    if (wsp->state == kWspConnected && reason == kSuspendReason) {
        method_abort(wsp, handle, kSuspendReason);
        report(wsp, kWapPrimSuspended, kSuspendReason, handle, nullptr, 0);
        suspend(wsp, kSuspendReason, false);
        return;
    }
    if (wsp->state == kWspResuming) {
        if (handle != wsp->resumeHandle) return;
        if (reason == kSuspendReason || reason == kResumeReason || reason == kConnectError)
            reason = kDisconnectReason;
        method_abort(wsp, handle, reason);
        report(wsp,
               reason == kProtocolError || reason == kDisconnectReason ? kWapPrimDisconnected
                                                                       : kWapPrimSuspended,
               reason, handle, nullptr, 0);
        wsp->resumeHandle = 0xFFFF;
        reset(wsp);
        return;
    }
    method_abort(wsp, handle, reason);
}

void on_invoke(void* user, uint16_t handle, int32_t tclass, WNetBufH buf, int32_t position,
               int32_t total) {
    auto* wsp = static_cast<WspClient*>(user);
    TWNetBuf* b = WNetDeref(buf);
    uint8_t type = b && b->actualDataLen ? WNetData(b)[0] : 0;
    if (wsp->state == kWspNull) {
        WNetFree(buf);
        if (handle != 0xFFFF) WtpAbortReq(wsp->wtp, handle, kDisconnectReason);
        return;
    }
    if (tclass == 0) {
        if (type == kDisconnect) {
            WNetFree(buf);
            method_abort(wsp, handle, kDisconnectReason);
            report(wsp, kWapPrimDisconnected, kDisconnectReason, 0xFFFF, nullptr, 0);
            disconnect(wsp, kDisconnectReason, false);
        } else if (type == kPush && wsp->state == kWspConnected) {
            report(wsp, kWapPrimSessionPush, 0xFFFF, 0xFFFF, buf, total);
        } else {
            WNetFree(buf);
        }
        return;
    }
    if (tclass == 1 && wsp->state == kWspConnected &&
        (type == kPush || type == kConfirmedPush || position >= 2)) {
        static const uint8_t kCodes[4] = {kWapPrimSessionPush, kWapPrimPushFirst,
                                          kWapPrimPushMiddle, kWapPrimPushLast};
        report(wsp, kCodes[position & 3], 0xFFFF, handle, buf, total);
        return;
    }
    WNetFree(buf);
    WtpAbortReq(wsp->wtp, handle, kProtocolError);
}

void on_idle(void* user) {
    auto* wsp = static_cast<WspClient*>(user);
    report(wsp, kWapPrimIdle, 0xFFFF, 0xFFFF, nullptr, 0);
}

// A streamed Post's next group goes: the owner hears how much of the body is out.
void on_next_group(void* user, uint16_t handle, int32_t sent, int32_t total) {
    auto* wsp = static_cast<WspClient*>(user);
    report(wsp, kWapPrimNextGroup, uint16_t(total > 0xFFFF ? 0xFFFF : total), handle, nullptr,
           sent);
}

bool on_connecting(void* user) {
    return static_cast<WspClient*>(user)->state == kWspConnecting;
}

} // namespace

const WtpUpOps kWspWtpOps = {on_cnf,  on_result,     on_abort,     on_invoke,
                             on_idle, on_next_group, on_connecting};

void WspClientInit(WspClient* wsp, const uint8_t block[16]) {
    memcpy(wsp->block, block, sizeof wsp->block);
    reset(wsp);
}

namespace {

// The bytes of a Connect's list capability: {code, name, NUL} for each entry; -1 when a name is
// too long for a PDU.
int32_t cap_list_size(const WspCapName* list) {
    int32_t n = 0;
    for (; list && list->name; list++) {
        size_t length = strlen(list->name);
        if (length > 1000 || n > 4000) return -1;
        n += 2 + int32_t(length);
    }
    return n;
}

void put_cap_list(WNetBufH h, uint8_t id, const WspCapName* list, int32_t size) {
    put_uintvar(h, uint32_t(size + 1));
    uint8_t tag = uint8_t(0x80 | id);
    put(h, &tag, 1);
    for (; list && list->name; list++) {
        put(h, &list->code, 1);
        put(h, reinterpret_cast<const uint8_t*>(list->name), int32_t(strlen(list->name)) + 1);
    }
}

} // namespace

uint16_t WspConnectReq(WspClient* wsp, const WspCapName* codePages, const WspCapName* extMethods,
                       const uint8_t* headers, int32_t headersLength) {
    disconnect(wsp, kDisconnectReason, false);
    uint8_t sdu[2][5];
    int32_t sduLength[2] = {UintvarEncode(wsp->clientSdu, sdu[0], 5),
                            UintvarEncode(wsp->serverSdu, sdu[1], 5)};
    int32_t methodsSize = cap_list_size(extMethods), pagesSize = cap_list_size(codePages);
    if (methodsSize < 0 || pagesSize < 0) return kWspPduTooLarge;
    int32_t caps = 0;
    for (int32_t i = 0; i < 2; i++)
        caps += uintvar_size(uint32_t(sduLength[i] + 1)) + 1 + sduLength[i];
    caps += 3 * 3; // options, method MOR, push MOR: length 2, identifier, value
    caps += uintvar_size(uint32_t(methodsSize + 1)) + 1 + methodsSize;
    caps += uintvar_size(uint32_t(pagesSize + 1)) + 1 + pagesSize;
    if (headersLength < 0) headersLength = 0;
    int32_t length = 2 + uintvar_size(uint32_t(caps)) + uintvar_size(uint32_t(headersLength)) +
                     caps + headersLength;
    WNetBufH h = pdu(wsp, length);
    if (!h) return kWspPduTooLarge;
    const uint8_t head[2] = {kConnect, 0x10};
    put(h, head, 2);
    put_uintvar(h, uint32_t(caps));
    put_uintvar(h, uint32_t(headersLength));
    put_capability(h, 0, sdu[0], sduLength[0]);
    put_capability(h, 1, sdu[1], sduLength[1]);
    put_capability(h, 2, &wsp->options, 1);
    put_capability(h, 3, &wsp->methodMor, 1);
    put_capability(h, 4, &wsp->pushMor, 1);
    put_cap_list(h, 5, extMethods, methodsSize);
    put_cap_list(h, 6, codePages, pagesSize);
    put(h, headers, headersLength);
    wsp->state = kWspConnecting;
    uint16_t handle = 0xFFFF;
    uint16_t r = WtpInvokeReq(wsp->wtp, true, h, 2, &handle);
    if (r != kWtpResultOk) {
        reset(wsp);
        return r;
    }
    wsp->connectHandle = handle;
    return kWapSuccess;
}

uint16_t WspDisconnectReq(WspClient* wsp) {
    if (wsp->state == kWspNull) return kWapSuccess;
    bool connected = wsp->state == kWspConnected;
    uint32_t session = wsp->sessionId;
    WtpAbortAll(wsp->wtp, kDisconnectReason, true);
    uint16_t r = kWapSuccess;
    if (connected) {
        WNetBufH h = pdu(wsp, 1 + uintvar_size(session));
        if (h) {
            const uint8_t type = kDisconnect;
            put(h, &type, 1);
            put_uintvar(h, session);
            r = WtpInvokeReq(wsp->wtp, false, h, 0, nullptr);
        }
    }
    reset(wsp);
    return r;
}

uint16_t WspMethodGetReq(WspClient* wsp, uint8_t type, const char* uri, int32_t uriLength,
                         const uint8_t* headers, int32_t headersLength, uint16_t* handle) {
    if (type < 0x40 || type > 0x5F) return kWspMethodOutOfRange;
    if (wsp->state == kWspNull || wsp->state == kWspConnecting) return kWspNoSession;
    if (wsp->state == kWspSuspendedState) return kWspSuspended;
    if (uriLength < 0 || headersLength < 0 || int64_t(uriLength) + headersLength > 60000)
        return kWspPduTooLarge;
    WNetBufH h = pdu(wsp, 1 + uintvar_size(uint32_t(uriLength)) + uriLength + headersLength);
    if (!h) return kWspPduTooLarge;
    put(h, &type, 1);
    put_uintvar(h, uint32_t(uriLength));
    put(h, reinterpret_cast<const uint8_t*>(uri), uriLength);
    put(h, headers, headersLength);
    return WtpInvokeReq(wsp->wtp, true, h, 2, handle);
}

uint16_t WspMethodPostReq(WspClient* wsp, uint8_t type, const char* uri, int32_t uriLength,
                          const uint8_t* contentType, int32_t contentTypeLength,
                          const uint8_t* headers, int32_t headersLength, NqMID* data,
                          uint16_t* handle) {
    if (type < 0x60 || type > 0x7F) return kWspMethodOutOfRange;
    if (wsp->state == kWspNull || wsp->state == kWspConnecting) return kWspNoSession;
    if (wsp->state == kWspSuspendedState) return kWspSuspended;
    int32_t dataLength = NqMidGetSize(data);
    if (uriLength < 0 || headersLength < 0 || contentTypeLength <= 0 ||
        int64_t(uriLength) + contentTypeLength + headersLength > 60000)
        return kWspPduTooLarge;
    int32_t fields = contentTypeLength + headersLength;
    int32_t headLength =
        1 + uintvar_size(uint32_t(uriLength)) + uintvar_size(uint32_t(fields)) + uriLength + fields;
    const bool streamed =
        dataLength > 0 &&
        int64_t(headLength) + dataLength > WtpSendLimit() - 4 - WapStackHeaderLen(&wsp->wtp->layer);
    // A body more than one send carries goes in groups as the gateway takes them.
    WNetBufH h = pdu(wsp, streamed ? headLength : headLength + dataLength);
    if (!h) return kWspPduTooLarge;
    put(h, &type, 1);
    put_uintvar(h, uint32_t(uriLength));
    put_uintvar(h, uint32_t(fields));
    put(h, reinterpret_cast<const uint8_t*>(uri), uriLength);
    put(h, contentType, contentTypeLength);
    put(h, headers, headersLength);
    if (streamed) return WtpInvokeStreamReq(wsp->wtp, true, h, data, 2, wsp->serverSdu, handle);
    if (dataLength > 0) {
        put(h, static_cast<const uint8_t*>(NqMidLock(data)), dataLength);
        NqMidUnlock(data);
    }
    return WtpInvokeReq(wsp->wtp, true, h, 2, handle);
}

void WspMethodAbortReq(WspClient* wsp, uint16_t handle, uint8_t reason) {
    WtpAbortReq(wsp->wtp, handle, reason);
}

void WspMethodResultRes(WspClient* wsp, uint16_t handle, const uint8_t* headers,
                        int32_t headersLength) {
    if (!(wsp->options & kAckHeadersOption)) headersLength = 0;
    WtpResultRes(wsp->wtp, handle, headersLength ? headers : nullptr, headersLength);
}

void WspPushRes(WspClient* wsp, uint16_t handle, const uint8_t* headers, int32_t headersLength) {
    if (!(wsp->options & kAckHeadersOption)) headersLength = 0;
    WtpInvokeRes(wsp->wtp, handle, headersLength ? headers : nullptr, headersLength);
}

uint32_t WspGetSessionId(const WspClient* wsp) {
    return wsp->sessionId;
}

bool WspIsEstablished(const WspClient* wsp) {
    return wsp->state == kWspConnected || wsp->state == kWspSuspendedState;
}

bool WspCanResume(const WspClient* wsp) {
    return WspIsEstablished(wsp) && (wsp->options & kSessionResumeOption);
}

int32_t WspGetExtMethods(const WspClient* wsp, const uint8_t** data) {
    if (data) *data = wsp->extMethods;
    return wsp->extMethodsLength;
}

int32_t WspGetCodePages(const WspClient* wsp, const uint8_t** data) {
    if (data) *data = wsp->codePages;
    return wsp->codePagesLength;
}

namespace {

// Pairs of {code, NUL-ended name}; a pair cut by the 10-byte limit still names its code.
bool cap_list_has(const uint8_t* list, int32_t length, uint8_t code) {
    for (int32_t at = 0; at < length;) {
        if (list[at] == code) return true;
        at++;
        while (at < length && list[at])
            at++;
        at++;
    }
    return false;
}

} // namespace

bool WspHasCodePage(const WspClient* wsp, uint8_t page) {
    return cap_list_has(wsp->codePages, wsp->codePagesLength, page);
}

bool WspHasExtMethod(const WspClient* wsp, uint8_t pduType) {
    return cap_list_has(wsp->extMethods, wsp->extMethodsLength, pduType);
}

uint16_t WspSuspendReq(WspClient* wsp) {
    return suspend(wsp, kSuspendReason, true);
}

uint16_t WspResumeReq(WspClient* wsp, const uint8_t* headers, int32_t headersLength) {
    if (wsp->state == kWspNull || wsp->state == kWspConnecting) return kWapSuccess;
    if (wsp->state == kWspResuming) return kWspResumeUnderWay;
    if (headersLength < 0) headersLength = 0;
    // A connected session's requests go first, without Aborts.
    if (wsp->state == kWspConnected) WtpAbortAll(wsp->wtp, kUserRequest, false);
    WNetBufH h = pdu(wsp, 1 + uintvar_size(wsp->sessionId) + 1 + headersLength);
    if (!h) return kWspPduTooLarge;
    put(h, &kResume, 1);
    put_uintvar(h, wsp->sessionId);
    put_uintvar(h, 0); // no capabilities
    put(h, headers, headersLength);
    uint16_t handle = 0xFFFF;
    uint16_t r = WtpInvokeReq(wsp->wtp, true, h, 2, &handle);
    if (r != kWtpResultOk) return r;
    wsp->resumeSession = wsp->sessionId;
    wsp->resumeHandle = handle;
    wsp->state = kWspResuming;
    return kWapSuccess;
}
