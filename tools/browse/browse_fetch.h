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
// the body; false with a reason when the exchange could not run.
struct BrowseHttpReply {
    int status = 0;
    bool code = false;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> certs;
    std::string body;
    std::string finalUrl; // the response URL
    bool redirected = false; // the request layer followed a redirect
    std::string source; // "from cache", "revalidated" (a 304 let the cached copy answer), or ""
};
struct BrowseFetchOptions {
    std::string post; // a file whose bytes are posted
    std::string type; // their Content-Type
    std::vector<std::string> roots; // PEM files of trusted roots
    std::string timeout; // seconds
    std::string config;  // a provisioning file (KEY VALUE lines)
    std::string proxy;   // http://HOST:PORT
    int seclevel = -1;   // the TLS security level when set
    std::string store;   // a host folder keeping the suite's /sys (configuration, cache) between runs
    std::string user;    // NAME:PASSWORD answering challenges
    std::string accept;  // the request's own Accept (it then decides which types are taken)
};
bool browse_http_fetch(const std::string& url, const BrowseFetchOptions& options,
                       BrowseHttpReply* reply, std::string* error);
// The same for several URLs in one run: the session's start (the store folder's files loaded,
// the configuration store and the road started), fetches that carry credentials and cookies
// over (a 401 or 407 answered from the credential store, else with options.user, once; notes
// get a line saying so), and the stop (the store folder written back; false when it cannot be).
bool browse_http_session_start(const BrowseFetchOptions& options, std::string* error);
bool browse_http_session_fetch(const std::string& url, const BrowseFetchOptions& options,
                               BrowseHttpReply* reply, std::vector<std::string>* notes,
                               std::string* error);
bool browse_http_session_stop(const BrowseFetchOptions& options, std::string* error);
// The road under browse fetch, deck and page, brought up once by a verb on its started
// configuration store: the events (when the verb runs none), roots, timeout and security level
// from the options, the security and network services, the proxy selection provisioned as
// browse_fetch_provision does; false with the reason (nothing left started). Each fetch then
// runs one request through it; the stop takes down what the start brought up.
struct BrowseRoadRequest {
    std::vector<std::pair<std::string, std::string>> headers; // sent as given
    bool post = false;
    std::string body, type; // of a POST
    bool redirects = false; // followed by the request layer (else the caller's to follow)
};
bool browse_road_start(const BrowseFetchOptions& options, std::string* error);
bool browse_road_fetch(const std::string& url, const BrowseRoadRequest& request,
                       BrowseHttpReply* reply, std::string* error);
void browse_road_stop();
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
