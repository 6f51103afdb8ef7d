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

// The HTTP exchange under the verb (browse_http_fetch, browse_http.cpp: the request manager,
// the proxy selection and the HTTP client): true with the status (an HTTP status, or with code
// set a request-manager code below 100), the headers in order, the subjects of a TLS chain and
// the body; false with a reason when the exchange could not run. browse deck and browse page
// load their pages with browse_http_get (browse_fetch_standin.cpp) until they run through the
// engine's request road.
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
    std::string config;  // a provisioning file (KEY VALUE lines)
    std::string proxy;   // http://HOST:PORT
    int seclevel = -1;   // the TLS security level when set
};
// extraHeaders: whole header lines, each ended by CR LF.
bool browse_http_get(const std::string& url, BrowseHttpReply* reply, std::string* error,
                     const std::string& extraHeaders = std::string());
bool browse_http_fetch(const std::string& url, const BrowseFetchOptions& options,
                       BrowseHttpReply* reply, std::string* error);
// Provisions the proxy selection on a started configuration store: config (KEY VALUE lines),
// proxy (http://HOST:PORT, wsp:// or wsps://), or neither (one internet access point); 0, or 2
// with the reason printed (browse_fetch_prov.cpp).
int browse_fetch_provision(const char* config, const char* proxy);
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
