// The download sinks: the base's transfer operations and the sink that hands a download to the
// handler of its content type; the header-line operation of the descriptor text.
#include "browser/framework/download/nq_download_sink.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/nq_ostream.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_download_handler.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/transfer/nq_transfer.h"

namespace {

bool http_url(const char* url) {
    return url && (nq_strncmp(url, "http://", 7) == 0 || nq_strncmp(url, "https://", 8) == 0);
}

void cancel_listener(int32_t code, void* user) {
    if (code == 2) static_cast<NqDownloadSinkBase*>(user)->cancel();
}

} // namespace

NqDownloadSinkBase::~NqDownloadSinkBase() {
    cancel();
    if (fURL) NqMidUnref(fURL);
}

void NqDownloadSinkBase::setURL(NqMID* url) {
    if (url) NqMidRef(url);
    if (fURL) NqMidUnref(fURL);
    fURL = url;
}

void NqDownloadSinkBase::cancel() {
    if (fDone) return;
    fDone = 1;
    NqTransfer::Cancel(fTransferID);
}

void NqDownloadSinkBase::DefaultName(const char* url, NqString* out) {
    out->set(NqDownloadString(kNqDlStrDownloading));
    out->append(" ");
    int32_t n = 0;
    const char* path = url ? UrlGetPath(url, &n) : nullptr;
    if (!path) return;
    int32_t start = 0;
    for (int32_t i = 0; i < n; i++)
        if (path[i] == '/' || path[i] == '\\') start = i + 1;
    out->appendBytes(path + start, n - start);
}

bool NqDownloadSinkBase::startDownload(NqMID* url, NqContentSource* source, int32_t length,
                                       const char* name) {
    if (!NQ_CHECK_MSG(source, "source")) return false;
    cancel();
    NqString defaultName;
    if (!name) {
        char* text = NqMidDupCString(url, kNqMemSeverityFatal);
        DefaultName(text, &defaultName);
        if (text) NqFree(text);
        name = defaultName.text();
    }
    int16_t id = NqTransfer::NewTransfer(source, length, this, name, 0, (fFlags & kNoProgressUI) != 0);
    if (!id) return false;
    fTransferID = id;
    setURL(url);
    fLength = length;
    fDone = 0;
    return true;
}

NqContentSource* NqDownloadSinkBase::MakeSource(const char* url, MimeHeaderList* headers,
                                                NqMID* post, const char* accept,
                                                uint32_t options) {
    // Only the network: a download never reads the handset's own files.
    if (!http_url(url)) return nullptr;
    MimeHeaderList* h = headers ? MimeHeaderCopy(headers) : MimeHeaderNew();
    if (!h) return nullptr;
    if (accept) MimeHeaderSetString(h, kHeaderAccept, accept);
    // A program without the network (the kernel's own tests) links no URL source.
    NqContentSource* source =
        NqContentSourceCreateURLOptional ? NqContentSourceCreateURLOptional(url, h, post, options)
                                         : nullptr;
    MimeHeaderFree(h);
    return source;
}

bool NqDownloadSinkBase::startDownloadURL(NqMID* url, const char* accept, int32_t length,
                                          uint32_t options, const char* name) {
    char* text = NqMidDupCString(url, kNqMemSeverityFatal);
    NqContentSource* source = MakeSource(text, nullptr, nullptr, accept, options);
    if (text) NqFree(text);
    if (!source) return false;
    bool started = startDownload(url, source, length, name);
    source->Release();
    return started;
}

bool NqDownloadSinkBase::redirect(NqMID* url, MimeHeaderList* headers, int16_t id,
                                  int32_t length) {
    if (!NQ_CHECK_MSG(url, "url") || !NQ_CHECK_MSG(headers, "header")) return false;
    cancel();
    setURL(url);
    fLength = length;
    if (!start(headers, nullptr)) {
        error(kNqErrRefused);
        return false;
    }
    fTransferID = id;
    bool redirected = NqTransfer::Redirect(id, this, 0);
    NQ_ASSERT_MSG(redirected, "NqTransfer::Redirect(id, this)");
    fDone = 0;
    return redirected;
}

NqDownloadSink::NqDownloadSink() {
    NqDownloadService_AddListener(cancel_listener, this);
}

NqDownloadSink::~NqDownloadSink() {
    NqDownloadService_RemoveListener(this);
}

bool NqDownloadSink::start(MimeHeaderList* headers, NqContentSource*) {
    char* type = nullptr;
    if (!headers || MimeHeaderGetString(headers, kHeaderContentType, &type) < 0 || !type)
        return false;
    // The type without its parameters.
    for (char* p = type; *p; p++)
        if (*p == ';' || *p == ' ') {
            *p = 0;
            break;
        }
    NqDownloadHandler* volatile handler = nullptr;
    NQ_TRY(frame) {
        handler = NqDownloadHandler::Create(fURL, type);
    }
    NQ_CATCH(frame) {
        handler = nullptr;
    }
    NQ_END_TRY
    MimeHeaderFreeString(type);
    fDone = 1;
    if (!handler) return false;
    NqDownloadHandler* h = handler;
    bool started = h->start(headers, fTransferID, fLength);
    h->Release();
    return started;
}

bool NqDownloadSink::startType(const char* mimeType) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return false;
    if (mimeType) MimeHeaderSetString(headers, kHeaderContentType, mimeType);
    bool ok = start(headers, nullptr);
    MimeHeaderFree(headers);
    return ok;
}

bool NqDownloadSink::writeMID(NqMID*, int32_t* consumed) {
    if (consumed) *consumed = 0;
    return false;
}

bool NqDownloadSink::write(const void*, int32_t, int32_t* written) {
    if (written) *written = 0;
    return false;
}

bool NqSetHeaderLine(NqMID* text, const char* name, const char* value, bool replace) {
    if (!text || !name || !value) return false;
    int32_t size = NqMidGetSize(text);
    char* p = static_cast<char*>(NqMidLock(text));
    if (!p && size) return false;
    // The text's length: up to its terminating NUL, if any.
    int32_t length = 0;
    while (length < size && p[length]) length++;
    int32_t nameLength = int32_t(nq_strlen(name));
    int32_t out = 0;
    bool present = false;
    for (int32_t i = 0; i < length;) {
        int32_t e = i;
        while (e < length && p[e] != '\n') e++;
        int32_t next = e < length ? e + 1 : e;
        int32_t s = i;
        while (s < e && (p[s] == ' ' || p[s] == '\t' || p[s] == '\r')) s++;
        bool match = e - s >= nameLength && nq_strncasecmp(p + s, name, size_t(nameLength)) == 0;
        if (match) present = true;
        if (match && replace) {
            i = next;
            continue;
        }
        nq_memmove(p + out, p + i, size_t(next - i));
        out += next - i;
        i = next;
    }
    if (present && !replace) {
        NqMidUnlock(text);
        return true;
    }
    // Blank lines the removal left at the end go too.
    while (out > 0 && (p[out - 1] == '\r' || p[out - 1] == '\n')) out--;
    NqMidUnlock(text);
    int32_t valueLength = int32_t(nq_strlen(value));
    int32_t grown = out + nameLength + valueLength + 6;
    if (!NqMidResize(text, grown)) return false;
    p = static_cast<char*>(NqMidLock(text));
    nq_snprintf(p + out, uint32_t(grown - out), "\r\n%s:%s\r\n", name, value);
    NqMidUnlock(text);
    return NqMidResize(text, out + nameLength + valueLength + 5);
}
