// The engine's networking framework on the framework core, with Python as the peer.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/framework/memory/nq_mid.h"
#include "tests/browser/suite_fixture.h"

// The output of a Python program (empty when Python cannot be run).
inline std::string python(const std::string& program) {
    // One file per process: programs of other runs may share the folder.
    std::string path = testing::TempDir() + "net_peer." + std::to_string(getpid()) + ".py";
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return "";
    fputs(program.c_str(), f);
    fclose(f);
    std::string out;
    FILE* p = popen(("python3 " + path).c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    if (p) pclose(p);
    remove(path.c_str());
    return out;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        v.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

inline NqMID* mid_of(const std::string& text) {
    NqMID* m = NqMidNew(int32_t(text.size() + 1));
    char* p = static_cast<char*>(NqMidLock(m));
    memcpy(p, text.c_str(), text.size() + 1);
    NqMidUnlock(m);
    return m;
}

inline std::string text_of(NqMID* mid) {
    if (!mid) return "<null>";
    const char* p = static_cast<const char*>(NqMidLock(mid));
    std::string s(p, p + NqMidGetSize(mid));
    NqMidUnlock(mid);
    if (!s.empty() && s.back() == 0) s.pop_back();
    return s;
}
