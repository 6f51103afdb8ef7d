// "file:" URLs: the path they name in the suite's tree, checked so that no URL reaches outside
// it, and the service that answers them with the file's content.
#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/apps/NqServiceEvent.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/content/nq_content_service.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/text/nq_string.h"

namespace {
// The longest path a "file:" URL may name (the file layer's limit).
constexpr size_t kMaxFilePath = 255;

int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A file of the suite's tree, handed to the service of its MIME type: to be opened, or for a
// preview (a picture's content is its own preview).
bool file_proc(uint16_t message, const char*, NqEvent* response, int32_t* result,
               NqEvent* request) {
    if (message != NqServiceEvent::kRequest && message != NqServiceEvent::kRequestPreview)
        return false;
    if (!request) return false;
    const char* urlText = request->findString(kServiceURL);
    NqString path;
    if (!NqContentServiceFilePath(urlText, &path)) return false;
    NqMID* url = urlText ? NqMidFromBytes(urlText, int32_t(strlen(urlText)) + 1, 3) : nullptr;
    NqContent* content = NqContent::CreateFromFile(path.text(), url, nullptr);
    bool answer = false;
    if (content) {
        NqString type;
        content->getMimeType(&type);
        bool preview = message == NqServiceEvent::kRequestPreview;
        answer = !type.isEmpty() &&
                 (preview ? NqService::RequestPreviewWithContent(type.text(), content, response)
                          : NqService::RequestWithContent(type.text(), content, response));
        if (result) *result = answer ? 1 : 0;
        content->Release();
    }
    if (url) NqMidUnref(url);
    return answer;
}
} // namespace

bool NqContentServiceFilePath(const char* url, NqString* path) {
    if (path) path->set("");
    if (!url || strncmp(url, "file:", 5) != 0) return false;
    const char* p = url + 5;
    if (p[0] == '/' && p[1] == '/') {
        // An authority: none or the handset itself.
        p += 2;
        if (strncmp(p, "localhost/", 10) == 0) p += 9;
        else if (*p != '/') return false;
    }
    // The query or fragment is no part of the path.
    size_t n = strcspn(p, "?#");
    char decoded[kMaxFilePath + 1];
    size_t out = 0;
    for (size_t i = 0; i < n; i++) {
        char c = p[i];
        if (c == '%') {
            int32_t hi = i + 2 < n ? hex_digit(p[i + 1]) : -1;
            int32_t lo = hi >= 0 ? hex_digit(p[i + 2]) : -1;
            if (hi < 0 || lo < 0) return false;
            c = char(hi * 16 + lo);
            i += 2;
        }
        if (c == '\\' || c == '\0' || out >= kMaxFilePath) return false;
        decoded[out++] = c;
    }
    decoded[out] = '\0';
    if (out == 0 || decoded[0] != '/') return false;
    // Every component must name something below its parent.
    for (size_t i = 0; i < out;) {
        size_t j = i + 1;
        while (j < out && decoded[j] != '/')
            j++;
        size_t len = j - i - 1;
        const char* c = decoded + i + 1;
        if (len == 0 && j < out) return false; // "//" inside the path
        if ((len == 1 && c[0] == '.') || (len == 2 && c[0] == '.' && c[1] == '.')) return false;
        i = j;
    }
    if (decoded[out - 1] == '/') return false; // a folder, not a file
    if (path) path->set(decoded);
    return true;
}

void NqContentService_RegisterFiles() {
    if (!NqService::IsRegistered("file")) NqService::RegisterProc("file", &file_proc);
}
