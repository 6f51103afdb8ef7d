// The "animate" scene: a 40 x 40 red box on a white layer animated over 1000 ms, a step every
// 50 ms: moved from (0, 0) to (136, 168), grown to 176 x 208, faded in from 0 to 255, or wiped
// in from the left (--kind), timed by --ease. Every step is told as "apply ELAPSED X Y W H
// ALPHA" (pixels), and the end as "done".
#include <cstring>

#include "browser/framework/demo/ui_scenes.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/animate/NqAnimate.h"

namespace uidemo {
namespace {

constexpr int32_t kDuration = 1000, kInterval = 50;

class RedBox : public NqView {
  public:
    RedBox() : NqView(kVisible_Flag) { setOpaque(true); }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFF0000);
    }
};

// Tells each step of the animation A and its end.
template <class A> class Told : public A {
  public:
    using A::A;
    void apply(uint32_t elapsed) override {
        A::apply(elapsed);
        NqView* v = this->getTarget();
        if (!v) return;
        scene_note("apply %u %d %d %d %d %u", elapsed, v->getX() >> 16, v->getY() >> 16,
                   v->getWidth() >> 16, v->getHeight() >> 16,
                   v->isBuffered() ? unsigned(v->getBufferAlpha()) : 255u);
    }
    void tick() override {
        A::tick();
        if (!this->isRunning() && !fTold) {
            fTold = true;
            scene_note("done");
        }
    }

  private:
    bool fTold = false;
};

uint8_t timing_of(const char* ease) {
    if (!strcmp(ease, "in")) return NqInterpolator::kEaseIn_Flag;
    if (!strcmp(ease, "out")) return NqInterpolator::kEaseOut_Flag;
    if (!strcmp(ease, "inout")) return NqInterpolator::kEaseInOut_Flag;
    return NqInterpolator::kLinear_Flag;
}

class AnimateApp : public NqApplication {
  public:
    AnimateApp() {
        setOpaque(true);
        setSoftKeyBarVisible(false);
        fBox = new RedBox;
        fBox->setBoundsPixels(0, 0, 40, 40);
        adoptChild(fBox, -1);
    }
    ~AnimateApp() override {
        if (fAnimation) {
            fAnimation->stop();
            fAnimation->Release();
        }
    }
    void onDraw(NqCanvas* canvas) override {
        NqRect r;
        getLocalBounds(&r);
        canvas->drawRect(r, 0xFFFFFFFF);
    }
    void start() {
        const char* kind = scene_options().kind;
        uint8_t timing = timing_of(scene_options().ease);
        if (!strcmp(kind, "bounds"))
            fAnimation = new Told<NqBoundsAnimate>(fBox, NqPoint{0, 0}, 176 << 16, 208 << 16, timing);
        else if (!strcmp(kind, "fade"))
            fAnimation = new Told<NqFadeAnimate>(fBox, uint8_t(0), uint8_t(255), timing);
        else if (!strcmp(kind, "wipe"))
            fAnimation = new Told<NqWipeAnimate>(fBox, uint8_t(0));
        else
            fAnimation = new Told<NqMoveAnimate>(fBox, 136 << 16, 168 << 16, timing);
        fAnimation->setInterval(kInterval);
        fAnimation->setDuration(kDuration);
        fAnimation->start();
    }

  private:
    RedBox* fBox;
    NqAnimate* fAnimation = nullptr;
};

} // namespace

bool known_animation(const char* kind) {
    return !strcmp(kind, "move") || !strcmp(kind, "bounds") || !strcmp(kind, "fade") ||
           !strcmp(kind, "wipe");
}

bool known_ease(const char* ease) {
    return !strcmp(ease, "linear") || !strcmp(ease, "in") || !strcmp(ease, "out") ||
           !strcmp(ease, "inout");
}

NqApplication* build_animate() {
    return new AnimateApp;
}

void setup_animate(NqAppContainer* ac) {
    NqApplication::setTitleVisible(ac->getApp(), false);
    static_cast<AnimateApp*>(ac->getApp())->start();
}

} // namespace uidemo
