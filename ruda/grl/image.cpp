// Reading the image records the Java side hands to the library.
#include "ruda/grl/image.h"

u32 grl_image_width(const GrlImage* image) {
    return u32(image->width);
}

u32 grl_image_height(const GrlImage* image) {
    return u32(image->height);
}

Fbr* grl_surface_fbr(const GrlImage* image, u32 index) {
    if (!image->renderers) return nullptr;
    const GrlRef* array = word_ptr<const GrlRef>(image->renderers);
    if (index >= (array->meta >> 5) || !array->data) return nullptr;
    u32 fbr_ref = word_ptr<const u32>(array->data)[index];
    return grl_deref<Fbr>(fbr_ref);
}
