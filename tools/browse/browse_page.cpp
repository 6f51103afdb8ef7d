// browse page URL --boxes and browse deck FILE --boxes: lays a card or page out as the base card
// window does (mode 0 on the handset's view) and prints its drawables in draw-list order,
// "T box INDEX KIND X Y W H FLAGS" each, then "T layout HEIGHT RESULT" (RESULT 1 laid out to
// the end, 0 stopped early). Markup is compiled first; a compiled body is taken as it is. A
// deck shows its first card.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "browser/engine/framework/wbxml/wbxml.h"
#include "browser/engine/framework/wbxml/wml.h"
#include "browser/engine/fugu/drawlist.h"
#include "browser/engine/fugu/layout.h"
#include "browser/engine/fugu/layout_neighbours.h"
#include "tools/browse/browse_fetch.h"
#include "tools/browse/browse_verbs.h"

const char kBrowsePageUsage[] =
    "page    browse page URL --boxes [--width W]: GETs URL (http://HOST[:PORT]/PATH), compiles\n"
    "        a markup body (WML, XHTML, HTML by its Content-Type; a WBXML body is taken as it\n"
    "        is) and lays it out as the base card (mode 0) on a view W pixels wide (default 176).\n"
    "        Prints one line per drawable in draw-list order:\n"
    "          T box INDEX KIND X Y W H FLAGS\n"
    "        (KIND the element kind: 23 text, 24 image, 30 input, 72 select, 76 list item or\n"
    "        marker, 104 access key, 105 fragment target ...; X Y W H in pixels; FLAGS the\n"
    "        drawing flags, bit 0 focusable, bit 1 link, bit 6 disabled), then\n"
    "          T layout HEIGHT RESULT\n"
    "        (HEIGHT the page height, at most 20000; RESULT 1 laid out to the end, 0 stopped\n"
    "        early: page height limit, engine memory or interruption). Exit status: 0 laid out,\n"
    "        2 usage or a failed exchange, 3 a body that does not compile or open.\n"
    "        browse page FILE --boxes [--width W]: the same for a file (a name without\n"
    "        \"http://\"): compiled WBXML (WMLC) as it is, anything else compiled as markup first.\n";

namespace {

int lay_out(const std::string& bytes, int16_t width, const char* what) {
    if (bytes.size() > 0xFFFF) {
        fprintf(stderr, "browse: %s: a compiled document of %zu bytes is larger than 65535\n", what,
                bytes.size());
        return 3;
    }
    WBXMLDoc doc;
    if (!WmlDocOpen(&doc, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()))) {
        fprintf(stderr, "browse: %s: not a WBXML document the engine reads\n", what);
        return 3;
    }
    DrawList* list = DrawListNew(width, 208);
    if (!list) {
        fprintf(stderr, "browse: %s: no memory for the draw list\n", what);
        return 3;
    }
    // A deck shows its first card; a page its root.
    LayoutNode root{WBXMLGetRoot(&doc), 0, 0, 0};
    for (WBXMLDesc c = WBXMLFirstChild(&doc, root.desc); WBXMLDescIsNode(c);
         c = WBXMLNextSibling(&doc, c)) {
        const char* name = WBXMLDescKind(c) == kWBXMLElement ? WBXMLTagName(&doc, c) : nullptr;
        if (name && !strcmp(name, "p:card")) {
            root.desc = c;
            break;
        }
    }
    if (!WBXMLDescIsNode(root.desc) || WBXMLDescKind(root.desc) != kWBXMLElement) {
        fprintf(stderr, "browse: %s: the document has no root element\n", what);
        DrawListFree(list);
        return 3;
    }
    LayoutRequest request{};
    request.mode = 0;
    LayoutDocument(list, &root, &doc, &request);
    for (int32_t i = 0; i < list->count; i++) {
        Drawable* d = DrawListLockItem(list, i);
        if (!d) continue;
        printf("T box %d %u %d %d %d %d %u\n", i, d->type, d->x, d->y, d->width, d->height,
               unsigned(d->flags));
        DrawListUnlockItem(list, i);
    }
    printf("T layout %d %d\n", list->pageHeight, list->complete ? 1 : 0);
    DrawListFree(list);
    return 0;
}

bool wbxml_type(const std::string& type) {
    std::string bare = type.substr(0, type.find(';'));
    return !strcasecmp(bare.c_str(), "application/vnd.wap.wmlc") ||
           !strcasecmp(bare.c_str(), "application/vnd.wap.xhtmlc");
}

// Arguments: the one operand, --boxes (required) and --width W.
bool parse(int argc, char** argv, std::string* operand, int16_t* width) {
    bool boxes = false;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--boxes")) {
            boxes = true;
        } else if (!strcmp(argv[i], "--width") && i + 1 < argc) {
            char* end;
            long w = strtol(argv[++i], &end, 10);
            if (*end || w < 1 || w > 4096) return false;
            *width = int16_t(w);
        } else if (operand->empty() && argv[i][0] != '-') {
            *operand = argv[i];
        } else {
            return false;
        }
    }
    return boxes && !operand->empty();
}

} // namespace

namespace {
int lay_out_file(const std::string& path, int16_t width);
}

int browse_page(int argc, char** argv) {
    std::string url, error;
    int16_t width = 176;
    if (!parse(argc, argv, &url, &width)) {
        fputs(kBrowsePageUsage, stderr);
        return 2;
    }
    if (url.compare(0, 7, "http://") != 0) return lay_out_file(url, width);
    BrowseHttpReply reply;
    if (!browse_http_get(url, &reply, &error)) {
        fprintf(stderr, "browse: page %s: %s\n", url.c_str(), error.c_str());
        return 2;
    }
    std::string type;
    for (const auto& h : reply.headers)
        if (!strcasecmp(h.first.c_str(), "Content-Type")) type = h.second;
    std::string bytes = reply.body;
    if (!wbxml_type(type)) {
        if (!browse_compile_markup(reply.body, &bytes, &error)) {
            fprintf(stderr, "browse: page %s: %s\n", url.c_str(), error.c_str());
            return 3;
        }
    }
    return lay_out(bytes, width, url.c_str());
}

namespace {

int lay_out_file(const std::string& path, int16_t width) {
    std::string error;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "browse: page %s: %s\n", path.c_str(), strerror(errno));
        return 2;
    }
    std::string body;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && body.size() < (1u << 20))
        body.append(chunk, n);
    fclose(f);
    std::string bytes = body;
    bool compiled = !body.empty() && uint8_t(body[0]) <= 3; // the WBXML version octet
    if (!compiled && !browse_compile_markup(body, &bytes, &error)) {
        fprintf(stderr, "browse: page %s: %s\n", path.c_str(), error.c_str());
        return 3;
    }
    return lay_out(bytes, width, path.c_str());
}

} // namespace
