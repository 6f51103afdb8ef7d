// The OTA download handler's state machine and the OMA handler's descriptor, duplicate check,
// report and notification texts.
#include "browser/framework/download/ota/nq_ota_handler.h"

#include <cstdio>
#include <cstring>

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/finder/NqFinderPicker.h"
#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/engine/framework/request/url.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_fs.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/download/nq_descriptor.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/download/ota/nq_ota_sink.h"
#include "browser/framework/download/ota/nq_ota_ui.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/toolkit/NqBrowserInvocationService.h"

namespace {

const NqOtaDeviceHooks* g_hooks;
NqOtaDownloadHandler::StateProc g_state_proc;

// The type of a Content-Type value: up to its parameters, without case.
bool same_type(const char* contentType, const char* type) {
    if (!contentType || !type) return false;
    size_t n = 0;
    while (contentType[n] && contentType[n] != ';' && contentType[n] != ' ') n++;
    return nq_strlen(type) == n && nq_strncasecmp(contentType, type, n) == 0;
}

// A name that may become a file name: no path separators and no "..".
bool safe_name(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; p++)
        if (*p == '/' || *p == '\\' || (p[0] == '.' && p[1] == '.')) return false;
    return true;
}

} // namespace

const NqOtaDeviceHooks* NqOtaSetDeviceHooks(const NqOtaDeviceHooks* hooks) {
    const NqOtaDeviceHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

int32_t NqOtaStatusOfError(int32_t e) {
    if (e == 26) return 15;
    if ((e >= 1 && e <= 25) || (e >= 27 && e <= 99)) return 14;
    if (e == 400 || (e >= 402 && e <= 406) || (e >= 408 && e <= 599)) return 10;
    if (e == kNqErrLocalFailure || e == kNqErrNoMemory) return 1;
    if (e == kNqErrRefused) return 2;
    return 3;
}

const char* NqOtaStatusLine(int32_t status) {
    switch (status) {
    case 0: return "900 Success";
    case 1:
    case 11: return "901 Insufficient Memory";
    case 2: return "902 User Cancelled";
    case 4:
    case 5: return "905 Attribute Mismatch";
    case 6:
    case 16: return "906 Invalid Descriptor";
    case 7: return "951 Invalid DDVersion";
    case 8: return "952 Device Aborted";
    case 9:
    case 12: return "953 Non-Acceptable Content";
    case 10: return "954 Loader Error";
    default: return "903 Loss of Service";
    }
}

void NqOtaDownloadHandler::SetStateProc(StateProc proc) {
    g_state_proc = proc;
}

NqOtaDownloadHandler::NqOtaDownloadHandler(NqMID* url, int32_t kind)
    : NqDownloadHandler(url), fKind(kind), fUI(new NqOtaUI(getSinkID())) {
    fSink = new NqOtaSink(getSinkID());
}

NqOtaDownloadHandler::~NqOtaDownloadHandler() {
    if (fSink) {
        fSink->cancel();
        fSink->Release();
    }
    if (fDescriptor) fDescriptor->Release();
    delete fUI;
}

NqDownloadSinkBase* NqOtaDownloadHandler::getSink(MimeHeaderList*, int32_t) {
    return fSink;
}

void NqOtaDownloadHandler::setState(int32_t state) {
    bool changed = fState != state;
    fState = uint8_t(state);
    if (changed && g_state_proc) g_state_proc(this, state);
}

int32_t NqOtaDownloadHandler::NextState(int32_t s, bool failed, int32_t kind, bool resend) {
    if (s == 23 || s == 24) return 23;
    if (failed) return 24;
    switch (s) {
    case 9: return kind == 3 ? 12 : 10;
    case 11: return kind == 3 ? 15 : 12;
    case 14: return kind == 3 ? 10 : 15;
    case 21: return resend ? 20 : 22;
    default: return s + 1;
    }
}

void NqOtaDownloadHandler::fail(int32_t status, bool notify) {
    fStatus = status;
    if (!notify) return;
    char* text = getStatusText(status);
    if (text) {
        fUI->showNoticeTextOnly(status, text);
        NqFree(text);
    } else {
        fUI->showStatusNotice(status);
    }
}

char* NqOtaDownloadHandler::getStatusText(int32_t status) {
    if (!g_hooks || !g_hooks->message) return nullptr;
    int32_t n = g_hooks->message(status, nullptr, 0);
    if (n <= 0) return nullptr;
    char* text = static_cast<char*>(NqMalloc(n + 1));
    if (!text) return nullptr;
    int32_t got = g_hooks->message(status, text, n + 1);
    if (got <= 0 || got > n) {
        NqFree(text);
        return nullptr;
    }
    text[got] = 0;
    return text;
}

int32_t NqOtaDownloadHandler::checkDescriptor() {
    return fDescriptor ? fDescriptor->status() : 6;
}

int32_t NqOtaDownloadHandler::checkType() {
    const char* type = fDescriptor->attributeAt(NqDescriptor::kType);
    if (type && !NqService::IsRegistered(type)) fUI->showUnsupportedType(9, type);
    return 0;
}

int32_t NqOtaDownloadHandler::checkStorage(const char* type, int32_t, int32_t size) {
    fFolder.set("");
    fAltFolder.set("");
    if (!type) return 11;
    // The type's media category: its folders, each on a storage with room for the object; the
    // first on the preferred storage ("app:download.storage-type") is the object's folder, the
    // first on another storage the other choice.
    uint32_t flags = NqService::GetContentTypeFlags(type);
    NqCategoryFilter filter{flags, 57};
    if (!(flags & NqCategory::GetAttributes(nullptr))) filter.mask |= kNqCategoryNone;
    NqCategory* folders = NqCategory::Create(filter);
    if (!folders) return 11;
    int32_t preferred = 0, value = 0;
    if (NqConfigGetInt("app:download.storage-type", &value)) preferred = value & 0xFF;
    uint32_t seen = 0; // the storages walked (0 to 31)
    bool any = false, room = false;
    NqString folder;
    while (folders->nextEntry(&folder, nullptr)) {
        any = true;
        int32_t storage = 0;
        int64_t free = 0;
        if (!NqFsStorageOf(folder.text(), &storage, &free) || storage < 0 || storage > 31 ||
            (seen & (1u << storage)))
            continue;
        seen |= 1u << storage;
        // A storage that cannot say has room: the write finds out.
        if (free >= 0 && size > 0 && free < size) continue;
        room = true;
        if (storage == preferred && fFolder.isEmpty())
            fFolder = folder;
        else if (storage != preferred)
            fAltFolder = folder;
    }
    NqCategory::Destroy(folders);
    if (!any) return 11;
    // No storage with room: the storage notice (its OK fails the download with status 1).
    if (!room && !fSink->received(NqOtaSink::kObject)) {
        fUI->showStorage(1);
        return 0;
    }
    if (fFolder.isEmpty()) {
        fFolder = fAltFolder;
        fAltFolder.set("");
    }
    int64_t free = NqFsFreeSpace();
    if (!fSink->received(NqOtaSink::kObject) && free >= 0 && size > 0 && free < size) return 1;
    return 0;
}

int32_t NqOtaDownloadHandler::verifyObject() {
    // The object must be what the descriptor announced: its size and its type.
    int32_t size = fSink->getObjectSize();
    if (size != fDescriptor->size() || fSink->objectBytes() != size) return 4;
    char* type = nullptr;
    MimeHeaderList* headers = fSink->objectHeaders();
    if (!headers || MimeHeaderGetString(headers, kHeaderContentType, &type) < 0 || !type) return 4;
    bool same = same_type(type, fDescriptor->attributeAt(NqDescriptor::kType));
    MimeHeaderFreeString(type);
    return same ? 0 : 4;
}

int32_t NqOtaDownloadHandler::verifyDupVersion(NqString*, int32_t* replaceMode) {
    *replaceMode = 2;
    return 0;
}

int32_t NqOtaDownloadHandler::reportResult(int32_t, MimeHeaderList*, bool* retry) {
    *retry = false;
    return 0;
}

NqMID* NqOtaDownloadHandler::getInstallNotifyURI() {
    const char* uri = fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kInstallNotifyURI)
                                  : nullptr;
    return uri ? NqMidFromCString(uri, 0) : nullptr;
}

int32_t NqOtaDownloadHandler::sendInstallNotify(int32_t status) {
    NqMID* uri = getInstallNotifyURI();
    if (fDescriptor && uri) {
        NqMID* text = getInstallNotifyText(status);
        int32_t result = 0;
        if (text) {
            MimeHeaderList* headers = MimeHeaderNew();
            MimeHeaderSetString(headers, kHeaderContentType, "text/plain");
            const char* base = fDescriptor->attributeAt(NqDescriptor::kDescriptorURL);
            char* relative = NqMidDupCString(uri, 0);
            char target[1025];
            bool resolved = relative && UrlResolve(target, base ? base : "", relative) == 1;
            if (relative) NqFree(relative);
            NqMID* targetMID = resolved ? NqMidFromCString(target, 0) : nullptr;
            bool started = targetMID && fSink->sendNotify(targetMID, headers, text, status == 0);
            if (targetMID) NqMidUnref(targetMID);
            MimeHeaderFree(headers);
            NqMidUnref(text);
            if (started) {
                fFlags |= kTransferRuns;
                fUI->showSendingReport();
            } else {
                fFlags &= ~kTransferRuns;
                result = 13;
            }
        }
        NqMidUnref(uri);
        return result;
    }
    if (uri) NqMidUnref(uri);
    if (!fReported && (fFlags & kReports)) {
        fReported = true;
        reportDone();
    }
    return 0;
}

int32_t NqOtaDownloadHandler::fetch(int32_t component, const char* url, int32_t length) {
    const char* base = fDescriptor->attributeAt(NqDescriptor::kDescriptorURL);
    char target[1025];
    if (!url || UrlResolve(target, base ? base : "", url) != 1) return 3;
    fSink->setComponent(component);
    NqString name;
    if (component == NqOtaSink::kObject) {
        const char* dn = fDescriptor->attributeAt(NqDescriptor::kName);
        name.set(NqDownloadString(kNqDlStrDownloading));
        name.append(" ");
        name.append(dn ? dn : "");
    }
    NqMID* mid = NqMidFromCString(target, 0);
    bool started = mid && fSink->startDownloadURL(mid, nullptr, length, 4,
                                                  name.isEmpty() ? nullptr : name.text());
    if (mid) NqMidUnref(mid);
    if (started) {
        fFlags |= kTransferRuns;
        return 0;
    }
    fFlags &= ~kTransferRuns;
    return 3;
}

bool NqOtaDownloadHandler::choosePath() {
    if (!fPath.isEmpty() && fReplaceMode != 2) return true;
    if (fFolder.isEmpty()) return false;
    const char* name = fDescriptor->attributeAt(NqDescriptor::kName);
    const char* type = fDescriptor->attributeAt(NqDescriptor::kType);
    uint32_t info = fSink->getInfo(2);
    bool made = safe_name(name) &&
                MakeUniquePath(name, type, fFolder.text(), &fPath, info);
    if (!made) {
        // The object's own name, from its URI.
        const char* uri = fDescriptor->attributeAt(NqDescriptor::kObjectURI);
        made = MakeUniquePathFromURL(uri, type, fFolder.text(), &fPath, info);
    }
    if (!fAltFolder.isEmpty()) {
        fFolder = fAltFolder;
        fAltFolder.set("");
    }
    return made;
}

int32_t NqOtaDownloadHandler::run(int32_t state) {
    switch (state) {
    case 1: {
        fDescriptor = createDescriptor(fURL, fSink->descriptorHeaders(), fSink->descriptorText());
        fUI->setDescriptor(fDescriptor);
        if (!fDescriptor) return 6;
        return checkDescriptor();
    }
    case 2: return checkType();
    case 3:
        return checkStorage(fDescriptor->attributeAt(NqDescriptor::kType), 0, fDescriptor->size());
    case 9: {
        char* text = getStatusText(-9);
        if (text) {
            fUI->showNoticeText(2, text);
            NqFree(text);
        } else {
            fUI->showDetails(2);
        }
        return 0;
    }
    case 10: return verifyDupVersion(&fPath, &fReplaceMode);
    case 11: return 0; // no installed application runs on this device layer
    case 12:
        if (fSink->received(NqOtaSink::kObject)) return 0;
        return fetch(NqOtaSink::kObject, fDescriptor->attributeAt(NqDescriptor::kObjectURI),
                     fDescriptor->size());
    case 14:
        fUI->showVerifying();
        return verifyObject();
    case 15: {
        const char* icon = fDescriptor->attributeAt(NqDescriptor::kIconURI);
        if (fSink->received(NqOtaSink::kIcon) || !icon) return 0;
        fetch(NqOtaSink::kIcon, icon, 0);
        return 0; // the icon is optional
    }
    case 16:
        if ((fSink->fSinkFlags & (NqOtaSink::kAssociated | NqOtaSink::kKeepData)) ==
            (NqOtaSink::kAssociated | NqOtaSink::kKeepData))
            fUI->showDeleteData(2);
        return 0;
    case 17: return choosePath() ? 0 : 11;
    case 18: {
        bool replace = fReplaceMode != 2;
        fInstallRetried = false;
        int32_t r = installObject(replace);
        if (r && r != kOtaStsPending && !replace && choosePath()) r = installObject(false);
        return r;
    }
    case 20:
        fFlags &= ~kResend;
        return sendInstallNotify(0);
    case 21: {
        bool retry = false;
        int32_t r = reportResult(fNotifyResult, fSink->notifyHeaders(), &retry);
        if (retry)
            fFlags |= kResend;
        else
            fFlags &= ~kResend;
        if (r) {
            fSink->removeObject();
            fPath.set("");
            fail(13, true);
        }
        return 0;
    }
    case 22: {
        NqString name, folder, category;
        NqCategory::GetNameFromPath(fPath.text(), &name);
        const char* type = fDescriptor->attributeAt(NqDescriptor::kType);
        if (type && NqCategory::GetFirstEntry(type, NqCategoryFilter{0, 57}, &folder))
            NqCategory::GetDisplayName(folder.text(), &category, false);
        fUI->showCompletion(category.text(), !fNextURL.isEmpty(), name.text(),
                            uint32_t(fSink->getObjectSize()));
        return 0;
    }
    case 23:
        if (!(fFlags & (kTransferRuns | kPending)) && !fUI->awaiting()) finish();
        return 0;
    case 24:
        fSink->removeObject();
        fPath.set("");
        if (fStatus != 13) sendInstallNotify(fStatus);
        return 0;
    default: return 0;
    }
}

void NqOtaDownloadHandler::step() {
    volatile bool stop = false;
    while (!stop && !fFinished) {
        NQ_TRY(frame) {
            setState(NextState(fState, fStatus != 0, fKind, (fFlags & kResend) != 0));
            int32_t r = run(fState);
            if (r >= 1 && r <= 49) {
                fail(r, true);
            } else if (r == kOtaStsPending) {
                fFlags |= kPending;
                fUI->showProcessing();
            }
            if (fFinished || (fFlags & (kTransferRuns | kPending)) || fUI->awaiting()) stop = true;
        }
        NQ_CATCH(frame) {
            stop = true;
        }
        NQ_END_TRY
    }
}

void NqOtaDownloadHandler::stopAll() {
    fSink->cancel();
    fUI->close();
    fUI->setClosed();
    fFlags &= ~(kTransferRuns | kPending);
    if (fState != 22 && fState != 23) {
        fSink->removeObject();
        fPath.set("");
    }
    setState(23);
    step();
}

void NqOtaDownloadHandler::folderPicked(NqEvent* event) {
    // The pick names a folder of the suite's files ("file:" or "cat:" and its path); one that
    // leaves them is no folder to save into.
    const char* pick = NqFinderPicker::GetPick(event);
    NqString folder;
    if (pick && strncmp(pick, "cat:", 4) == 0) {
        NqString url = NqString::concat("file:", NqString(pick + 4));
        if (!NqContentServiceFilePath(url.text(), &folder)) folder.set("");
    } else if (pick && !NqContentServiceFilePath(pick, &folder)) {
        folder.set("");
    }
    if (folder.isEmpty() || !fDescriptor) return;
    const char* name = fDescriptor->attributeAt(NqDescriptor::kName);
    const char* type = fDescriptor->attributeAt(NqDescriptor::kType);
    uint32_t info = fSink->getInfo(2);
    NqString path;
    bool made = safe_name(name) && MakeUniquePath(name, type, folder.text(), &path, info);
    if (!made)
        made = MakeUniquePathFromURL(fDescriptor->attributeAt(NqDescriptor::kObjectURI), type,
                                     folder.text(), &path, info);
    if (!made) return;
    // The path is chosen in the picked folder again when the object is installed.
    fPath = path;
    fFolder = folder;
    fAltFolder.set("");
}

int32_t NqOtaDownloadHandler::installObject(bool replace) {
    if (!g_hooks || !g_hooks->install) return fSink->install(fPath.text(), replace);
    char* type = nullptr;
    MimeHeaderList* headers = fSink->objectHeaders();
    if (headers && MimeHeaderGetString(headers, kHeaderContentType, &type) < 0) type = nullptr;
    char finalPath[256] = {};
    uint32_t flags = (replace ? 1u : 0u) | ((fSink->fSinkFlags & NqOtaSink::kKeepData) ? 2u : 0u);
    int32_t r = g_hooks->install(
        fSink->path(), replace && !fPath.isEmpty() ? fPath.text() : nullptr,
        type ? type : fDescriptor->attributeAt(NqDescriptor::kType), flags, finalPath);
    if (type) MimeHeaderFreeString(type);
    finalPath[sizeof finalPath - 1] = '\0';
    if ((r == 0 || r == kOtaStsPending) && finalPath[0]) fPath.set(finalPath);
    return r;
}

void NqOtaDownloadHandler::installEnded(int32_t value) {
    // Only while a background install runs: a stray event changes nothing.
    if (!(fFlags & kPending) || fState != 18) return;
    int32_t mapped = value ? NqOtaStatusOfError(value) : 0;
    // A failed install that did not replace anything goes on under another path, once (as a
    // refused install at once does): a device failing every time never keeps the download.
    if (mapped && mapped != 2 && fStatus == 0 && fReplaceMode == 2 && !fInstallRetried &&
        choosePath()) {
        fInstallRetried = true;
        if (installObject(false) == kOtaStsPending) return;
    }
    fFlags &= ~kPending;
    fUI->close();
    if (mapped) fail(mapped, true);
    step();
}

void NqOtaDownloadHandler::handleDownloadEvent(NqEvent* event, uint16_t code, int32_t value) {
    switch (code) {
    case NqDownloadEvent::kComponentEnded:
        fFlags &= ~kTransferRuns;
        if (value && (fState == 0 || fState == 12)) fail(NqOtaStatusOfError(value), true);
        if (fState == 20) fNotifyResult = value ? NqOtaStatusOfError(value) : 0;
        if (!fReported && (fFlags & kReports ? fSink->received(NqOtaSink::kNotify)
                                             : fSink->received(NqOtaSink::kObject))) {
            fReported = true;
            if (!reportDone()) return;
        }
        if (!fUI->awaiting()) step();
        return;
    case NqDownloadEvent::kResume:
        fFlags &= ~kTransferRuns;
        fUI->close();
        step();
        return;
    case NqDownloadEvent::kFolderPicked:
        folderPicked(event);
        fUI->close();
        step();
        return;
    case NqDownloadEvent::kInstallEnded:
        installEnded(value);
        return;
    default:
        return;
    }
}

void NqOtaDownloadHandler::handleAnswer(int32_t answer) {
    fUI->close();
    switch (answer) {
    case 0:
        if (fState == 3) fail(fUI->status(), false);
        if (fState == 22 && !fPath.isEmpty()) {
            NqString url("file:");
            url.append(fPath.text());
            NqServiceEvent* request = new NqServiceEvent(NqServiceEvent::kRequest, nullptr, 0, 0);
            if (!NqService::DispatchURL(url.text(), request)) delete request;
        }
        break;
    case 1:
        if (fState == 16)
            fSink->fSinkFlags &= uint8_t(~NqOtaSink::kKeepData);
        else if (fState != 22)
            fail(fUI->status() ? fUI->status() : 2, true);
        break;
    case 2:
        if (!fNextURL.isEmpty()) NqBrowserInvocationService::OpenURL(fNextURL.text(), 0, nullptr);
        break;
    case 4: break;
    default: return;
    }
    step();
}

bool NqOtaDownloadHandler::HandleEvent(NqEvent* event) {
    if (fFinished) return NqDownloadHandler::HandleEvent(event);
    AddRef(); // the handler may finish while it handles the event
    bool handled = true;
    NqDownloadEvent* download = NqDownloadEvent::FromEvent(event);
    if (download) {
        uint16_t code = download->getCode();
        int32_t value = download->getValue();
        volatile bool thrown = false;
        NQ_TRY(frame) {
            handleDownloadEvent(event, code, value);
        }
        NQ_CATCH(frame) {
            thrown = true;
        }
        NQ_END_TRY
        if (thrown) {
            fail(1, false);
            step();
        }
    } else if (event->getType() == NqCommonDialog::EventType() && event->getType()) {
        if (!fUI->closed()) handleAnswer(int32_t(event->getFast16()));
    } else if (NqAppEvent::GetMessage(event) == NqAppEvent::kRequestQuit) {
        stopAll();
    } else {
        handled = NqDownloadHandler::HandleEvent(event);
    }
    Release();
    return handled;
}

// --- the OMA handler ------------------------------------------------------------------------

NqOMAHandler::NqOMAHandler(NqMID* url) : NqOtaDownloadHandler(url, 3) {
    fSink->setComponent(NqOtaSink::kDescriptor);
    fFlags |= kReports;
}

NqDescriptor* NqOMAHandler::createDescriptor(NqMID* url, MimeHeaderList*, NqMID* text) {
    if (!text) return nullptr;
    char* u = NqMidDupCString(url, 0);
    NqDescriptor* d = NqDescriptor::Create(3, text, u);
    if (u) NqFree(u);
    return d;
}

int32_t NqOMAHandler::verifyDupVersion(NqString* path, int32_t* replaceMode) {
    if (!g_hooks || !g_hooks->duplicate) return 0;
    NqString installed;
    int32_t r = g_hooks->duplicate(fDescriptor, &installed);
    NQ_ASSERT_MSG(r != kOtaStsPending, "verifyDupVersion must be synchronous");
    if (r == kOtaStsPending) return 3;
    if (r < kOtaStsNewer || r > kOtaStsSame) return r;
    *replaceMode = r == kOtaStsNewer ? -1 : r == kOtaStsOlder ? 1 : 0;
    char* text = getStatusText(r);
    if (text) {
        fUI->showQuestion(2, text);
        NqFree(text);
    } else {
        fUI->showDuplicate(2, *replaceMode);
    }
    *path = installed;
    return 0;
}

int32_t NqOMAHandler::reportResult(int32_t result, MimeHeaderList*, bool* retry) {
    *retry = false;
    if (result == 0 || result == 15) {
        const char* next = fDescriptor ? fDescriptor->attributeAt(NqDescriptor::kNextURL) : nullptr;
        if (next) fNextURL.set(next);
        return 0;
    }
    if (result == 14) {
        fNotifyRetries++;
        if (fNotifyRetries <= 2) {
            *retry = true;
            return 0;
        }
    }
    return 13;
}

NqMID* NqOMAHandler::getInstallNotifyText(int32_t status) {
    const char* line = NqOtaStatusLine(status);
    char* text = getStatusText(status);
    NqMID* out;
    if (text && nq_strncasecmp(text, "KLVN_NO_MSG:", 12) == 0 && text[12]) {
        out = NqMidFromBytes(text + 12, int32_t(nq_strlen(text + 12)), 0);
    } else if (text) {
        NqString both(line);
        both.append(text);
        out = NqMidFromBytes(both.text(), both.length(), 0);
    } else {
        out = NqMidFromBytes(line, int32_t(nq_strlen(line)), 0);
    }
    if (text) NqFree(text);
    return out;
}
