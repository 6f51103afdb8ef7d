// The image service: which image kind decodes a MIME type, the sniffers that name the type of
// content from its first bytes, and the start and stop of the image layer (the image cache and
// the frame cache with the built-in registrations).
#pragma once

#include <cstdint>

#include "browser/framework/apps/nq_apps_neighbours.h"

class NqImage;
class NqView;

// () -> a new image of one kind with one reference, or nil.
using NqImageFactory = NqImage* (*)();

// Stores the factory under the type (a later registration replaces an earlier one); with
// registerService the type is also served by the image layer's content handler.
void RegisterImageDecoder(const char* mimeType, NqImageFactory factory, bool registerService);
// The factory of the type, nil when there is none (nil type too).
NqImageFactory FindImageDecoder(const char* mimeType);

// The built-in sniffers: (data, length, status) -> type. Status 0 recognised (the type is
// answered), 1 fewer bytes than the test needs (nothing past length is read), 2 another format.
const char* NqImageSniffGIF(const void* data, int32_t length, int32_t* status);
const char* NqImageSniffJPEG(const void* data, int32_t length, int32_t* status);
const char* NqImageSniffPNG(const void* data, int32_t length, int32_t* status); // libpng's test
const char* NqImageSniffBMP(const void* data, int32_t length, int32_t* status);
const char* NqImageSniffLZRW1(const void* data, int32_t length, int32_t* status);
// The sniffers' common part: status 1 below needed bytes, else the test on exactly those.
inline const char* nq_image_sniff(const void* data, int32_t length, int32_t* status,
                                  int32_t needed, bool (*test)(const uint8_t*),
                                  const char* type) {
    int32_t s = 1;
    const char* answer = nullptr;
    if (data && length >= needed) {
        s = test(static_cast<const uint8_t*>(data)) ? 0 : 2;
        if (s == 0) answer = type;
    }
    if (status) *status = s;
    return answer;
}
// The most bytes any built-in sniffer looks at.
constexpr int32_t kNqImageSniffBytes = 8;

// Content handed to the image service, wrapped: it answers as the wrapped content does, and
// also gives its image and a view of it. The preview kind marks its view as a preview (2).
class NqImageContent : public NqContent {
  public:
    NqImageContent(NqContent* wrapped, bool preview);
    ~NqImageContent() override;
    enum : uint32_t { kImage_Capability = 4, kView_Capability = 8 };
    // The content operation (reached through any content pointer, as the finder asks it).
    uint32_t getCapabilities() override { return kImage_Capability | kView_Capability; }
    // A new image of the wrapped content, one reference, nil when it is no picture.
    NqImage* getImage() override;
    // A new image view showing it, one reference; nil without an image.
    NqView* createView();
    NqRefCnt* createView(int32_t, int32_t) override;
    bool isPreview() const { return fPreview; }
    NqContent* getWrapped() const { return fWrapped; }

    uint32_t getFlags() override;
    void handleSelf() override;
    const char* getMimeType() override;
    NqContentDescription* getDescription() override;
    const char* getLocation() override;
    NqContentSinkStream* openSinkStream(uint32_t flags) override;
    int32_t getContentLength() override;
    NqIStream* openSourceStream() override;
    NqMID* getURL() override;
    NqSeekableSource* getSeekableSource(int32_t mode) override;

  private:
    NqContent* fWrapped;
    bool fPreview;
};

// The image service's content handler: requests (1) and previews (2) get an NqImageContent
// around their content, one reference; any other message is reported and answered nil.
NqContent* NqImageServiceHandle(uint16_t message, NqContent* content, NqEvent* request);

// The framework's start of the image layer: the image cache, the frame cache, then the
// built-in sniffers and decoders (each image type served). The stop empties the registry and
// stops both caches.
void NqImageService_Start();
void NqImageService_Stop();
