// browse fetch URL [--tree-only]: prints "status N", a "header NAME: VALUE" line per header, then
// a WBXML body of a known document type as a "tree" line and the document as indented XML
// (browse_tree.h), any other body as "body LENGTH" and its bytes. --tree-only prints only the
// tree part. Exit 0 with a response, 2 for usage or a failed exchange, 3 when a WBXML body is
// rejected.
#include "tools/browse/browse_fetch.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "tools/browse/browse_tree.h"

const char kBrowseFetchUsage[] =
    "fetch   browse fetch URL [--tree-only]: GETs URL (http://HOST[:PORT]/PATH) and prints\n"
    "        status N, header NAME: VALUE for each header, then for a WBXML body (WMLC) a line\n"
    "        tree and the document as indented XML, else body LENGTH and the body's bytes;\n"
    "        --tree-only prints only the tree. Exit status: 0 a response, 2 usage or a failed\n"
    "        exchange, 3 a WBXML body that is rejected.\n";

int browse_fetch(int argc, char** argv) {
    std::string url;
    bool treeOnly = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--tree-only")) treeOnly = true;
        else if (url.empty() && argv[i][0] != '-') url = argv[i];
        else {
            fputs(kBrowseFetchUsage, stderr);
            return 2;
        }
    }
    if (url.empty()) {
        fputs(kBrowseFetchUsage, stderr);
        return 2;
    }
    BrowseHttpReply reply;
    std::string error;
    if (!browse_http_get(url, &reply, &error)) {
        fprintf(stderr, "browse: fetch %s: %s\n", url.c_str(), error.c_str());
        return 2;
    }
    std::string type;
    for (const auto& h : reply.headers)
        if (!strcasecmp(h.first.c_str(), "Content-Type")) type = h.second;
    if (!treeOnly) {
        printf("status %d\n", reply.status);
        for (const auto& h : reply.headers)
            printf("header %s: %s\n", h.first.c_str(), h.second.c_str());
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
        fwrite(reply.body.data(), 1, reply.body.size(), stdout);
    }
    return 0;
}
