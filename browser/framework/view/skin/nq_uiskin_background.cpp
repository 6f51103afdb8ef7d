// The skin's backgrounds as views draw them: an image through an image handler, else the
// colour stack, else opaque white.
#include "browser/framework/view/skin/NqUISkinBackground.h"

#include "browser/framework/core/nq_assert.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "browser/framework/image/NqImageHandler.h"
#include "browser/framework/view/NqView.h"

void NqUISkinBackground::prepare(const NqUISkin* skin, int32_t type, NqView* view) {
    NQ_ASSERT_MSG(fHandler == nullptr, "fHandler == nil");
    if (fHandler || !skin || !skin->hasBackgroundImage(type)) return;
    NqImage* image = skin->loadBackgroundImage(type);
    if (!image) return;
    // Frame events go to the view, which repaints.
    fHandler = new NqImageViewHandler(view ? view->getSinkID() : 0);
    fHandler->setView(view, 0, 0, false);
    fHandler->setImage(image, false);
    fHandler->setLoop(true); // an animated background starts again at its end
    fHandler->resume();
    image->Release();
}

bool NqUISkinBackground::isOpaque(const NqUISkin* skin, int32_t type) const {
    if (fHandler) return false;
    const NqColorStack* s = skin ? skin->getBackgroundColorStack(type) : nullptr;
    return !s || s->isOpaque();
}

bool NqUISkinBackground::draw(const NqUISkin* skin, int32_t type, NqCanvas* canvas, NqView* view,
                              const NqRect& r) const {
    NQ_ASSERT(canvas);
    if (!canvas || !skin) return false;
    if (fHandler && skin->hasBackgroundImage(type)) {
        fHandler->setViewRect(view, r, false);
        return fHandler->draw(canvas, r, 255, false);
    }
    const NqColorStack* s = skin->getBackgroundColorStack(type);
    if (s && !s->isEmpty())
        s->draw(canvas, r);
    else
        canvas->drawRect(r, 0xFFFFFFFF);
    return true;
}

void NqUISkinBackground::release() {
    delete fHandler;
    fHandler = nullptr;
}
