#include "browser/framework/resource/nq_locale.h"

#include "browser/framework/common/nq_device_port.h"

int32_t NqLocale::GetCurrent(int32_t* index) {
    return DevLocaleGetCurrent(index);
}

bool NqLocale::Set(int32_t code) {
    return DevLocaleSetCurrent(code);
}

bool NqLocale::GetDisplayName(int32_t code, NqString* out) {
    // Without the Java side (a program that does not link it) no locale has a display name.
    return DevLocaleGetDisplayName && DevLocaleGetDisplayName(code, out);
}

int32_t NqLocale::GetCount() {
    return DevLocaleCount();
}

int32_t NqLocale::GetAt(int32_t index) {
    return DevLocaleIdAt(index);
}

int32_t NqLocale::IndexOf(int32_t code) {
    return DevLocaleIndexOf(code);
}

int32_t NqLocale::GetInputLanguage() {
    return DevLocaleChineseVariant();
}

int32_t NqLocale::GetScriptClass(int32_t code) {
    return (code >= 21 && code <= 39) || (code >= 57 && code <= 59) ? 2 : 1;
}
