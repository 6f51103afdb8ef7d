// browse format: the applications' format routines on the host, one result a line: a byte
// size in both forms (and the dialogs' size line), a date, the file name of a URL, a text
// with its placeholders filled.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/apps/common/NqFormatString.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/prov/config/nq_config.h"
#include "tools/browse/browse_verbs.h"

const char kBrowseFormatUsage[] =
    "       browse format size N [--mode M]\n"
    "       browse format date SECONDS [FORMAT]\n"
    "       browse format filename URL\n"
    "       browse format subst TEXT [LETTER=VALUE]...\n"
    "\n"
    "format  size: \"short TEXT\", \"long TEXT\" and \"line TEXT\" of N bytes (0-4294967295;\n"
    "        --mode 1 writes \"<1k\" below 1024). date: the UTC date of SECONDS in FORMAT\n"
    "        (default \"%m/%d/%y %H:%M\"). filename: the name a URL's object is saved under\n"
    "        (an empty line for none). subst: TEXT with each LETTER's placeholders and\n"
    "        sections filled in turn (LETTER= alone: no value). Bad arguments exit 2.\n";

namespace {

bool number(const char* s, unsigned long long max, unsigned long long* out) {
    if (!s || !*s || *s == '-' || *s == '+') return false;
    char* end;
    errno = 0;
    unsigned long long v = strtoull(s, &end, 10);
    if (*end || errno || v > max) return false;
    *out = v;
    return true;
}

int usage(const char* why) {
    fprintf(stderr, "browse: format %s (see --help)\n", why);
    return 2;
}

} // namespace

int browse_format(int argc, char** argv) {
    if (argc < 4) return usage("needs a routine and its argument");
    const char* what = argv[2];
    NqConfigAdminStart();
    int rc = 0;
    NqString out;
    unsigned long long v = 0;
    if (!strcmp(what, "size")) {
        unsigned long long mode = 0;
        if (!number(argv[3], 0xFFFFFFFFull, &v)) {
            rc = usage("size takes a count of bytes from 0 to 4294967295");
        } else if (argc == 6 && !strcmp(argv[4], "--mode") && number(argv[5], 1, &mode)) {
        } else if (argc != 4) {
            rc = usage("size takes N and --mode 0 or 1");
        }
        if (!rc) {
            NqFormatString::FormatSize(&out, uint32_t(v), true, int32_t(mode));
            printf("short %s\n", out.text());
            NqFormatString::FormatSize(&out, uint32_t(v), false, int32_t(mode));
            printf("long %s\n", out.text());
            NqFormatString::FormatSizeLine(&out, uint32_t(v));
            printf("line %s\n", out.text());
        }
    } else if (!strcmp(what, "date")) {
        if (argc > 5 || !number(argv[3], 0xFFFFFFFFull, &v)) {
            rc = usage("date takes SECONDS (0-4294967295) and a FORMAT");
        } else {
            NqFormatString::FormatDate(&out, uint32_t(v), argc == 5 ? argv[4] : nullptr, false);
            printf("%s\n", out.text());
        }
    } else if (!strcmp(what, "filename")) {
        if (argc != 4) {
            rc = usage("filename takes one URL");
        } else {
            NqFormatString::FileNameFromUrl(&out, argv[3]);
            printf("%s\n", out.text());
        }
    } else if (!strcmp(what, "subst")) {
        NqString s(argv[3]);
        for (int i = 4; i < argc && !rc; i++) {
            const char* a = argv[i];
            if (!a[0] || a[1] != '=') {
                rc = usage("subst takes LETTER=VALUE");
                break;
            }
            NqFormatString::Substitute(&s, a[0], a[2] ? a + 2 : nullptr);
        }
        if (!rc) printf("%s\n", s.text());
    } else {
        rc = usage("knows size, date, filename and subst");
    }
    NqConfigAdminStop();
    return rc;
}
