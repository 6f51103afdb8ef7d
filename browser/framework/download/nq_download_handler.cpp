// The download handler base: the hand-off of a running transfer to the handler's sink, the
// finish that tells the current application, the factory and the unique paths.
#include "browser/framework/download/nq_download_handler.h"

#include "browser/engine/framework/common/nq_stdc.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/download/nq_download_service.h"
#include "browser/framework/download/nq_download_sink.h"
#include "browser/framework/download/ota/nq_ota_handler.h"
#include "browser/framework/storage/posix/nq_category.h"
#include "browser/framework/view/NqApplication.h"

namespace {

// A copy without space characters; false when nothing is left.
bool without_spaces(const char* text, NqString* out) {
    out->set("");
    if (!text) return false;
    for (const char* p = text; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') out->appendBytes(p, 1);
    return !out->isEmpty();
}

bool folder_for(const char* mimeType, const char* folder, NqString* out) {
    if (folder && *folder) {
        out->set(folder);
        return true;
    }
    return NqCategory::GetFirstEntry(mimeType, NqCategoryFilter{0, 57}, out);
}

} // namespace

NqDownloadHandler::NqDownloadHandler(NqMID* url) : fURL(url) {
    NQ_ASSERT_MSG(url, "url != NqNoMID");
    if (fURL) NqMidRef(fURL);
    AddRef(); // the handler's own, given up by finish
    NqDownloadService_AddSinkID(getSinkID());
}

NqDownloadHandler::~NqDownloadHandler() {
    NqDownloadService_RemoveSinkID(getSinkID());
    if (fURL) NqMidUnref(fURL);
}

NqDownloadHandler* NqDownloadHandler::Create(NqMID* url, const char* mimeType) {
    if (!url || !mimeType || nq_strcmp(mimeType, kDescriptorType) != 0) return nullptr;
    return new NqOMAHandler(url);
}

NqDownloadSinkBase* NqDownloadHandler::getSink(MimeHeaderList*, int32_t) {
    return nullptr;
}

bool NqDownloadHandler::start(MimeHeaderList* headers, int16_t transferID, int32_t length) {
    NqDownloadSinkBase* sink = getSink(headers, int32_t(uint32_t(uint16_t(transferID)) << 16));
    if (!NQ_CHECK_MSG(sink, "sink")) return false;
    return sink->redirect(fURL, headers, transferID, length);
}

void NqDownloadHandler::finish() {
    if (fFinished) return;
    fFinished = true;
    NqApplication* app = NqApplication::GetCurrApp();
    if (app) {
        NqEvent* result = new NqEvent(kCustom_NqEvent, app->getSinkID());
        result->addBool("DownloadResult", true);
        NqEvent::Post(result);
    }
    Release();
}

bool NqDownloadHandler::MakeUniquePath(const char* name, const char* mimeType, const char* folder,
                                       NqString* out, uint32_t info) {
    NqString clean, where;
    if (!without_spaces(name, &clean) || !folder_for(mimeType, folder, &where)) return false;
    return NqCategory::MakeUniquePath(where.text(), clean.text(), mimeType, out, false, info);
}

bool NqDownloadHandler::MakeUniquePathFromURL(const char* url, const char* mimeType,
                                              const char* folder, NqString* out, uint32_t info) {
    NqString clean, where;
    if (!without_spaces(url, &clean) || !folder_for(mimeType, folder, &where)) return false;
    return NqCategory::MakeUniquePathFromURL(where.text(), clean.text(), mimeType, out, false,
                                             info);
}
