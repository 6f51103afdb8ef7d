// The image service's factories: bytes, a memory handle, a file of the suite's file layer or
// an entry of a resource container made into a content, and an image proxy made of it.
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/resource/nq_resources.h"

namespace {

// The image of a content just made; the content's reference goes (the image keeps its own).
NqImage* image_of(NqContent* content) {
    if (!content) return nullptr;
    NqImage* image = NqImage::CreateFromContent(content);
    content->Release();
    return image;
}

} // namespace

NqImage* NqImage::CreateFromBytes(const void* bytes, int32_t length, NqMID* url) {
    if (!bytes || length <= 0) return nullptr;
    NqMID* data = NqMidFromBytes(bytes, length, 4);
    if (!data) return nullptr;
    NqImage* image = CreateFromMID(data, url);
    NqMidUnref(data);
    return image;
}

NqImage* NqImage::CreateFromMID(NqMID* data, NqMID* url) {
    if (!data) return nullptr;
    return image_of(NqContent::CreateFromMID(data, nullptr, nullptr, 0, url));
}

NqImage* NqImage::CreateFromFile(const char* path) {
    if (!path || !*path) return nullptr;
    return image_of(NqContent::CreateFromFile(path, nullptr, nullptr));
}

NqImage* NqImage::CreateFromResource(NqResources* resources, uint16_t id) {
    if (!resources || id == 0) return nullptr;
    // An entry the container lacks never arrives: no picture (not one waiting for its data).
    if (resources->getHandle(id).isEmpty()) return nullptr;
    return image_of(NqContent::CreateFromResource(resources, id, nullptr));
}
