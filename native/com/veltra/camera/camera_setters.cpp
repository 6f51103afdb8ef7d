// The camera's setting setters: each passes its index to the setting's setter and answers its
// result (setting 5's is void).
#include "native/com/veltra/camera/camera_natives.h"
#include "native/stub_preamble.h"

namespace {

u32* set(u32* p, u32 number) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    return native_return(p, c && camera_setting_set(c, number, p[1]) ? 1 : 0);
}

} // namespace

NATIVE_METHOD("com/veltra/camera/Camera", "setSetting1", "(I)Z", camNative_setSetting1) {
    return set(p, 1);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setViewfinderFormat", "(I)Z",
              camNative_setViewfinderFormat) {
    return set(p, 3);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting4", "(I)Z", camNative_setSetting4) {
    return set(p, 4);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting5", "(I)V", camNative_setSetting5) {
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    if (c) camera_setting_set(c, 5, p[1]);
    return p;
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting6", "(I)Z", camNative_setSetting6) {
    return set(p, 6);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting7", "(I)Z", camNative_setSetting7) {
    return set(p, 7);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting9", "(I)Z", camNative_setSetting9) {
    return set(p, 9);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting10", "(I)Z", camNative_setSetting10) {
    return set(p, 10);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting12", "(I)Z", camNative_setSetting12) {
    return set(p, 12);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting14", "(I)Z", camNative_setSetting14) {
    return set(p, 14);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting15", "(I)Z", camNative_setSetting15) {
    return set(p, 15);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting16", "(I)Z", camNative_setSetting16) {
    return set(p, 16);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setSetting17", "(I)Z", camNative_setSetting17) {
    return set(p, 17);
}
NATIVE_METHOD("com/veltra/camera/Camera", "setFrameRate", "(I)Z", camNative_setFrameRate) {
    return set(p, 18);
}
