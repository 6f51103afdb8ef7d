// Provisioning key files of the selection tests (tests/browser/net/provisioning/*.keys): lines
// "KEY VALUE" written into the configuration store as strings, and the cases:
// "# case URL [app=ID] [provider=ID] [port=N]" followed by "# expect LINE" lines, the
// Describe text of the proxy the selection gives, pointers written as '@'; a case without
// expect lines gives no proxy. Other lines starting with '#' and blank lines are passed over.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

struct ProxyKeyCase {
    std::string url, app, provider;
    int port = -1;
    std::vector<std::string> expect;
};

struct ProxyKeyFile {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<ProxyKeyCase> cases;
};

inline bool proxy_key_file(const std::string& path, ProxyKeyFile* out) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("# case ", 0) == 0) {
            ProxyKeyCase c;
            std::string rest = line.substr(7);
            size_t at = 0;
            bool first = true;
            while (at < rest.size()) {
                size_t end = rest.find(' ', at);
                std::string word = rest.substr(at, end - at);
                at = end == std::string::npos ? rest.size() : end + 1;
                if (first) c.url = word;
                else if (word.rfind("app=", 0) == 0) c.app = word.substr(4);
                else if (word.rfind("provider=", 0) == 0) c.provider = word.substr(9);
                else if (word.rfind("port=", 0) == 0) c.port = std::stoi(word.substr(5));
                first = false;
            }
            out->cases.push_back(c);
        } else if (line.rfind("# expect ", 0) == 0) {
            if (out->cases.empty()) return false;
            out->cases.back().expect.push_back(line.substr(9));
        } else if (line.empty() || line[0] == '#') {
            continue;
        } else {
            size_t sp = line.find(' ');
            if (sp == std::string::npos) return false;
            out->keys.emplace_back(line.substr(0, sp), line.substr(sp + 1));
        }
    }
    return true;
}

// Describe text as lines, every "0x..." pointer written as '@'.
inline std::vector<std::string> proxy_describe_lines(const char* text) {
    std::string s;
    for (const char* p = text; *p;) {
        if (p[0] == '0' && p[1] == 'x') {
            s += '@';
            p += 2;
            while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))
                p++;
        } else {
            s += *p++;
        }
    }
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < s.size()) {
        size_t end = s.find('\n', at);
        lines.push_back(s.substr(at, end - at));
        at = end == std::string::npos ? s.size() : end + 1;
    }
    return lines;
}
