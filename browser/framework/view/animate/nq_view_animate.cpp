// The view animations: each keeps a key pair at times 0 and 1 that it stretches over its
// duration, and puts the values it evaluates onto its view.
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/view/NqView.h"
#include "browser/framework/view/animate/NqAnimate.h"

namespace {

// 0 -> 0, 128 -> 32897, 255 -> 0x10000.
int32_t expand_alpha(uint8_t a) {
    return int32_t(a) * 257 + (a >> 7);
}

} // namespace

NqViewAnimate::NqViewAnimate(NqView* view) {
    setTarget(view);
}

NqViewAnimate::~NqViewAnimate() {
    if (fView) fView->Release();
}

void NqViewAnimate::setTarget(NqView* view) {
    if (view) view->AddRef();
    if (fView) fView->Release();
    fView = view;
}

NqMoveAnimate::NqMoveAnimate(NqView* view, int32_t x, int32_t y, uint8_t timing)
    : NqViewAnimate(view) {
    int32_t from[2] = {view ? view->getX() : 0, view ? view->getY() : 0};
    int32_t to[2] = {x, y};
    fInterp.addKeyFrame(0, from, uint8_t(0));
    fInterp.addKeyFrame(1, to, timing);
}

void NqMoveAnimate::apply(uint32_t elapsed) {
    if (!fView) return;
    fInterp.setEndTime(fDuration ? fDuration : 1);
    int32_t v[2];
    if (fInterp.evaluate(elapsed, v) != NqInterpolator::kNone_Result) fView->setLocation(v[0], v[1]);
}

NqBoundsAnimate::NqBoundsAnimate(NqView* view, const NqPoint& point, int32_t width,
                                 int32_t height, uint8_t timing)
    : NqViewAnimate(view) {
    NqRect r = {0, 0, 0, 0};
    if (view) view->getBounds(&r);
    int32_t from[4] = {r.left, r.top, r.right, r.bottom};
    int32_t to[4] = {point.x, point.y, point.x + width, point.y + height};
    fInterp.addKeyFrame(0, from, uint8_t(0));
    fInterp.addKeyFrame(1, to, timing);
}

void NqBoundsAnimate::setDuration(int32_t ms) {
    NqViewAnimate::setDuration(ms);
    fInterp.setEndTime(fDuration ? fDuration : 1);
}

void NqBoundsAnimate::apply(uint32_t elapsed) {
    if (!fView) return;
    int32_t v[4];
    if (fInterp.evaluate(elapsed, v) != NqInterpolator::kNone_Result)
        fView->setBounds(v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

NqFadeAnimate::NqFadeAnimate(NqView* view, uint8_t from, uint8_t to, uint8_t timing)
    : NqViewAnimate(view), fAlpha(from) {
    int32_t a = expand_alpha(from), b = expand_alpha(to);
    fInterp.addKeyFrame(0, &a, uint8_t(0));
    fInterp.addKeyFrame(1, &b, timing);
}

void NqFadeAnimate::apply(uint32_t elapsed) {
    if (!fView) return;
    fInterp.setEndTime(fDuration ? fDuration : 1);
    int32_t v;
    if (fInterp.evaluate(elapsed, &v) == NqInterpolator::kNone_Result) return;
    fAlpha = v < 0 ? 0 : v > 0xFFFF ? 255 : uint8_t(v >> 8);
    fView->setBuffered(true, fAlpha);
}

NqWipeAnimate::NqWipeAnimate(NqView* view, uint8_t direction)
    : NqViewAnimate(view), fDirection(direction) {}

void NqWipeAnimate::start() {
    if (isRunning()) return;
    int32_t width = fView ? fView->getWidth() : 0;
    int32_t from = fDirection == 0 ? 0 : width, to = fDirection == 0 ? width : 0;
    fInterp.removeAll();
    fInterp.addKeyFrame(0, &from, uint8_t(0));
    fInterp.addKeyFrame(fDuration ? fDuration : 1, &to, uint8_t(0));
    fLastEdge = from;
    if (fView) {
        hsPath empty;
        fView->setClipPath(&empty);
    }
    NqViewAnimate::start();
}

void NqWipeAnimate::apply(uint32_t elapsed) {
    if (!fView) return;
    int32_t v;
    if (fInterp.evaluate(elapsed, &v) == NqInterpolator::kNone_Result) return;
    int32_t width = fView->getWidth(), height = fView->getHeight();
    hsGRect clip = fDirection == 0 ? hsGRect{0, 0, v, height} : hsGRect{v, 0, width, height};
    hsPath path;
    path.AddRect(clip);
    fView->setClipPath(&path);
    NqRect strip;
    if (fDirection == 0)
        strip.set(fLastEdge, 0, v, height);
    else
        strip.set(v, 0, fLastEdge, height);
    if (!strip.isEmpty()) fView->invalidateRect(&strip);
    fLastEdge = v;
}
