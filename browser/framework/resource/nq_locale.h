// The locales of the suite: the device's table of nine locales (codes such as 3 en_US or
// 57 zh_CN), forwarded to the device port.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"

class NqLocale {
  public:
    static int32_t GetCurrent(int32_t* index = nullptr);
    static bool Set(int32_t code);
    static bool GetDisplayName(int32_t code, NqString* out);
    static int32_t GetCount();
    static int32_t GetAt(int32_t index);
    static int32_t IndexOf(int32_t code);
    static int32_t GetInputLanguage();
    static int32_t GetScriptClass(int32_t code); // 2 for the wide scripts, else 1
};
