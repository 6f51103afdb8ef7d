// nativesgen: builds the assembler source of the native method table from record files.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/nativesgen/nativetable.h"

namespace {

void usage(FILE* to) {
    fprintf(to,
            "usage: nativesgen -o OUTPUT.S INPUTS...\n"
            "       nativesgen --missing CLASSDIR INPUTS...\n"
            "       nativesgen --key CLASS METHOD SIGNATURE\n"
            "\n"
            "Builds the .nativemethods section: the 32-bit keys of the native methods (first\n"
            "four bytes, little-endian, of the MD5 of class, method name and signature), sorted\n"
            "ascending, then the function words in the same order with bit 0 set for a JNI\n"
            "native. Duplicate keys are refused.\n"
            "\n"
            "A record file has one native per line:  CLASS METHOD SIGNATURE FUNCTION stack|jni\n"
            "for example:  java/lang/Object hashCode ()I object_hashCode stack\n"
            "'#' starts a comment. Inputs named *.cpp, *.cc or *.h are C++ sources instead: each\n"
            "line that begins with NATIVE_METHOD(\"class\", \"method\", \"signature\", function)\n"
            "(stack convention) or NATIVE_JNI(...) (JNI convention) is one native.\n"
            "\n"
            "  -o OUTPUT.S      where the assembler source goes\n"

            "  --missing DIR    list the native methods declared by the class files below DIR\n"
            "                   (\"class.method signature\", sorted) that no input defines\n"
            "  --key            print the key of one method in hexadecimal\n"
            "  --help           this text\n");
}

bool is_source(const std::string& path) {
    for (const char* suffix : {".cpp", ".cc", ".h"}) {
        size_t n = strlen(suffix);
        if (path.size() > n && path.compare(path.size() - n, n, suffix) == 0) return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string output, classes;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
            usage(stdout);
            return 0;
        }
        if (!strcmp(argv[i], "--key")) {
            if (argc - i != 4) {
                usage(stderr);
                return 2;
            }
            printf("0x%08x\n", nativesgen::native_key(argv[i + 1], argv[i + 2], argv[i + 3]));
            return 0;
        }
        if (!strcmp(argv[i], "-o") && i + 1 < argc) {
            output = argv[++i];
            continue;
        }
        if (!strcmp(argv[i], "--missing") && i + 1 < argc) {
            classes = argv[++i];
            continue;
        }
        if (argv[i][0] == '-') {
            fprintf(stderr, "nativesgen: unknown option %s\n", argv[i]);
            usage(stderr);
            return 2;
        }
        inputs.push_back(argv[i]);
    }
    if (output.empty() == classes.empty()) {
        usage(stderr);
        return 2;
    }
    std::vector<nativesgen::NativeRecord> records;
    std::string error;
    for (const std::string& path : inputs) {
        std::ifstream in(path);
        if (!in) {
            fprintf(stderr, "nativesgen: cannot read %s\n", path.c_str());
            return 1;
        }
        std::stringstream text;
        text << in.rdbuf();
        bool ok = is_source(path) ? nativesgen::scan_source(text.str(), path, &records, &error)
                                  : nativesgen::parse_records(text.str(), path, &records, &error);
        if (!ok) {
            fprintf(stderr, "nativesgen: %s\n", error.c_str());
            return 1;
        }
    }
    if (!nativesgen::build_table(&records, &error)) {
        fprintf(stderr, "nativesgen: %s\n", error.c_str());
        return 1;
    }
    if (!classes.empty()) {
        std::vector<std::string> missing;
        if (!nativesgen::missing_natives(classes, records, &missing, &error)) {
            fprintf(stderr, "nativesgen: %s\n", error.c_str());
            return 1;
        }
        for (const std::string& m : missing)
            printf("%s\n", m.c_str());
        return 0;
    }
    std::ofstream out(output);
    out << nativesgen::emit_assembly(records);
    if (!out) {
        fprintf(stderr, "nativesgen: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
