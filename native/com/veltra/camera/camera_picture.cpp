// The still picture native: the capture format's code chooses a short[] of RGB565 pixels or a
// byte[] of the driver's finished bytes; the driver's picture is copied into the array, never
// more than either holds, and released.
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/camera/camera_natives.h"
#include "native/stub_preamble.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

extern Semaphore* camera_capture_event;

namespace {

// Out of physical or of virtual memory, told apart from other errors by bits 14 to 23.
bool memory_shortage(u32 v) {
    if (!is_error(v)) return false;
    u32 code = v & 0x00FFC000u;
    return code == (0x80114000u & 0x00FFC000u) || code == (0x80118000u & 0x00FFC000u);
}

} // namespace

NATIVE_METHOD("com/veltra/camera/Camera", "takePicture", "(ZLjava/lang/String;)V",
              camNative_takePicture) {
    u32* w = native_fields(native_object(p[0]));
    w[kCamPictureBytes] = 0;
    w[kCamPicturePixels] = 0;
    CamDevice* c = viewfinder_getPeer(native_object(p[0]));
    if (!w[kCamOpen] || !c) return p;
    const CamSize* format = camera_capture_format(c, c->controls[CAM_STILL_SIZE].current);
    if (!format) return p;
    bool pixels = !p[1] && (format->format == 4 || format->format == 5);
    char* text = nullptr;
    if (p[2]) {
        text = vm_stringToNewBytes(native_object(p[2]));
        if (!text) return p; // OutOfMemoryError pending
    }
    u8* data = nullptr;
    u32 length = 0, buffers = 0;
    if (camera_capture_event) sem_signal(camera_capture_event);
    u32 r = c->take_picture(c, &data, &length, &buffers);
    if (text) efree(text);
    bool got = data && !is_error_ptr(data);
    if (r || !got || !length || is_error(length)) {
        if (got) c->release_picture(c, data);
        if (memory_shortage(r) || memory_shortage(ptr_word(data)) || memory_shortage(length))
            vm_throwOutOfMemoryError();
        return p;
    }
    u32 count = format->width * format->height;
    if (pixels && length != count * 2) {
        kprintf("camera picture of %d bytes is not %dx%d pixels\n", length, format->width,
                format->height);
        c->release_picture(c, data);
        return p;
    }
    ObjHandle* array;
    if (pixels) {
        array = gc_newArray(kTypeShort, count);
        if (!array)
            kprintf("Failed to allocate %d shorts for %dx%d image to be software compressed; %dK "
                    "free\n",
                    count, format->width, format->height, vm_freeMemoryKB());
    } else {
        array = gc_newArray(kTypeByte, length);
        if (!array)
            kprintf("Failed to allocate %d bytes for hardware-supported-format image; %dK free\n",
                    length, vm_freeMemoryKB());
    }
    if (!array) {
        c->release_picture(c, data);
        kprintf("camera failed to take a picture (insufficient memory?); %dK free\n",
                vm_freeMemoryKB());
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return p;
    }
    u32 room = handle_array_length(array) * (pixels ? 2 : 1);
    memcpy(word_ptr(array->data), data, length < room ? length : room);
    c->release_picture(c, data);
    w[kCamPictureWidth] = format->width;
    w[kCamPictureHeight] = format->height;
    w[kCamPictureLength] = length;
    w[kCamPictureFormat] = format->format == 4 ? 8 : format->format == 5 ? 9 : 0;
    w[pixels ? kCamPicturePixels : kCamPictureBytes] = ptr_word(array);
    return p;
}
