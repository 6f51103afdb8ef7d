// The content service's "app:" scheme: an application's service by name, or the folder of
// every application of the suite's table (a "kelvane/folder" document).
#include <cstring>

#include "browser/framework/apps/NqAppTable.h"
#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/memory/nq_mid.h"

namespace {

constexpr char kFolderType[] = "kelvane/folder";

bool app_proc(uint16_t message, const char* path, NqEvent* response, int32_t* result,
              NqEvent* request) {
    if (message != NqServiceEvent::kRequest) return false;
    if (path && *path) {
        if (!request) return false;
        NqEvent* copy = new NqEvent(*request);
        if (NqService::Dispatch(path, copy)) {
            if (result) *result = 1;
        } else {
            delete copy;
        }
        return false;
    }
    const char* names[256];
    int32_t count = 0;
    for (const NqAppTableRow* r = NqAppTable::First(); r && count < 256; r = NqAppTable::Next(r))
        if (r->name && r->name()) names[count++] = r->name();
    NqMID* document = NqContentServiceAppFolder(names, count);
    if (!document) return false;
    NqContent* content = NqContent::CreateFromMID(document, kFolderType, nullptr, 0, nullptr);
    NqMidUnref(document);
    if (!content) return false;
    // Taken: the response went with the content's request. Not taken: the response (still
    // ours) goes back with result 0.
    bool taken = NqService::RequestWithContent(kFolderType, content, response);
    content->Release();
    if (result) *result = taken ? 1 : 0;
    return taken;
}

} // namespace

NqMID* NqContentServiceAppFolder(const char* const* names, int32_t count) {
    NqString text;
    text.append("<?xml version=\"1.0\" ?>");
    text.append("<folder>");
    text.append("<title>Applications</title>");
    for (int32_t i = 0; i < count; i++) {
        NqString escaped;
        for (const char* p = names[i] ? names[i] : ""; *p; p++) {
            switch (*p) {
            case '<': escaped.append("&lt;"); break;
            case '>': escaped.append("&gt;"); break;
            case '&': escaped.append("&amp;"); break;
            case '"': escaped.append("&quot;"); break;
            default: escaped.appendBytes(p, 1); break;
            }
        }
        text.append("<item src=\"app:");
        text.append(escaped.text());
        text.append("\">");
        text.append(escaped.text());
        text.append("</item>");
    }
    text.append("</folder>");
    return NqMidFromBytes(text.text(), text.length(), 3);
}

void NqContentService_RegisterApps() {
    if (!NqService::IsRegistered("app")) NqService::RegisterProc("app", &app_proc);
}

