// The suite's path rules on arbitrary texts: a mapped path always lies below the suite root,
// holds no ".." segment and fits its buffer; joined and split paths are the pieces they were
// made of, never cut.
#include <cstdint>
#include <cstring>
#include <string>

#include "ruda/klvn/devlayer/dev_files.h"

namespace {

bool has_parent_segment(const std::string& s) {
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find('/', at);
        if (end == std::string::npos) end = s.size();
        std::string seg = s.substr(at, end - at);
        if (seg == "..") return true;
        at = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Two texts separated by the first NUL: a path (or directory) and a name.
    std::string in(reinterpret_cast<const char*>(data), size);
    size_t cut = in.find('\0');
    std::string a = in.substr(0, cut), b = cut == std::string::npos ? "" : in.substr(cut + 1);
    b = b.substr(0, b.find('\0'));

    char mapped[kDevFsKernelPath];
    if (DevFsMapPath(a.c_str(), mapped) == 0) {
        std::string m(mapped);
        if (m.size() >= size_t(kDevFsKernelPath) || m.compare(0, 9, "/kelvane/") != 0 ||
            has_parent_segment(m) || m.find('\\') != std::string::npos || m != "/kelvane" + a)
            __builtin_trap();
    }
    char out[DevFsPathMax];
    if (DevFsJoin(a.c_str(), b.c_str(), out) == 0) {
        std::string j(out);
        // The directory as given and a "/" unless the name brings one.
        bool slash = b[0] != '/';
        if (j.size() >= size_t(DevFsPathMax) || j != a + (slash ? "/" : "") + b ||
            has_parent_segment(a) || has_parent_segment(b))
            __builtin_trap();
    }
    char dir[DevFsPathMax], name[DevFsPathMax];
    if (DevFsSplitPath(a.c_str(), dir, name) == 0) {
        std::string d(dir), n(name);
        if (d + n != a || d.empty() || d.back() != '/' || n.find('/') != std::string::npos)
            __builtin_trap();
    }
    if (DevFsSideFilePath(a.c_str(), 1 + (size % 2), out) == 0) {
        std::string s(out);
        if (s.size() >= size_t(DevFsPathMax) || s.compare(0, 8, "/device/") != 0 ||
            s.find('/', 8) != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
