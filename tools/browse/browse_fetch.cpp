// browse fetch URL... [--store DIR] [--user NAME:PASSWORD] [--tree-only] [--raw] [--compiled FILE] [--out FILE] [--post FILE [--type TYPE]]
// [--root FILE]... [--timeout S] [--config FILE] [--proxy http://HOST:PORT] [--seclevel N]
// [--accept RANGES]: runs
// the request through the proxy the selection gives for the provisioning and
// prints "status N" (and the code's meaning for a request-manager code below 100), "url FINAL"
// when the request layer followed redirects, a
// "header NAME: VALUE" line per header, a "cert N SUBJECT" line per certificate of a TLS chain, then
// a WBXML body of a known document type as a "tree" line and the document as indented XML
// (browse_tree.h), any other body as "body LENGTH" and its bytes. --tree-only prints only the
// tree part. Exit 0 with a response, 2 for usage or a failed exchange, 3 when a WBXML body is
// rejected. Several URLs run one after another in one run (each printed after a "fetch URL" line),
// carrying credentials, cookies and the cache over ("from cache" or "revalidated" after the status
// line says where a body came from); --store DIR keeps the suite's /sys (the configuration store
// and the cache) in a host folder between runs; --user answers a 401 or 407 the store cannot.
#include "tools/browse/browse_fetch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "browser/engine/framework/compiler/compiler.h"
#include "browser/engine/framework/content/content_convert.h"
#include "browser/engine/framework/content/content_types.h"
#include "browser/engine/framework/mime/mime_headers.h"
#include "browser/framework/net/nq_net_status.h"
#include "browser/framework/memory/nq_mid.h"
#include "tools/browse/browse_tree.h"

// Markup bodies that the compiler turns into WMLC, by their Content-Type name.
bool browse_markup_type(const std::string& contentType) {
    static const char* const kTypes[] = {"text/vnd.wap.wml", "application/xhtml+xml",
                                         "application/vnd.wap.xhtml+xml", "text/html",
                                         "text/vnd.wap.si", "text/vnd.wap.sl", "text/vnd.wap.co",
                                         "application/vnd.wap.mmc+xml", "application/smil"};
    std::string bare = contentType.substr(0, contentType.find(';'));
    while (!bare.empty() && bare.back() == ' ')
        bare.pop_back();
    for (const char* t : kTypes)
        if (!strcasecmp(bare.c_str(), t)) return true;
    return false;
}

// The compiled bytes of a markup body, or false with the compiler's code and message.
bool browse_compile_markup(const std::string& body, std::string* out, std::string* error) {
    NqMID* mid = NqMidNew(int32_t(body.size()));
    if (!body.empty()) memcpy(NqMidGetPtr(mid), body.data(), body.size());
    int32_t code = CompileMarkup(0, mid);
    const char* p = static_cast<const char*>(NqMidGetPtr(mid));
    if (code) *error = "the compiler answers " + std::to_string(code) + ": " + std::string(p, strnlen(p, size_t(NqMidGetSize(mid))));
    else out->assign(p, size_t(NqMidGetSize(mid)));
    NqMidUnref(mid);
    return code == 0;
}

const char kBrowseFetchUsage[] =
    "fetch   browse fetch URL... [--store DIR] [--user NAME:PASSWORD] [--tree-only] [--raw] [--compiled FILE] [--out FILE] [--post FILE\n"
    "        [--type TYPE]] [--root FILE]... [--timeout S] [--config FILE] [--proxy\n"
    "        http://HOST:PORT|wsp://HOST:PORT] [--header 'NAME: VALUE']... [--seclevel N]\n"
    "        [--accept RANGES]: GETs\n"
    "        (or POSTs FILE's bytes to) URL (http:// or https://; through a WAP gateway over a\n"
    "        WSP session with --proxy wsp://, where --header adds request headers; a push the\n"
    "        gateway sends meanwhile prints first as push-listen prints it: push TYPE, what it\n"
    "        carried, answer N) and prints status N (with the meaning of a request-manager code below 100), url FINAL\n"
    "        when redirects were followed (seven at most: the eighth fails with 19), header\n"
    "        NAME: VALUE for each header, cert N SUBJECT for each certificate of a TLS chain,\n"
    "        then for a WBXML body (WMLC) a line tree and the document as indented XML, else\n"
    "        body LENGTH and the body's bytes. Markup bodies (WML, XHTML, HTML, SI, SL, CO, MMC,\n"
    "        SMIL by their Content-Type) are compiled first and print as the compiled tree;\n"
    "        --compiled FILE also writes the compiled bytes. --tree-only prints only the tree.\n"
    "        --out FILE writes the body to FILE instead. --root adds a PEM root, --timeout\n"
    "        sets browser:http.timeout, --seclevel the TLS security level (0 for old servers).\n"
    "        A response of a type the request does not take fails with 21: without --accept\n"
    "        the content type table's types are taken, with --accept RANGES (an Accept value,\n"
    "        */* for any type) the request's Accept decides.\n"
    "        The request goes through the proxy selection: --config FILE provisions it (lines\n"
    "        KEY VALUE into the configuration store), --proxy http://HOST:PORT provisions one\n"
    "        logical proxy with an HTTP physical proxy on that port, neither one access point\n"
    "        INTERNET with the internet flag on the host's bearer (direct connections).\n"
    "        Several URLs run one after another, credentials, cookies and the cache carried over;\n"
    "        --store DIR keeps the configuration store and the cache between runs; --user answers\n"
    "        a 401 or 407 the credential store cannot. A body the cache answered prints \"from\n"
    "        cache\" after its status, one a 304 confirmed (the cache's validators sent)\n"
    "        \"revalidated\".\n"
    "        Exit status: 0 an HTTP status, 2 usage or a request-manager code, 3 a WBXML body that is\n"
    "        rejected or markup that does not compile.\n"
    "        browse fetch [--config FILE] [--proxy URL] --describe URL: provisions the proxies\n"
    "        as above (--proxy also takes wsp:// for a CO-WSP and wsps:// for a CO-SEC-WSP one)\n"
    "        and prints the description of the proxy chosen for URL, one group member a line\n"
    "        ('*' the current one). Exit status: 0 a proxy, 2 usage or a bad FILE or URL, 3 no\n"
    "        proxy carries it.\n";

namespace {

int print_reply(const std::string& url, BrowseHttpReply& reply, bool treeOnly, bool raw,
                const std::string& compiledFile, const std::string& outFile);

// The reply's headers as a header list.
NqMID* header_list(const BrowseHttpReply& reply) {
    std::string text;
    for (const auto& h : reply.headers)
        text += h.first + ": " + h.second + "\r\n";
    NqMID* headers = MimeHeaderNew();
    MimeHeaderParse(headers, text.c_str(), int32_t(text.size()), 0, int32_t(text.size()));
    return headers;
}

// Markup in the charset it names or declares, into UTF-8 before it is compiled (the engine's
// conversion of a response body).
std::string to_utf8(const BrowseHttpReply& reply, int32_t type) {
    NqMID* headers = header_list(reply);
    NqMID* body = NqMidNew(int32_t(reply.body.size()));
    if (!reply.body.empty()) memcpy(NqMidGetPtr(body), reply.body.data(), reply.body.size());
    body = ContentToUtf8(headers, body, type);
    std::string out(static_cast<const char*>(NqMidGetPtr(body)), size_t(NqMidGetSize(body)));
    NqMidUnref(body);
    MimeHeaderFree(headers);
    return out;
}

// "type N NAME" and "charset NAME" ("none" when the response names none).
void print_type(const BrowseHttpReply& reply, const std::string& contentType) {
    std::string bare = contentType.substr(0, contentType.find(';'));
    while (!bare.empty() && bare.back() == ' ')
        bare.pop_back();
    int32_t type = ContentTypeFromString(bare.c_str());
    printf("type %d %s\n", int(type), type ? ContentTypeToString(type) : bare.c_str());
    NqMID* headers = header_list(reply);
    uint16_t charset = ContentGetCharset(headers, 0);
    MimeHeaderFree(headers);
    const char* name = CharsetToName(charset);
    printf("charset %s\n", name ? name : "none");
}

} // namespace

int browse_fetch(int argc, char** argv) {
    std::string url, compiledFile, outFile;
    std::vector<std::string> urls;
    BrowseFetchOptions options;
    bool treeOnly = false, describe = false, raw = false;
    std::vector<std::string> headerLines;
    for (int i = 2; i < argc; i++) {
        bool value = i + 1 < argc;
        if (!strcmp(argv[i], "--tree-only")) treeOnly = true;
        else if (!strcmp(argv[i], "--raw")) raw = true;
        else if (!strcmp(argv[i], "--describe")) describe = true;
        else if (!strcmp(argv[i], "--config") && value) options.config = argv[++i];
        else if (!strcmp(argv[i], "--compiled") && value) compiledFile = argv[++i];
        else if (!strcmp(argv[i], "--out") && value) outFile = argv[++i];
        else if (!strcmp(argv[i], "--post") && value) options.post = argv[++i];
        else if (!strcmp(argv[i], "--type") && value) options.type = argv[++i];
        else if (!strcmp(argv[i], "--root") && value) options.roots.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--timeout") && value) options.timeout = argv[++i];
        else if (!strcmp(argv[i], "--proxy") && value) options.proxy = argv[++i];
        else if (!strcmp(argv[i], "--seclevel") && value) options.seclevel = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--accept") && value) options.accept = argv[++i];
        else if (!strcmp(argv[i], "--header") && value) headerLines.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--store") && value) options.store = argv[++i];
        else if (!strcmp(argv[i], "--user") && value && strchr(argv[i + 1], ':')) options.user = argv[++i];
        else if (argv[i][0] != '-') urls.push_back(argv[i]);
        else {
            fputs(kBrowseFetchUsage, stderr);
            return 2;
        }
    }
    if (urls.empty() || (urls.size() > 1 && describe)) {
        fputs(kBrowseFetchUsage, stderr);
        return 2;
    }
    url = urls[0];
    if (describe)
        return browse_fetch_describe(url.c_str(), options.config.empty() ? nullptr : options.config.c_str(),
                                     options.proxy.empty() ? nullptr : options.proxy.c_str());
    bool wsp = !strncmp(options.proxy.c_str(), "wsp://", 6) ||
               !strncmp(options.proxy.c_str(), "wsps://", 7);
    if (!headerLines.empty() && !wsp) {
        fprintf(stderr, "browse: fetch: --header goes with --proxy wsp://\n");
        return 2;
    }
    std::string error;
    if (wsp) {
        if (urls.size() > 1 || !options.store.empty() || !options.user.empty()) {
            fprintf(stderr, "browse: fetch: one URL, without --store and --user, through --proxy wsp://\n");
            return 2;
        }
        BrowseHttpReply reply;
        if (!browse_wsp_fetch(url, options.proxy.c_str(),
                              options.config.empty() ? nullptr : options.config.c_str(),
                              options.post.empty() ? nullptr : options.post.c_str(), headerLines,
                              &reply, &error)) {
            fprintf(stderr, "browse: fetch %s: %s\n", url.c_str(), error.c_str());
            return 2;
        }
        return print_reply(url, reply, treeOnly, raw, compiledFile, outFile);
    }
    if (!browse_http_session_start(options, &error)) {
        fprintf(stderr, "browse: fetch %s: %s\n", url.c_str(), error.c_str());
        return 2;
    }
    int rc = 0;
    for (const std::string& u : urls) {
        if (urls.size() > 1) printf("fetch %s\n", u.c_str());
        BrowseHttpReply reply;
        std::vector<std::string> notes;
        int one;
        if (!browse_http_session_fetch(u, options, &reply, &notes, &error)) {
            fflush(stdout);
            fprintf(stderr, "browse: fetch %s: %s\n", u.c_str(), error.c_str());
            one = 2;
        } else {
            for (const std::string& n : notes) printf("%s\n", n.c_str());
            one = print_reply(u, reply, treeOnly, raw, compiledFile, outFile);
        }
        fflush(stdout);
        if (one > rc) rc = one;
    }
    if (!browse_http_session_stop(options, &error)) {
        fprintf(stderr, "browse: fetch: %s\n", error.c_str());
        if (rc < 2) rc = 2;
    }
    return rc;
}

namespace {

int print_reply(const std::string& url, BrowseHttpReply& reply, bool treeOnly, bool raw,
                const std::string& compiledFile, const std::string& outFile) {
    std::string error;
    if (reply.code) {
        const char* meaning = NqNetStatusText(NqNetStatusResID(reply.status));
        printf("status %d%s%s\n", reply.status, meaning ? " " : "", meaning ? meaning : "");
        return 2;
    }
    std::string type;
    for (const auto& h : reply.headers)
        if (!strcasecmp(h.first.c_str(), "Content-Type")) type = h.second;
    if (!treeOnly) {
        printf("status %d\n", reply.status);
        if (!reply.source.empty()) printf("%s\n", reply.source.c_str());
        if (reply.redirected && !reply.finalUrl.empty()) printf("url %s\n", reply.finalUrl.c_str());
        for (const auto& h : reply.headers)
            printf("header %s: %s\n", h.first.c_str(), h.second.c_str());
        for (size_t i = 0; i < reply.certs.size(); i++)
            printf("cert %zu %s\n", i, reply.certs[i].c_str());
        print_type(reply, type);
    }
    if (raw) {
        // The body as the request layer handed it: nothing compiled or converted.
        if (!treeOnly) printf("body %zu\n", reply.body.size());
        if (!outFile.empty()) {
            FILE* f = fopen(outFile.c_str(), "wb");
            if (!f || fwrite(reply.body.data(), 1, reply.body.size(), f) != reply.body.size()) {
                fprintf(stderr, "browse: cannot write %s\n", outFile.c_str());
                if (f) fclose(f);
                return 2;
            }
            fclose(f);
        } else if (!treeOnly) {
            fwrite(reply.body.data(), 1, reply.body.size(), stdout);
        }
        return 0;
    }
    if (browse_markup_type(type)) {
        std::string compiled;
        std::string bare = type.substr(0, type.find(';'));
        while (!bare.empty() && bare.back() == ' ')
            bare.pop_back();
        std::string text = to_utf8(reply, ContentTypeFromString(bare.c_str()));
        if (!browse_compile_markup(text, &compiled, &error)) {
            fflush(stdout);
            fprintf(stderr, "browse: fetch %s: %s\n", url.c_str(), error.c_str());
            return 3;
        }
        if (!compiledFile.empty()) {
            FILE* f = fopen(compiledFile.c_str(), "wb");
            if (!f || fwrite(compiled.data(), 1, compiled.size(), f) != compiled.size()) {
                fprintf(stderr, "browse: cannot write %s\n", compiledFile.c_str());
                if (f) fclose(f);
                return 2;
            }
            fclose(f);
        }
        reply.body = compiled;
        type = "application/vnd.wap.wmlc";
    }
    if (!browse_markup_type(type) && !compiledFile.empty() && browse_tree_type(type)) {
        // A WBXML body as it came (the gateway compiled it).
        FILE* f = fopen(compiledFile.c_str(), "wb");
        if (!f || fwrite(reply.body.data(), 1, reply.body.size(), f) != reply.body.size()) {
            fprintf(stderr, "browse: cannot write %s\n", compiledFile.c_str());
            if (f) fclose(f);
            return 2;
        }
        fclose(f);
    }
    if (browse_tree_type(type)) {
        std::string tree;
        if (!browse_tree(type, reinterpret_cast<const uint8_t*>(reply.body.data()),
                         int32_t(reply.body.size() > 0x7FFFFFFF ? 0x7FFFFFFF : reply.body.size()),
                         &tree, &error)) {
            fflush(stdout);
            fprintf(stderr, "browse: fetch %s: %s\n", url.c_str(), error.c_str());
            return 3;
        }
        printf("tree\n%s", tree.c_str());
    } else if (!treeOnly) {
        printf("body %zu\n", reply.body.size());
        if (!outFile.empty()) {
            FILE* f = fopen(outFile.c_str(), "wb");
            if (!f || fwrite(reply.body.data(), 1, reply.body.size(), f) != reply.body.size()) {
                fprintf(stderr, "browse: cannot write %s\n", outFile.c_str());
                if (f) fclose(f);
                return 2;
            }
            fclose(f);
        } else {
            fwrite(reply.body.data(), 1, reply.body.size(), stdout);
        }
    }
    return 0;
}

} // namespace
