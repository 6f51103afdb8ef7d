// browse fetch: one GET and what it brought (see browse_fetch.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

extern const char kBrowseFetchUsage[];
int browse_fetch(int argc, char** argv);

// The HTTP exchange under the verb (browse_fetch_standin.cpp until the engine's HTTP client
// serves it): true with the status, the headers in order and the body, else false with a reason.
struct BrowseHttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};
bool browse_http_get(const std::string& url, BrowseHttpReply* reply, std::string* error);
// Whether a Content-Type names markup the compiler takes; the compiled bytes of a markup body,
// or false with the compiler's code and message.
bool browse_markup_type(const std::string& contentType);
bool browse_compile_markup(const std::string& body, std::string* out, std::string* error);
