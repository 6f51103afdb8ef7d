#include "tools/nativesgen/nativetable.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace nativesgen {

namespace {

// A small cursor over the text of one macro use.
struct Cursor {
    const std::string& text;
    size_t at;

    void skip_space() {
        while (at < text.size() && isspace(static_cast<unsigned char>(text[at])))
            at++;
    }
    bool take(char c) {
        skip_space();
        if (at >= text.size() || text[at] != c) return false;
        at++;
        return true;
    }
    bool string_literal(std::string* out) {
        skip_space();
        if (at >= text.size() || text[at] != '"') return false;
        size_t end = text.find_first_of("\"\\\n", at + 1);
        if (end == std::string::npos || text[end] != '"') return false; // no escapes in names
        *out = text.substr(at + 1, end - at - 1);
        at = end + 1;
        return true;
    }
    bool identifier(std::string* out) {
        skip_space();
        size_t start = at;
        while (at < text.size() &&
               (isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            at++;
        if (at == start || isdigit(static_cast<unsigned char>(text[start]))) return false;
        *out = text.substr(start, at - start);
        return true;
    }
};

bool valid_signature(const std::string& s) {
    return !s.empty() && s[0] == '(' && s.find(')') != std::string::npos;
}

} // namespace

uint32_t native_key(const std::string& class_name, const std::string& method,
                    const std::string& signature) {
    std::string text = class_name + method + signature;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    return uint32_t(digest[0]) | (uint32_t(digest[1]) << 8) | (uint32_t(digest[2]) << 16) |
           (uint32_t(digest[3]) << 24);
}

bool parse_records(const std::string& text, const std::string& origin,
                   std::vector<NativeRecord>* records, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        std::string word;
        while (words >> word)
            w.push_back(word);
        if (w.empty()) continue;
        std::string where = origin + ":" + std::to_string(number);
        if (w.size() != 5) {
            *error = where + ": expected: class method signature function stack|jni";
            return false;
        }
        NativeRecord r;
        r.class_name = w[0];
        r.method = w[1];
        r.signature = w[2];
        r.function = w[3];
        r.origin = where;
        if (w[4] == "stack") {
            r.convention = Convention::kStack;
        } else if (w[4] == "jni") {
            r.convention = Convention::kJni;
        } else {
            *error = where + ": convention must be stack or jni, not " + w[4];
            return false;
        }
        if (!valid_signature(r.signature)) {
            *error = where + ": not a method signature: " + r.signature;
            return false;
        }
        records->push_back(r);
    }
    return true;
}

bool scan_source(const std::string& text, const std::string& origin,
                 std::vector<NativeRecord>* records, std::string* error) {
    static const char* const kMacros[2] = {"NATIVE_METHOD", "NATIVE_JNI"};
    size_t line_start = 0;
    int line = 1;
    while (line_start < text.size()) {
        size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) line_end = text.size();
        size_t first = text.find_first_not_of(" \t", line_start);
        for (int m = 0; m < 2 && first < line_end; m++) {
            size_t n = strlen(kMacros[m]);
            if (text.compare(first, n, kMacros[m]) != 0) continue;
            Cursor c{text, first + n};
            if (c.at < text.size() &&
                (isalnum(static_cast<unsigned char>(text[c.at])) || text[c.at] == '_'))
                continue; // a longer name
            NativeRecord r;
            std::string where = origin + ":" + std::to_string(line);
            if (!c.take('(') || !c.string_literal(&r.class_name) || !c.take(',') ||
                !c.string_literal(&r.method) || !c.take(',') || !c.string_literal(&r.signature) ||
                !c.take(',') || !c.identifier(&r.function) || !c.take(')')) {
                *error = where + ": " + kMacros[m] +
                         " takes (\"class\", \"method\", \"signature\", function)";
                return false;
            }
            if (r.class_name.empty() || r.method.empty() || !valid_signature(r.signature)) {
                *error = where + ": not a native method: " + r.class_name + " " + r.method + " " +
                         r.signature;
                return false;
            }
            r.origin = where;
            r.convention = m == 1 ? Convention::kJni : Convention::kStack;
            records->push_back(r);
        }
        line_start = line_end + 1;
        line++;
    }
    return true;
}

namespace {

bool is_standin(const NativeRecord& r) {
    size_t slash = r.origin.find_last_of('/');
    return r.origin.find("_standin", slash == std::string::npos ? 0 : slash) != std::string::npos;
}

bool same_native(const NativeRecord& a, const NativeRecord& b) {
    return a.class_name == b.class_name && a.method == b.method && a.signature == b.signature;
}

} // namespace

bool build_table(std::vector<NativeRecord>* records, std::string* error) {
    for (NativeRecord& r : *records)
        r.key = native_key(r.class_name, r.method, r.signature);
    std::stable_sort(records->begin(), records->end(),
                     [](const NativeRecord& a, const NativeRecord& b) { return a.key < b.key; });
    for (size_t i = 1; i < records->size(); i++) {
        const NativeRecord& a = (*records)[i - 1];
        const NativeRecord& b = (*records)[i];
        if (a.key != b.key) continue;
        // A stand-in (a source named *_standin*) gives way to the real native of the same name.
        bool a_standin = is_standin(a), b_standin = is_standin(b);
        if (a_standin != b_standin && same_native(a, b)) {
            records->erase(records->begin() + long(a_standin ? i - 1 : i));
            i--;
            continue;
        }
        char key[16];
        snprintf(key, sizeof key, "0x%08x", a.key);
        *error = "duplicate key " + std::string(key) + ": " + a.origin + " " + a.class_name + "." +
                 a.method + a.signature + " and " + b.origin + " " + b.class_name + "." + b.method +
                 b.signature;
        return false;
    }
    return true;
}

namespace {

// The native methods of one class file: (class, method, signature) triples.
bool class_natives(const std::vector<uint8_t>& b,
                   std::vector<std::array<std::string, 3>>* natives) {
    size_t at = 8;
    auto need = [&](size_t n) { return at + n <= b.size(); };
    auto u2 = [&]() {
        uint32_t v = uint32_t(b[at]) << 8 | b[at + 1];
        at += 2;
        return v;
    };
    if (b.size() < 10 || b[0] != 0xCA || b[1] != 0xFE || b[2] != 0xBA || b[3] != 0xBE) return false;
    uint32_t count = u2();
    std::vector<std::string> utf8(count);
    std::vector<uint32_t> class_index(count);
    for (uint32_t i = 1; i < count; i++) {
        if (!need(1)) return false;
        uint8_t tag = b[at++];
        if (tag == 1) {
            if (!need(2)) return false;
            uint32_t n = u2();
            if (!need(n)) return false;
            utf8[i].assign(b.begin() + long(at), b.begin() + long(at + n));
            at += n;
        } else if (tag == 7) {
            if (!need(2)) return false;
            class_index[i] = u2();
        } else if (tag == 8 || tag == 16) {
            at += 2;
        } else if (tag == 5 || tag == 6) {
            at += 8;
            i++;
        } else if (tag == 15) {
            at += 3;
        } else if (tag >= 3 && tag <= 12) {
            at += 4;
        } else {
            return false;
        }
    }
    auto name = [&](uint32_t i) { return i < count ? utf8[i] : std::string(); };
    if (!need(8)) return false;
    at += 2;
    uint32_t self = u2();
    std::string class_name = self < count ? name(class_index[self]) : "";
    at += 2;
    if (!need(2)) return false;
    at += 2 * u2();
    for (int members = 0; members < 2; members++) {
        if (!need(2)) return false;
        uint32_t n = u2();
        for (uint32_t m = 0; m < n; m++) {
            if (!need(8)) return false;
            uint32_t flags = u2(), name_index = u2(), type_index = u2(), attributes = u2();
            if (members == 1 && (flags & 0x100))
                natives->push_back({class_name, name(name_index), name(type_index)});
            for (uint32_t a = 0; a < attributes; a++) {
                if (!need(6)) return false;
                at += 2;
                uint32_t length = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                                  uint32_t(b[at + 2]) << 8 | b[at + 3];
                at += 4 + length;
            }
        }
    }
    return at <= b.size();
}

} // namespace

bool missing_natives(const std::string& classes_dir, const std::vector<NativeRecord>& records,
                     std::vector<std::string>* missing, std::string* error) {
    std::set<uint32_t> keys;
    for (const NativeRecord& r : records)
        keys.insert(native_key(r.class_name, r.method, r.signature));
    std::error_code ec;
    std::vector<std::string> paths;
    for (auto it = std::filesystem::recursive_directory_iterator(classes_dir, ec);
         !ec && it != std::filesystem::end(it); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".class")
            paths.push_back(it->path().string());
    if (ec) {
        *error = "cannot read " + classes_dir + ": " + ec.message();
        return false;
    }
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        std::vector<std::array<std::string, 3>> natives;
        if (!class_natives(bytes, &natives)) {
            *error = "not a class file: " + path;
            return false;
        }
        for (const auto& n : natives)
            if (!keys.count(native_key(n[0], n[1], n[2])))
                missing->push_back(n[0] + "." + n[1] + " " + n[2]);
    }
    std::sort(missing->begin(), missing->end());
    return true;
}

std::string emit_assembly(const std::vector<NativeRecord>& records) {
    std::ostringstream out;
    out << "// Generated by nativesgen: the keys of the native methods, sorted, then their\n"
           "// functions (bit 0 set for the JNI convention).\n";
    out << "    .section .nativemethods,\"a\"\n    .balign 4\n";
    out << "    .globl nativemethods_start\nnativemethods_start:\n";
    char line[64];
    for (const NativeRecord& r : records) {
        snprintf(line, sizeof line, "    .long 0x%08x\n", r.key);
        out << line;
    }
    out << "    .globl nativemethods_functions\nnativemethods_functions:\n";
    for (const NativeRecord& r : records)
        out << "    .long " << r.function << (r.convention == Convention::kJni ? " + 1" : "")
            << "  // " << r.class_name << "." << r.method << r.signature << "\n";
    out << "    .globl nativemethods_end\nnativemethods_end:\n";
    out << "    .section .note.GNU-stack,\"\",@progbits\n";
    return out.str();
}

} // namespace nativesgen
