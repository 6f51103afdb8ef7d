// The fuzz targets of documents and resources run without the image service: every image they
// would make is none.
#include "browser/framework/image/NqImage.h"

NqImage* NqImage::CreateFromContent(NqContent*) {
    return nullptr;
}
NqImage* NqImage::CreateFromResource(NqResources*, uint16_t) {
    return nullptr;
}
NqImage* NqImage::CreateFromFile(const char*) {
    return nullptr;
}
NqImage* NqImage::CreateFromBytes(const void*, int32_t, NqMID*) {
    return nullptr;
}
NqImage* NqImage::CreateFromMID(NqMID*, NqMID*) {
    return nullptr;
}
