// The engine's URL split, resolution and unescaping over any text: the first byte picks a cut,
// the text before it is the base and the rest the reference. Every result fits kUrlMax with its
// NUL, parses again, and resolving it once more against the same base stays within the limit;
// its relative form against the base leads back to it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/engine/framework/request/url.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

// The result in a heap block of exactly kUrlMax bytes, so a write past it is caught.
void resolve(const std::string& base, const std::string& relative) {
    std::vector<char> out(kUrlMax);
    if (!UrlResolve(out.data(), base.c_str(), relative.c_str())) return;
    size_t n = strnlen(out.data(), out.size());
    check(n < size_t(kUrlMax));
    UrlComps c;
    check(UrlParse(&c, out.data()));
    std::vector<char> again(kUrlMax);
    if (UrlResolve(again.data(), base.c_str(), out.data()))
        check(strnlen(again.data(), again.size()) < size_t(kUrlMax));
}

// The relative form of a resolved URL fits kUrlMax and, against a base with a scheme, a netloc
// and a path without dot segments, resolves back to it (compared normalised).
void relative(const std::string& base, const std::string& relative) {
    std::vector<char> target(kUrlMax);
    if (!UrlResolve(target.data(), base.c_str(), relative.c_str())) return;
    std::vector<char> rel(kUrlMax);
    if (!UrlMakeRelative(rel.data(), base.c_str(), target.data())) return;
    check(strnlen(rel.data(), rel.size()) < size_t(kUrlMax));
    UrlComps c;
    if (!UrlParse(&c, base.c_str()) || !c.start[kUrlScheme] || !c.start[kUrlNetloc]) return;
    // A base as resolution leaves it: no dot segments in its path.
    std::string path = c.start[kUrlPath] ? std::string(c.start[kUrlPath], c.len[kUrlPath]) : "";
    if (path.find("/.") != std::string::npos || path[0] == '.') return;
    std::vector<char> back(kUrlMax);
    if (!UrlResolve(back.data(), base.c_str(), rel.data())) return;
    UrlNormalize(back.data());
    UrlNormalize(target.data());
    check(!strcmp(back.data(), target.data()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text = text.substr(0, strnlen(text.c_str(), text.size()));
    size_t cut = text.empty() ? 0 : data[0] * text.size() / 256;
    std::string base = text.substr(0, cut), relative = text.substr(cut);
    resolve(base, relative);
    resolve("", relative);
    resolve(relative, base);
    ::relative(base, relative);

    UrlComps c;
    if (UrlParse(&c, text.c_str()))
        for (int32_t i = 0; i < 6; i++)
            check(!c.start[i] || (c.start[i] >= text.c_str() &&
                                  c.start[i] + c.len[i] <= text.c_str() + text.size()));
    // Unescaping: the measure equals what is written when it fits, never more than the block.
    int32_t need = UrlUnescape(nullptr, text.c_str(), 0);
    check(need >= 1 && size_t(need) <= text.size() + 1);
    std::vector<char> out(static_cast<size_t>(need));
    check(UrlUnescape(out.data(), text.c_str(), need) == need);
    check(strlen(out.data()) == size_t(need - 1));
    std::vector<char> small(size_t(need > 4 ? need / 2 : 1));
    UrlUnescapeFormKeepPlus(small.data(), text.c_str(), int32_t(small.size()));
    check(strnlen(small.data(), small.size()) < small.size());
    // Escaping: the same measure with and without a destination.
    int32_t e = UrlEscapeForm(nullptr, text.c_str(), 0);
    std::vector<char> esc(static_cast<size_t>(e));
    check(UrlEscapeForm(esc.data(), text.c_str(), e) == e && strlen(esc.data()) == size_t(e - 1));
    // What was escaped unescapes to the text again.
    std::vector<char> back(static_cast<size_t>(e));
    UrlUnescape(back.data(), esc.data(), e);
    check(text == back.data());
    return 0;
}
