// URL entry from any bytes: the first two bytes give the URL limit, the rest holds lines. The
// first line is checked as an entered URL: a URL that passes is ASCII, within the limit and
// begins "file:/" where it began "file:"; one that fails keeps its text but for the "file:"
// slashes. The other lines but the last are history URLs the predictor learns from; the last
// is typed: every proposal begins with the typed text (or is "www." for a start of it), none
// twice, and the selection prefix is a prefix of the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/apps/editurl/NaEditUrl.h"
#include "browser/framework/apps/nq_appctx.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

bool NqSystemResources_GetText(int32_t, char*, int32_t) {
    return false;
}

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
}

void entered(const std::string& text, int32_t limit) {
    NqString url(text.data(), int32_t(text.size()));
    if (int32_t(strlen(url.text())) != url.length()) return; // a NUL inside: no text of an editor
    bool wasFile = text.compare(0, 5, "file:") == 0;
    if (!NaEditUrlApp::ValidateUrl(&url, limit)) return;
    if (url.length() > limit) __builtin_trap();
    for (int32_t i = 0; i < url.length(); i++)
        if (static_cast<unsigned char>(url.text()[i]) >= 0x80) __builtin_trap();
    if (wasFile && (url.length() < 6 || memcmp(url.text(), "file:/", 6) != 0 ||
                    (url.length() > 6 && url.text()[6] == '/')))
        __builtin_trap();
}

void predicted(const std::vector<std::string>& history, const std::string& typed) {
    auto* p = new NaUrlTextPredictor;
    NqStringBag hosts;
    for (const std::string& h : history) {
        NqString url(h.c_str());
        NaEditUrlApp::CollectHistoryUrl(url, &p->known(), &hosts);
    }
    NqStringBag out;
    p->Predict(typed.data(), int32_t(typed.size()), &out);
    NqStringBag::Iterator it(out);
    int32_t offset = 0, n = 0;
    std::vector<std::string> seen;
    while (const char* t = it.next(&offset, &n)) {
        std::string s(t, size_t(n));
        bool www = s == "www." && typed.size() <= 3 && std::string("www.").compare(0, typed.size(), typed) == 0;
        if (!www && s.compare(0, typed.size(), typed) != 0) __builtin_trap();
        for (const std::string& e : seen)
            if (e == s) __builtin_trap();
        seen.push_back(s);
    }
    NqString text(typed.c_str());
    std::string before = text.text();
    int32_t selection = 0;
    p->Complete(&text, &selection);
    if (selection != -1 || before.compare(0, size_t(text.length()), text.text()) != 0)
        __builtin_trap();
    p->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 2) return 0;
    int32_t limit = int32_t(data[0] | (data[1] & 0x7F) << 8);
    std::vector<std::string> lines(1);
    for (size_t i = 2; i < size; i++) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += char(data[i]);
    }
    entered(lines[0], limit);
    std::vector<std::string> history;
    for (size_t i = 1; i + 1 < lines.size(); i++)
        if (lines[i].find('\0') == std::string::npos) history.push_back(lines[i]);
    std::string typed = lines.size() > 1 ? lines.back() : lines[0];
    if (typed.find('\0') != std::string::npos) typed.clear();
    predicted(history, typed);
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
