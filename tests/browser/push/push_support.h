// The push tests' helpers: documents compiled by xml2wbxml (libwbxml2-utils) in a scratch
// directory, and handles made from strings.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/memory/nq_mid.h"

inline bool have_xml2wbxml() {
    return access("/usr/bin/xml2wbxml", X_OK) == 0;
}

// The WBXML that xml2wbxml makes of the document, or "" when it fails.
inline std::string xml2wbxml(const std::string& xml) {
    char dir[] = "/tmp/push-docs-XXXXXX";
    if (!mkdtemp(dir)) return "";
    std::string in = std::string(dir) + "/in.xml", out = std::string(dir) + "/out.wbxml";
    std::ofstream(in) << xml;
    std::string cmd = "/usr/bin/xml2wbxml -o " + out + " " + in + " >/dev/null 2>&1";
    std::string bytes;
    if (system(cmd.c_str()) == 0) {
        std::ifstream f(out, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    system(("rm -rf " + std::string(dir)).c_str());
    return bytes;
}

inline NqMID* mid_of(const std::string& s) {
    return NqMidFromBytes(s.data(), int32_t(s.size()), 0);
}

constexpr const char* kSiHead =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE si PUBLIC \"-//WAPFORUM//DTD SI 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/si.dtd\">\n";
constexpr const char* kSlHead =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE sl PUBLIC \"-//WAPFORUM//DTD SL 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/sl.dtd\">\n";
constexpr const char* kCoHead =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE co PUBLIC \"-//WAPFORUM//DTD CO 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/co_1.0.dtd\">\n";
