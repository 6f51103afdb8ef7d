// The locale natives of com.veltra.svc.klvn.DeviceAttributes (stack convention), and the display
// name of a locale's language from the Java side.
#include <cstring>

#include "browser/framework/text/nq_string.h"
#include "jvm/runtime/classresolver.h"
#include "jvm/runtime/jni/jniref.h"
#include "native/stub_preamble.h"
#include "ruda/klvn/devlayer/dev_attributes.h"
#include "ruda/klvn/devlayer/devlayer.h"
#include "ruda/klvn/devlayer/entry/dev_java.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::utf8_copy;

// The locale of the Java side: selects the table's entry by name and keeps the text.
NATIVE_METHOD("com/veltra/svc/klvn/DeviceAttributes", "setLocale", "(Ljava/lang/String;)V",
              klvn_native_setLocale) {
    ObjHandle* locale = native_object(p[0]);
    if (!locale) return p;
    char* text = utf8_copy(locale);
    if (!text) {
        vm_throwOutOfMemoryError();
        return p;
    }
    DevLocaleSetByName(text);
    DevLocaleSetText(text);
    DevFree(text);
    return p;
}

// The symbol picker's text: a copy of the array's bytes (up to its length or first 0 byte, at
// most 50), the first time only.
NATIVE_METHOD("com/veltra/svc/klvn/DeviceAttributes", "setSymbolPickerText", "([B)V",
              klvn_native_setSymbolPickerText) {
    ObjHandle* array = native_object(p[0]);
    if (!array || !handle_is_array(array) || array_type(array) != kTypeByte ||
        DevGetSymbolPickerText())
        return p;
    DevSetSymbolPickerText(object_data<u8>(array), s32(handle_array_length(array)));
    return p;
}

bool DevLocaleGetDisplayName(int32_t id, NqString* out) {
    int32_t index = DevLocaleIndexOf(id);
    if (index < 0 || !out) return false;
    ObjHandle* c =
        vm_findClass("com/veltra/svc/klvn/DeviceAttributes", true, false, nullptr, true, nullptr);
    if (!c) return devjava::clean() && false;
    devjava::LocalFrame f(2);
    ObjHandle* form = f.string(DevLocaleTable[index].underscoreForm);
    if (!form) return false;
    ObjHandle* name = word_ptr<ObjHandle>(vm_callStaticMethod(
        nullptr, c, "getLocaleDisplayLanguage", "(Ljava/lang/String;)Ljava/lang/String;", form));
    if (!devjava::clean() || !name) return false;
    char* text = utf8_copy(name);
    if (!text) return devjava::clean() && false;
    out->set(text);
    DevFree(text);
    return true;
}
