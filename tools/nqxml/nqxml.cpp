// nqxml: the suite's XML parser and read-only DOM on the host.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/common/xml/nq_xml_parser.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/port/types.h"
#include "tools/nqxml/nqxml.h"

namespace {

const char kUsage[] =
    "usage: nqxml events FILE\n"
    "       nqxml compile [--no-trim] IN.xml OUT\n"
    "       nqxml dump [--no-trim] FILE\n"
    "\n"
    "events   prints the parser's calls one per line (start NAME, attr NAME=VALUE, text TEXT,\n"
    "         end NAME; \\n, \\r and \\\\ escaped); exits 1 when the parse fails\n"
    "compile  writes the compiled form of an XML document that the read-only DOM loads\n"
    "         (texts trimmed of surrounding white space unless --no-trim)\n"
    "dump     prints the DOM of an XML document or of its compiled form: one node a line,\n"
    "         indented by depth (elem NAME, attr NAME=VALUE, text TEXT)\n"
    "Exit status: 0 success, 1 the document was refused, 2 usage or file error.\n";

bool read_file(const char* path, std::vector<char>* out) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "nqxml: cannot open %s\n", path);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

class EventPrinter : public NqXMLParser {
  public:
    bool startElement(const char* name, int32_t n) override {
        line("start ", name, n);
        return true;
    }
    bool attribute(const char* name, int32_t n, const char* value, int32_t vn) override {
        fputs("attr ", stdout);
        nqxml_print_escaped(stdout, name, size_t(n));
        fputc('=', stdout);
        nqxml_print_escaped(stdout, value, size_t(vn));
        fputc('\n', stdout);
        return true;
    }
    bool characters(const char* text, int32_t n) override {
        line("text ", text, n);
        return true;
    }
    bool endElement(const char* name, int32_t n) override {
        line("end ", name, n);
        return true;
    }

  private:
    static void line(const char* what, const char* text, int32_t n) {
        fputs(what, stdout);
        nqxml_print_escaped(stdout, text, size_t(n));
        fputc('\n', stdout);
    }
};

void dump_node(const NqRODomNode* n, int depth) {
    for (; n; n = word_ptr<const NqRODomNode>(n->fNext)) {
        const char* name = NqRODom::GetName(n);
        printf("%*s%s ", 2 * depth, "", NqRODom::IsText(n) ? "text" : "elem");
        nqxml_print_escaped(stdout, name, strlen(name));
        fputc('\n', stdout);
        for (int32_t i = 0; i < NqRODom::GetAttrCount(n); i++) {
            const char* value;
            const char* an = NqRODom::GetAttrAt(n, i, &value);
            printf("%*sattr ", 2 * depth + 2, "");
            nqxml_print_escaped(stdout, an, strlen(an));
            fputc('=', stdout);
            nqxml_print_escaped(stdout, value, strlen(value));
            fputc('\n', stdout);
        }
        if (n->fChild) dump_node(word_ptr<const NqRODomNode>(n->fChild), depth + 1);
    }
}

bool is_compiled(const std::vector<char>& b) {
    return b.size() >= 24 && b.size() % 4 == 0 && memcmp(&b[b.size() - 8], "litl", 4) == 0;
}

int run(int argc, char** argv) {
    if (argc < 2 || !strcmp(argv[1], "--help") || !strcmp(argv[1], "-h")) {
        fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string cmd = argv[1];
    bool trim = true;
    std::vector<const char*> args;
    for (int i = 2; i < argc; i++) {
        if (!strcmp(argv[i], "--no-trim"))
            trim = false;
        else
            args.push_back(argv[i]);
    }
    std::vector<char> in;
    if (cmd == "events" && args.size() == 1) {
        if (!read_file(args[0], &in)) return 2;
        EventPrinter p;
        bool ok = p.parse(in.data(), int32_t(in.size()));
        fflush(stdout);
        return ok ? 0 : 1;
    }
    if (cmd == "compile" && args.size() == 2) {
        if (!read_file(args[0], &in)) return 2;
        NqRODom dom(in.data(), int32_t(in.size()), nullptr, trim);
        if (!dom.valid()) {
            fprintf(stderr, "nqxml: %s is not a document the parser reads\n", args[0]);
            return 1;
        }
        std::string out = nqxml_compile(dom);
        FILE* f = fopen(args[1], "wb");
        if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
            fprintf(stderr, "nqxml: cannot write %s\n", args[1]);
            return 2;
        }
        return 0;
    }
    if (cmd == "dump" && args.size() == 1) {
        if (!read_file(args[0], &in)) return 2;
        NqRODom dom;
        if (is_compiled(in))
            dom.loadCompiled(NqMidFromBytes(in.data(), int32_t(in.size()), 4), nullptr);
        else
            dom.parseText(in.data(), int32_t(in.size()), nullptr, trim);
        if (!dom.valid()) return 1;
        dump_node(dom.getRootNode(), 0);
        return 0;
    }
    fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    volatile int rc = 2;
    NQ_TRY(frame) {
        rc = run(argc, argv);
    }
    NQ_CATCH(frame) {
        fprintf(stderr, "nqxml: out of memory (%s %d)\n", frame.fType, int(frame.fValue));
        rc = 2;
    }
    NQ_END_TRY
    return rc;
}
