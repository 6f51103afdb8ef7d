// The table of native methods: one record per native function (class, method name, signature,
// function symbol, calling convention), keyed by the first four bytes (little-endian) of the MD5
// digest of class name, method name and signature concatenated without separators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nativesgen {

enum class Convention { kStack = 0, kJni = 1 };

struct NativeRecord {
    std::string class_name; // slash form
    std::string method;
    std::string signature;
    std::string function; // symbol of the native function
    Convention convention = Convention::kStack;
    uint32_t key = 0;
    std::string origin; // "file:line", for messages
};

uint32_t native_key(const std::string& class_name, const std::string& method,
                    const std::string& signature);

// Parses record lines: "class method signature function stack|jni"; '#' starts a comment.
// Appends to records; false with a message in error on a malformed line.
bool parse_records(const std::string& text, const std::string& origin,
                   std::vector<NativeRecord>* records, std::string* error);

// Scans C++ source text for the registration macros of native/stub_preamble.h:
//   NATIVE_METHOD("class", "method", "signature", function)   stack convention
//   NATIVE_JNI("class", "method", "signature", function)      JNI convention
// Each use must start its line and give the three names as plain string literals.
bool scan_source(const std::string& text, const std::string& origin,
                 std::vector<NativeRecord>* records, std::string* error);

// Computes the keys and sorts by key (unsigned); false with a message when two records share a
// key (a duplicate native or a collision: the table holds no names to tell them apart).
bool build_table(std::vector<NativeRecord>* records, std::string* error);

// The native methods declared by the class files below classes_dir ("class.method signature",
// sorted) whose key no record has; false with a message when a class file cannot be read.
bool missing_natives(const std::string& classes_dir, const std::vector<NativeRecord>& records,
                     std::vector<std::string>* missing, std::string* error);

// Assembler source of the section: the sorted keys, then the function words in the same order
// with bit 0 set for the JNI convention.
std::string emit_assembly(const std::vector<NativeRecord>& records);

} // namespace nativesgen
