// The OTA sink's components, its install and its clean-up.
#include "browser/framework/download/ota/nq_ota_sink.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/text/nq_transcoder.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {

constexpr int32_t kMakeTemporary = 1282;
constexpr int32_t kOpenObject = 513;
constexpr int32_t kContentLength = 16; // the header id of Content-Length

// The character sets a descriptor may come in.
int32_t mib_of(const char* name, int32_t n) {
    struct Set {
        const char* name;
        int32_t mib;
    };
    static const Set kSets[] = {
        {"utf-8", kIANA_UTF_8},          {"us-ascii", kIANA_US_ASCII},
        {"iso-8859-1", kIANA_ISO_8859_1}, {"latin1", kIANA_ISO_8859_1},
        {"iso_8859-1", kIANA_ISO_8859_1}, {"iso-8859-2", kIANA_ISO_8859_2},
        {"iso-8859-3", kIANA_ISO_8859_3}, {"iso-8859-7", kIANA_ISO_8859_7},
        {"iso-8859-9", kIANA_ISO_8859_9}, {"windows-1250", kIANA_Windows_1250},
        {"utf-16", kIANA_UTF_16},         {"utf-16be", kIANA_UTF_16BE},
        {"utf-16le", kIANA_UTF_16LE},
    };
    for (const Set& set : kSets)
        if (int32_t(nq_strlen(set.name)) == n && nq_strncasecmp(set.name, name, size_t(n)) == 0)
            return set.mib;
    return -1;
}

// The MIB of the Content-Type's charset parameter: UTF-8 without one, -1 for an unknown set.
int32_t charset_of(MimeHeaderList* headers) {
    if (!headers) return kIANA_UTF_8;
    char* type = nullptr;
    // The parameter as the header list keeps it, or in the Content-Type's own text.
    if (MimeHeaderGetString(headers, kHeaderCharset, &type) >= 0 && type) {
        int32_t mib = mib_of(type, int32_t(nq_strlen(type)));
        MimeHeaderFreeString(type);
        return mib;
    }
    if (MimeHeaderGetString(headers, kHeaderContentType, &type) < 0 || !type)
        return kIANA_UTF_8;
    int32_t mib = kIANA_UTF_8;
    for (char* p = type; *p; p++) {
        if (nq_strncasecmp(p, "charset=", 8) != 0) continue;
        char* v = p + 8;
        if (*v == '"') v++;
        int32_t n = 0;
        while (v[n] && v[n] != ';' && v[n] != '"' && v[n] != ' ') n++;
        mib = mib_of(v, n);
        break;
    }
    MimeHeaderFreeString(type);
    return mib > 0 ? mib : -1;
}

} // namespace

NqOtaSink::NqOtaSink(uint32_t handler) : fHandler(handler) {}

NqOtaSink::~NqOtaSink() {
    closeFile();
    if (!(fSinkFlags & kInstalled) && !fPath.isEmpty()) NqFsDelete(fPath.text());
    if (fDescriptorText) NqMidUnref(fDescriptorText);
    if (fDescriptorURL) NqMidUnref(fDescriptorURL);
    if (fData) NqMidUnref(fData);
    if (fObjectHeaders) MimeHeaderFree(fObjectHeaders);
    if (fNotifyHeaders) MimeHeaderFree(fNotifyHeaders);
    if (fDescriptorHeaders) MimeHeaderFree(fDescriptorHeaders);
}

void NqOtaSink::post(uint16_t code, int32_t value) {
    NqEvent::Post(new NqDownloadEvent(code, value, fHandler));
}

void NqOtaSink::keepHeaders(MimeHeaderList** slot, MimeHeaderList* headers) {
    if (headers) MimeHeaderAddRef(headers);
    if (*slot) MimeHeaderFree(*slot);
    *slot = headers;
}

bool NqOtaSink::fail(int32_t code) {
    error(code);
    return false;
}

void NqOtaSink::setComponent(int32_t n) {
    if (!fDone) return;
    fComponent = n;
    fFailure = 0;
    fLastStatus = 0;
    if (fData) NqMidUnref(fData);
    fData = nullptr;
    fDataUsed = 0;
}

bool NqOtaSink::start(MimeHeaderList* headers, NqContentSource*) {
    if (fFailure) return false;
    switch (fComponent) {
    case kDescriptor: {
        keepHeaders(&fDescriptorHeaders, headers);
        if (fLength == 0 && headers) {
            char* text = nullptr;
            if (MimeHeaderGetString(headers, kContentLength, &text) >= 0 && text) {
                int32_t v = 0;
                bool digits = *text != 0;
                for (char* p = text; *p && digits; p++) {
                    digits = *p >= '0' && *p <= '9';
                    if (digits && v <= kMaxDescriptor) v = v * 10 + (*p - '0');
                }
                MimeHeaderFreeString(text);
                if (digits) fLength = v;
            }
        }
        if (fLength > kMaxDescriptor) return fail(kNqErrLocalFailure);
        return true;
    }
    case kObject: {
        if (fPath.isEmpty()) {
            char* type = nullptr;
            if (headers) MimeHeaderGetString(headers, kHeaderContentType, &type);
            NqString path;
            bool made = NqCategory::MakeUniquePath("/tmp", "nqota", type, &path, false, 0);
            if (type) MimeHeaderFreeString(type);
            if (!made) return fail(kNqErrLocalFailure);
            int32_t fd = NqFsOpen(path.text(), kMakeTemporary);
            if (fd < 0) return fail(kNqErrLocalFailure);
            NqFsClose(fd);
            fPath = path;
        }
        keepHeaders(&fObjectHeaders, headers);
        closeFile();
        fObjectBytes = 0;
        fFile = NqFsOpen(fPath.text(), kOpenObject);
        if (fFile < 0) return fail(kNqErrLocalFailure);
        return true;
    }
    case kIcon:
        return true;
    case kNotify:
        keepHeaders(&fNotifyHeaders, headers);
        return true;
    default:
        error(kNqErrLocalFailure);
        return false;
    }
}

bool NqOtaSink::startType(const char* mimeType) {
    MimeHeaderList* headers = MimeHeaderNew();
    if (!headers) return false;
    if (mimeType) MimeHeaderSetString(headers, kHeaderContentType, mimeType);
    bool ok = start(headers, nullptr);
    MimeHeaderFree(headers);
    return ok;
}

bool NqOtaSink::append(const void* bytes, int32_t length) {
    int32_t size = fData ? NqMidGetSize(fData) : 0;
    if (!fData) {
        fData = NqMidAlloc(length > 0 ? length : 1, 0);
        if (!fData) return false;
        size = NqMidGetSize(fData);
    }
    if (fDataUsed + length > size) {
        int32_t grown = size * 2 > fDataUsed + length ? size * 2 : fDataUsed + length;
        if (!NqMidResizeEx(fData, grown, 0)) return false;
    }
    if (length) NqMidWrite(fData, fDataUsed, bytes, length);
    fDataUsed += length;
    return true;
}

bool NqOtaSink::write(const void* bytes, int32_t length, int32_t* written) {
    if (written) *written = 0;
    if (fFailure) return false;
    if (length < 0 || (length && !bytes)) return fail(kNqErrNoMemory);
    switch (fComponent) {
    case kDescriptor:
    case kIcon:
        // The descriptor is refused past its limit whatever its Content-Length said.
        if (fComponent == kDescriptor && fDataUsed + length > kMaxDescriptor)
            return fail(kNqErrNoMemory);
        if (!append(bytes, length)) return fail(kNqErrNoMemory);
        break;
    case kObject:
        fObjectBytes += length;
        if (fFile < 0 || (length && NqFsWrite(fFile, bytes, length) != length))
            return fail(kNqErrNoMemory);
        break;
    case kNotify:
        break;
    default:
        NqAssertFailed("unknown component....", __FILE__, __LINE__);
        return fail(kNqErrNoMemory);
    }
    if (written) *written = length;
    return true;
}

bool NqOtaSink::writeMID(NqMID* data, int32_t* consumed) {
    if (consumed) *consumed = 0;
    if (!NQ_CHECK_MSG(data, "data != NqNoMID")) return fail(kNqErrNoMemory);
    int32_t size = NqMidGetSize(data);
    const void* bytes = NqMidLock(data);
    if (!bytes && size) return fail(kNqErrNoMemory);
    bool ok = write(bytes, size, consumed);
    if (bytes) NqMidUnlock(data);
    return ok;
}

bool NqOtaSink::convertDescriptor() {
    int32_t mib = charset_of(fDescriptorHeaders);
    if (mib < 0) return false; // a character set the handset cannot read
    if (mib == kIANA_UTF_8 || mib == kIANA_US_ASCII) {
        if (!NqMidResizeEx(fData, fDataUsed, 0)) return false;
        fDescriptorText = fData;
        fData = nullptr;
        return true;
    }
    const void* bytes = NqMidLock(fData);
    NqString text;
    bool ok = text.setFromCharset(mib, bytes, fDataUsed);
    NqMidUnlock(fData);
    if (!ok) return false;
    fDescriptorText = NqMidFromBytes(text.text(), text.length(), 0);
    if (!fDescriptorText) return false;
    NqMidUnref(fData);
    fData = nullptr;
    return true;
}

void NqOtaSink::end() {
    if (fFailure) return;
    bool ok = true;
    switch (fComponent) {
    case kDescriptor:
        if (!fData) {
            ok = false;
            break;
        }
        if (fURL) NqMidRef(fURL);
        if (fDescriptorURL) NqMidUnref(fDescriptorURL);
        fDescriptorURL = fURL;
        if (fDescriptorText) NqMidUnref(fDescriptorText);
        fDescriptorText = nullptr;
        ok = convertDescriptor();
        fDescriptorInfo = fInfo;
        break;
    case kObject:
        closeFile();
        fObjectInfo = fInfo;
        break;
    case kIcon: {
        if (!fData || fPath.isEmpty()) {
            ok = false;
            break;
        }
        const void* bytes = NqMidLock(fData);
        ok = NqFsSetResource(fPath.text(), kNqFsResourceIcon, bytes, fDataUsed) >= 0;
        NqMidUnlock(fData);
        NqMidUnref(fData);
        fData = nullptr;
        break;
    }
    case kNotify:
        break;
    default:
        ok = false;
    }
    if (!ok) {
        error(kNqErrLocalFailure);
        return;
    }
    fReceived = uint8_t(fReceived | (1u << fComponent));
    fDone = 1;
    post(NqDownloadEvent::kComponentEnded, 0);
}

void NqOtaSink::error(int32_t code) {
    if (fFailure) return;
    if (code == 25 && fLastStatus) code = fLastStatus;
    fFailure = code ? code : kNqErrLocalFailure;
    closeFile();
    fDone = 1;
    post(NqDownloadEvent::kComponentEnded, fFailure);
}

int32_t NqOtaSink::onStatus(int32_t status) {
    if (status != 25) fLastStatus = status;
    if (fComponent == kNotify) return status == 401 ? kStatusRetry : kStatusFail;
    if (fComponent == kIcon) return kStatusFail;
    // An HTTP failure of the descriptor or the object is final; the network's are retried.
    return status >= 400 ? kStatusFail : kStatusRetry;
}

int32_t NqOtaSink::install(const char* finalPath, bool deleteExisting) {
    if (!finalPath || !*finalPath || fPath.isEmpty()) return 11;
    if (deleteExisting) NqFsDelete(finalPath);
    if (!(fSinkFlags & kDescriptorStored)) {
        if (fDescriptorURL && fDescriptorText) {
            char* url = NqMidDupCString(fDescriptorURL, 0);
            if (url) NqSetHeaderLine(fDescriptorText, NqDescriptor::kDescriptorUrlHeader, url, true);
            if (url) NqFree(url);
        }
        if (fDescriptorText) {
            const void* bytes = NqMidLock(fDescriptorText);
            int32_t r = NqFsSetResource(fPath.text(), kNqFsResourceDescription, bytes,
                                        NqMidGetSize(fDescriptorText));
            NqMidUnlock(fDescriptorText);
            if (r < 0) return 11;
        }
        fSinkFlags |= kDescriptorStored;
    }
    closeFile();
    int32_t r = NqFsRename(fPath.text(), finalPath);
    if (r < 0) return 11;
    fPath.set(finalPath);
    fSinkFlags = uint8_t((fSinkFlags | kInstalled) & ~kInstalling);
    return 0;
}

int32_t NqOtaSink::getObjectSize() const {
    NqFsStatus status;
    if (fPath.isEmpty() || NqFsStat(fPath.text(), &status) != kNqFsErrOk) return 0;
    return status.size;
}

void NqOtaSink::closeFile() {
    if (fFile >= 0) NqFsClose(fFile);
    fFile = -1;
}

int32_t NqOtaSink::removeObject() {
    closeFile();
    if (fPath.isEmpty()) return 0;
    NqFsDelete(fPath.text());
    fPath.set("");
    fSinkFlags = uint8_t(fSinkFlags & ~(kInstalled | kInstalling));
    return 0;
}

bool NqOtaSink::sendNotify(NqMID* url, MimeHeaderList* headers, NqMID* text, bool success) {
    char* target = NqMidDupCString(url, 0);
    NqContentSource* source = MakeSource(target, headers, text, nullptr, 0);
    if (target) NqFree(target);
    if (!source) return false;
    setComponent(kNotify);
    bool started = startDownload(url, source, 0,
                                 NqDownloadString(success ? kNqDlStrVerifying : kNqDlStrSendingReport));
    source->Release();
    return started;
}

uint32_t NqOtaSink::getInfo(int32_t which) const {
    return which == 1 ? fDescriptorInfo : which == 2 ? fObjectInfo : 0;
}
