// Entity bodies, multiparts and header values on the framework core, with Python's zlib, gzip,
// quopri, email and hashlib as the peers.
#pragma once

#include <string>

#include "browser/engine/framework/mime/mime_headers.h"
#include "tests/browser/net/net_fixture.h"

inline std::string from_hex(const std::string& h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s += char(std::stoi(h.substr(i, 2), nullptr, 16));
    return s;
}

inline NqMID* bytes_mid(const std::string& bytes) {
    NqMID* m = NqMidNew(int32_t(bytes.size()));
    if (!bytes.empty()) {
        void* p = NqMidLock(m);
        memcpy(p, bytes.data(), bytes.size());
        NqMidUnlock(m);
    }
    return m;
}

inline std::string bytes_of(NqMID* m) {
    if (!m) return "<null>";
    const char* p = static_cast<const char*>(NqMidLock(m));
    std::string s(p, p + NqMidGetSize(m));
    NqMidUnlock(m);
    return s;
}

inline NqMID* headers_of(const std::string& block) {
    NqMID* h = MimeHeaderNew();
    MimeHeaderParse(h, block.data(), int32_t(block.size()), 0, 0);
    return h;
}

inline std::string header(NqMID* list, int32_t id) {
    NqMID* v = MimeHeaderGet(list, id);
    std::string s = v ? text_of(v) : "<none>";
    if (v) NqMidUnref(v);
    return s;
}
