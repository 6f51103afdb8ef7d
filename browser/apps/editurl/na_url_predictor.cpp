// The URL editor's completion source.
#include <cstring>

#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/core/nq_assert.h"

namespace {
const char kWww[] = "www.";
constexpr int32_t kWwwLength = 4;
} // namespace

NaUrlTextPredictor::NaUrlTextPredictor(const char* hostEndings, const char* pathEndings)
    : fHostEndings(hostEndings ? hostEndings : ""), fPathEndings(pathEndings ? pathEndings : "") {}

void NaUrlTextPredictor::Predict(const char* text, int32_t length, NqStringBag* out) {
    NQ_ASSERT_MSG(text || length == 0, "text || len == 0");
    if (!NQ_CHECK_MSG(out != nullptr, "bag")) return;
    out->clear();
    if (!text) length = 0;
    if (length < 0) length = 0;
    if (length == kWwwLength && memcmp(text, kWww, kWwwLength) == 0) return;
    if (length <= 3 && (length == 0 || memcmp(text, kWww, size_t(length)) == 0)) {
        out->addCString(kWww, false);
        return;
    }
    NqStringBag::Iterator it(fKnown);
    int32_t offset = 0, n = 0;
    while (const char* known = it.next(&offset, &n))
        if (n >= length && memcmp(known, text, size_t(length)) == 0) out->add(known, n, false);
    if (text[length - 1] != '.') return;
    const NqString& endings = memchr(text, '/', size_t(length)) ? fPathEndings : fHostEndings;
    const char* p = endings.text();
    while (*p) {
        const char* end = strchr(p, ';');
        int32_t m = end ? int32_t(end - p) : int32_t(strlen(p));
        if (m > 0) {
            NqString proposal(text, length);
            proposal.appendBytes(p, m);
            out->add(proposal.text(), proposal.length(), false);
        }
        p += m;
        if (*p == ';') p++;
    }
}

void NaUrlTextPredictor::Complete(NqString* text, int32_t* selection) {
    if (!NQ_CHECK_MSG(text && selection, "pStr && pSelection")) return;
    *selection = -1;
    if (text->isEmpty()) return;
    int32_t at = text->indexOf(kWww);
    if (at < 0) {
        text->set("");
        return;
    }
    text->truncate(at + kWwwLength == text->length() ? at : at + kWwwLength);
}
