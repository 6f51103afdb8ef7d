// Test helpers for calling natives directly inside a booted VM: a native's argument words in,
// its result word out, Java strings made from and read back as text.
#pragma once

#include <string>
#include <vector>

#include "jvm/runtime/util/javastring.h"
#include "native/stub_preamble.h"
#include "tests/jvm/vm_boot.h"

namespace nativetest {

using Native = u8 (*)(ObjHandle*, VmMethod*, u32*, ExecEnv*);

// The native's result word (the slot after its arguments).
inline u32 call(Native f, std::vector<u32> args) {
    args.push_back(0);
    f(nullptr, nullptr, args.data(), nullptr);
    return args[0];
}

inline void expect(const char* what, const std::string& got, const std::string& want) {
    if (got != want) sim::testing::fail("%s: got '%s', want '%s'", what, got.c_str(), want.c_str());
}

// "null" for a null reference.
inline std::string text_of(u32 string) {
    ObjHandle* s = word_ptr<ObjHandle>(string);
    return s ? vmtest::string_text(s) : "null";
}

// 0 for nullptr.
inline u32 str(const char* text) {
    return text ? ptr_word(vm_newStringFromUtf8(text)) : 0;
}

} // namespace nativetest
