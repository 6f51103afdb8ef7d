// The "image" scene: an image view at (0, 0) filling the 176 x 208 screen over a white layer,
// showing the picture of --file through a file content and the image service (the decoder
// chosen by the content's first bytes); --fit 1 stretches it to the screen, 0 shows it at its
// own size, centred. An animation loops; every change of its frame is told as "frame INDEX",
// a picture the service refuses as "no picture".
#include "browser/framework/demo/ui_scenes.h"

#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_source.h"
#include "browser/framework/view/NqAppContainer.h"

namespace uidemo {
namespace {

void told(NqImageView*, int32_t frame) {
    scene_note("frame %d", int(frame));
}

class ImageApp : public NqApplication {
  public:
    ImageApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fView = new NqImageView(kVisible_Flag);
        fView->setBoundsPixels(0, 0, 176, 208);
        fView->setFit(scene_options().fit);
        fView->setFrameObserver(told);
        adoptChild(fView, -1);
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    void start() {
        const char* path = scene_options().file;
        NqContent* content = path ? new NqFileContent(path) : nullptr;
        NqImage* image = content ? NqImage::CreateFromContent(content) : nullptr;
        if (content) content->Release();
        if (!image) {
            scene_note("no picture");
            return;
        }
        fView->setImage(image, false);
        image->Release();
        fView->setLoop(true);
        fView->play();
    }

  private:
    NqImageView* fView;
};

} // namespace

NqApplication* build_image() {
    return new ImageApp;
}

void setup_image(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    static_cast<ImageApp*>(ac->getApp())->start();
}

} // namespace uidemo
