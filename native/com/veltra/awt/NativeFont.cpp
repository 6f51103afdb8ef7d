// The font natives: a new style or size is stored in the font object's fields and the font is
// rebuilt through its initializeFont method.
#include "jvm/runtime/javacall.h"
#include "native/stub_preamble.h"

namespace {

enum FontWord : u32 { kStyle = 2, kSize = 3, kPointSize = 4 };

u32* rebuild(u32* p) {
    vm_callMethod(nullptr, native_object(p[0]), "initializeFont", "(Ljava/util/Hashtable;)V",
                  static_cast<ObjHandle*>(nullptr));
    return p;
}

u32* fields(const u32* p) {
    return native_fields(native_object(p[0]));
}

} // namespace

NATIVE_METHOD("com/veltra/awt/NativeFont", "setStyle", "(I)V", font_setStyle) {
    fields(p)[kStyle] = p[1];
    return rebuild(p);
}

NATIVE_METHOD("com/veltra/awt/NativeFont", "setPointSize", "(F)V", font_setPointSize) {
    fields(p)[kPointSize] = p[1];
    return rebuild(p);
}

NATIVE_METHOD("com/veltra/awt/NativeFont", "setSize", "(I)V", font_setSize) {
    fields(p)[kSize] = p[1];
    return rebuild(p);
}

NATIVE_METHOD("com/veltra/awt/NativeFont", "setAttributes", "(IIF)V", font_setAttributes) {
    fields(p)[kStyle] = p[1];
    fields(p)[kSize] = p[2];
    fields(p)[kPointSize] = p[3];
    return rebuild(p);
}
