// browse fetch: one GET and what it brought (see browse_fetch.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

extern const char kBrowseFetchUsage[];
int browse_fetch(int argc, char** argv);

// The HTTP exchange under the verb (browse_http.cpp): true with the status (an HTTP status, or
// with code set a request-manager code below 100), the headers in order, the subjects of a TLS
// chain and the body; false with a reason when the exchange could not run.
struct BrowseHttpReply {
    int status = 0;
    bool code = false;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> certs;
    std::string body;
};
struct BrowseFetchOptions {
    std::string post; // a file whose bytes are posted
    std::string type; // their Content-Type
    std::vector<std::string> roots; // PEM files of trusted roots
    std::string timeout; // seconds
    std::string proxy;   // http://HOST:PORT
    int seclevel = -1;   // the TLS security level when set
};
bool browse_http_get(const std::string& url, BrowseHttpReply* reply, std::string* error);
bool browse_http_fetch(const std::string& url, const BrowseFetchOptions& options,
                       BrowseHttpReply* reply, std::string* error);
