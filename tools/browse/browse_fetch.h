// browse fetch: one GET and what it brought (see browse_fetch.cpp).
#pragma once

#include <string>
#include <utility>
#include <vector>

extern const char kBrowseFetchUsage[];
int browse_fetch(int argc, char** argv);
// --describe: provisions (config: a key file, proxy: a proxy URL; neither: one internet access
// point), prints the Describe lines of the proxy the selection gives for the URL and answers
// 0, 2 for bad provisioning, 3 when no proxy carries the URL (browse_fetch_prov.cpp).
int browse_fetch_describe(const char* url, const char* config, const char* proxy);

// The HTTP exchange under the verb (browse_fetch_standin.cpp until the engine's HTTP client
// serves it): true with the status, the headers in order and the body, else false with a reason.
struct BrowseHttpReply {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};
// extraHeaders: whole header lines, each ended by CR LF.
bool browse_http_get(const std::string& url, BrowseHttpReply* reply, std::string* error,
                     const std::string& extraHeaders = std::string());
// Markup bodies that the compiler turns into WMLC, by their Content-Type name, and the
// compiled bytes of one (false with the compiler's code and message).
bool browse_markup_type(const std::string& contentType);
bool browse_compile_markup(const std::string& body, std::string* out, std::string* error);

// The fetch through a WAP gateway (browse_fetch_wsp.cpp): proxy wsp://HOST:PORT, the keys of
// a config file over it, a POST of the file's bytes when postFile is given, extra request headers as "NAME: VALUE" lines.
bool browse_wsp_fetch(const std::string& url, const char* proxy, const char* config, const char* postFile,
                      const std::vector<std::string>& headerLines, BrowseHttpReply* reply,
                      std::string* error);
// Provisions one logical proxy for http://, wsp:// or wsps://HOST:PORT (browse_fetch_prov.cpp).
bool browse_provision_proxy(const char* url);
// "KEY VALUE" lines into the configuration store; false (reported) for a bad line or file.
bool browse_load_config(const char* path);
