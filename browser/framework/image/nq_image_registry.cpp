// The decoder registry under its lock, the built-in sniffers, the image service's content
// handler with the image content it hands out, the start and stop of the image layer, and
// images made from a content.
#include "browser/framework/image/NqImageRegistry.h"

#include <cstring>

#include "browser/framework/apps/NqService.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/image/NqBMPImage.h"
#include "browser/framework/image/NqFrameImage.h"
#include "browser/framework/image/NqGIFDecoder.h"
#include "browser/framework/image/NqImageProxy.h"
#include "browser/framework/image/NqJPEGDecoder.h"
#include "browser/framework/image/NqPNGDecoder.h"
#include "browser/framework/image/NqWBMPDecoder.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/image/NqImageView.h"

namespace {

NqCriticalSection gRegistryLock;
NqMDict gRegistry(int32_t(sizeof(NqImageFactory)));

class Locked {
  public:
    Locked() : fGuard(&gRegistryLock) { gRegistryLock.enter(); }
    ~Locked() { gRegistryLock.leave(); }

  private:
    NqAutoCriticalSection fGuard;
};

// The capability word the image types are listed with in the device content list.
constexpr uint32_t kImageCapabilities = 0x130024;

// Each built-in factory makes its image inside an exception frame: nil when one passes.
template <NqImage* (*Make)()> NqImage* guarded_factory() {
    NqImage* volatile made = nullptr;
    NQ_TRY(frame) {
        made = Make();
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

} // namespace

// --- sniffers -----------------------------------------------------------------------------------

const char* NqImageSniffGIF(const void* data, int32_t length, int32_t* status) {
    return nq_image_sniff(data, length, status, 3,
                 [](const uint8_t* b) { return b[0] == 'G' && b[1] == 'I' && b[2] == 'F'; },
                 "image/gif");
}

const char* NqImageSniffJPEG(const void* data, int32_t length, int32_t* status) {
    return nq_image_sniff(data, length, status, 3,
                 [](const uint8_t* b) { return b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; },
                 "image/jpeg");
}

const char* NqImageSniffBMP(const void* data, int32_t length, int32_t* status) {
    return nq_image_sniff(data, length, status, 2, [](const uint8_t* b) { return b[0] == 'B' && b[1] == 'M'; },
                 "image/bmp");
}

const char* NqImageSniffLZRW1(const void* data, int32_t length, int32_t* status) {
    return nq_image_sniff(data, length, status, 8,
                 [](const uint8_t* b) { return memcmp(b, "LZRW1lit", 8) == 0; },
                 "image/x-vnd.kelvane.lzrw1");
}

// --- the registry -------------------------------------------------------------------------------

void RegisterImageDecoder(const char* mimeType, NqImageFactory factory, bool registerService) {
    if (!NQ_CHECK(mimeType != nullptr && factory != nullptr)) return;
    {
        Locked lock;
        NqImageFactory old = nullptr;
        gRegistry.Set(mimeType, &factory, &old);
    }
    // A type already served keeps its handler (a second start registers again).
    if (registerService && !NqService::IsRegistered(mimeType))
        NqService::RegisterContentHandler(mimeType, false, kImageCapabilities,
                                          NqImageServiceHandle);
}

NqImageFactory FindImageDecoder(const char* mimeType) {
    if (!mimeType || !*mimeType) return nullptr;
    Locked lock;
    NqImageFactory factory = nullptr;
    if (!gRegistry.Get(mimeType, &factory)) factory = nullptr;
    return factory;
}

void NqImageService_Start() {
    // The registrations live in the framework's heap: a start without the core registers
    // nothing.
    if (!NqMemoryManager_Running()) return;
    NqImageCache::Start();
    NqFrameCache::Start();
    NqService::RegisterDetector(NqImageSniffGIF);
    RegisterImageDecoder("image/gif", guarded_factory<NqGIFDecoder::Create>, true);
    NqService::RegisterDetector(NqImageSniffJPEG);
    RegisterImageDecoder("image/jpeg", guarded_factory<NqJPEGDecoder::Create>, true);
    RegisterImageDecoder("image/jpg", guarded_factory<NqJPEGDecoder::Create>, true);
    RegisterImageDecoder("image/pjpeg", guarded_factory<NqJPEGDecoder::Create>, true);
    NqService::RegisterDetector(NqImageSniffPNG);
    RegisterImageDecoder("image/png", guarded_factory<NqPNGDecoder::Create>, true);
    NqService::RegisterDetector(NqImageSniffBMP);
    RegisterImageDecoder("image/bmp", guarded_factory<NqBMPImage::Create>, true);
    RegisterImageDecoder("image/vnd.wap.wbmp", guarded_factory<NqWBMPDecoder::Create>, true);
    NqService::RegisterDetector(NqImageSniffLZRW1);
    RegisterImageDecoder("image/x-vnd.kelvane.lzrw1", guarded_factory<NqLZRW1Image::Create>,
                         true);
}

void NqImageService_Stop() {
    {
        Locked lock;
        gRegistry.RemoveAll();
    }
    NqFrameCache::Stop();
    NqImageCache::Stop();
}

// --- the image content and the service ----------------------------------------------------------

NqImageContent::NqImageContent(NqContent* wrapped, bool preview)
    : fWrapped(wrapped), fPreview(preview) {
    if (fWrapped) fWrapped->AddRef();
}

NqImageContent::~NqImageContent() {
    if (fWrapped) fWrapped->Release();
}

NqImage* NqImageContent::getImage() {
    return fWrapped ? NqImage::CreateFromContent(fWrapped) : nullptr;
}

NqRefCnt* NqImageContent::createView(int32_t, int32_t) {
    return createView();
}

NqView* NqImageContent::createView() {
    NqImage* image = getImage();
    if (!image) return nullptr;
    NqImageView* view = new NqImageView(0);
    view->setImage(image, false);
    image->Release();
    if (fPreview) view->setPreview(2);
    return view;
}

uint32_t NqImageContent::getFlags() {
    return fWrapped ? fWrapped->getFlags() : 0;
}
void NqImageContent::handleSelf() {
    if (fWrapped) fWrapped->handleSelf();
}
const char* NqImageContent::getMimeType() {
    return fWrapped ? fWrapped->getMimeType() : nullptr;
}
NqContentDescription* NqImageContent::getDescription() {
    return fWrapped ? fWrapped->getDescription() : nullptr;
}
const char* NqImageContent::getLocation() {
    return fWrapped ? fWrapped->getLocation() : nullptr;
}
NqContentSinkStream* NqImageContent::openSinkStream(uint32_t flags) {
    return fWrapped ? fWrapped->openSinkStream(flags) : nullptr;
}
int32_t NqImageContent::getContentLength() {
    return fWrapped ? fWrapped->getContentLength() : -1;
}
NqIStream* NqImageContent::openSourceStream() {
    return fWrapped ? fWrapped->openSourceStream() : nullptr;
}
NqMID* NqImageContent::getURL() {
    return fWrapped ? fWrapped->getURL() : nullptr;
}
NqSeekableSource* NqImageContent::getSeekableSource(int32_t mode) {
    return fWrapped ? fWrapped->getSeekableSource(mode) : nullptr;
}

NqContent* NqImageServiceHandle(uint16_t message, NqContent* content, NqEvent*) {
    if (!NQ_CHECK_MSG(message == 1 || message == 2,
                      "message == NqServiceEvent::kRequest || message == "
                      "NqServiceEvent::kRequestPreview"))
        return nullptr;
    NqContent* volatile made = nullptr;
    NQ_TRY(frame) {
        made = new NqImageContent(content, message == 2);
    }
    NQ_CATCH(frame) {
        made = nullptr;
    }
    NQ_END_TRY
    return made;
}

// --- images of a content ------------------------------------------------------------------------

NqImage* NqImage::CreateFromContent(NqContent* content) {
    if (!content) return nullptr;
    NqImageProxy* proxy = new NqImageProxy;
    int32_t result = proxy->attachContent(content);
    if (result == kResultBadData || result == kResultFailed) {
        proxy->Release();
        return nullptr;
    }
    return proxy;
}
