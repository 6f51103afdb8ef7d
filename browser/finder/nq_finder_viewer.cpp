// The viewer base (the host's life-cycle messages, the back request) and the image viewer: the
// fit, the zoom commands with their animation, the pan keys and the soft keys.
#include "browser/finder/NqFinderViewer.h"

#include "browser/framework/graphics/NqCanvas.h"

#include "browser/apps/common/NqCommonDialog.h"
#include "browser/finder/nq_finder_strings.h"
#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/image/NqImage.h"
#include "browser/framework/image/NqImageView.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/view/NqApplication.h"
#include "browser/framework/view/NqViewLayer.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"
#include "ruda/klvn/devlayer/devlayer.h"

const int32_t kNqZoomLevels[kNqZoomLevelCount] = {
    0x80000, 0x70000, 0x60000, 0x50000, 0x40000, 0x30000, 0x20000,
    0x10000, 0xAAAA,  0x8000,  0x5555,  0x4000,  0x2AAA,  0x2000,
};

int32_t NqZoomLevelIndex(int32_t scale) {
    if (scale > 0x7FFFF) return 0;
    for (int32_t i = 0; i < kNqZoomLevelCount; i++)
        if (kNqZoomLevels[i] <= scale) return i;
    return kNqZoomLevelCount - 1;
}

namespace {
constexpr const char kPostBack[] = "kNqFinderPlugin_PostBack";

int32_t fixed_mul(int32_t a, int32_t b) {
    return int32_t((int64_t(a) * b) >> 16);
}
int32_t fixed_div(int32_t a, int32_t b) {
    return b ? int32_t((int64_t(a) << 16) / b) : 0;
}
int32_t min32(int32_t a, int32_t b) {
    return a < b ? a : b;
}
} // namespace

// --- the base --------------------------------------------------------------------------------

NqFinderViewerBase::NqFinderViewerBase(NqContent* content) : NqPluginView(3) {
    if (content && (fURL = content->getURL())) NqMidRef(fURL);
}

NqFinderViewerBase::~NqFinderViewerBase() {
    if (fURL) NqMidUnref(fURL);
}

void NqFinderViewerBase::onDraw(NqCanvas* canvas) {
    canvas->drawColor(0xFFFFFFFF);
}

const char* NqFinderViewerBase::getURL() const {
    return fURL ? static_cast<const char*>(NqMidGetPtr(fURL)) : nullptr;
}

void NqFinderViewerBase::activate(NqMetaData*) {}
void NqFinderViewerBase::refresh() {}
void NqFinderViewerBase::appSuspended() {}
void NqFinderViewerBase::appResumed() {}
void NqFinderViewerBase::appQuitting() {}
void NqFinderViewerBase::updateSoftKeys() {}

void NqFinderViewerBase::showSoftKeys(NqSoftKeys* keys) {
    if (NqViewLayer* layer = getLayer()) layer->setSoftKeys(keys);
}

bool NqFinderViewerBase::HandleEvent(NqEvent* event) {
    if (NqPluginEvent* pe = NqPluginEvent::FromEvent(event)) {
        if (pe->getMessage() == NqPluginEvent::kParams_Message) {
            switch (pe->getValue()) {
            case 4:
                appSuspended();
                break;
            case 5:
                appResumed();
                break;
            case 6:
                appQuitting();
                break;
            default:
                break;
            }
        } else if (pe->getMessage() == NqPluginEvent::kMode_Message) {
            NqPluginView::HandleEvent(event);
            updateSoftKeys();
            return true;
        }
        return NqPluginView::HandleEvent(event);
    }
    if (event->getType() == kCustom_NqEvent && event->hasBool(kPostBack, true)) {
        sendBack();
        return true;
    }
    return NqPluginView::HandleEvent(event);
}

// --- the zoom animation ------------------------------------------------------------------------

NqFinderViewer::ZoomAnimation::ZoomAnimation(NqFinderViewer* viewer)
    : NqViewAnimate(nullptr), fViewer(viewer) {}

void NqFinderViewer::ZoomAnimation::start() {
    if (NqImageView* v = fViewer->getImageView()) v->setPreview(1);
    NqViewAnimate::start();
}

void NqFinderViewer::ZoomAnimation::stop() {
    NqViewAnimate::stop();
    if (NqImageView* v = fViewer->getImageView()) v->setPreview(0);
}

void NqFinderViewer::ZoomAnimation::fit(int32_t centreX, int32_t centreY, int32_t width,
                                        int32_t height, int32_t scale) {
    fCentreX = centreX;
    fCentreY = centreY;
    fWidth = width;
    fHeight = height;
    setKeys(scale, scale);
}

void NqFinderViewer::ZoomAnimation::setKeys(int32_t from, int32_t to) {
    fInterp.removeAll();
    fInterp.addKeyFrame(0, &from, NqInterpolator::kLinear_Flag);
    fInterp.addKeyFrame(1, &to, NqInterpolator::kEaseOut_Flag);
}

void NqFinderViewer::ZoomAnimation::apply(uint32_t elapsed) {
    if (!fView) return;
    fInterp.setEndTime(fDuration > 0 ? fDuration : 1);
    int32_t s = fScale;
    if (fInterp.evaluate(fDuration > 0 ? elapsed : 1, &s) == NqInterpolator::kNone_Result) return;
    fScale = s;
    int32_t w = fixed_mul(fWidth, s), h = fixed_mul(fHeight, s);
    int32_t curW = fView->getWidth(), curH = fView->getHeight();
    NqRect frame;
    fView->getBounds(&frame);
    int32_t W = fViewer->getWidth(), H = fViewer->getHeight();
    int32_t x, y;
    // A picture wider than the viewer keeps the point under the viewer's centre in place;
    // a narrower one is centred.
    if (W < w && curW > 0)
        x = W / 2 - fixed_mul(W / 2 - frame.left, fixed_div(w, curW));
    else
        x = fCentreX - w / 2;
    if (H < h && curH > 0)
        y = H / 2 - fixed_mul(H / 2 - frame.top, fixed_div(h, curH));
    else
        y = fCentreY - h / 2;
    fView->setSize(w, h);
    fView->setLocation(x, y);
    if (fViewer->fObserver) fViewer->fObserver(fViewer, elapsed >= fDuration);
}

// --- the image viewer ------------------------------------------------------------------------

// The viewer's image view: fitted when its picture's size becomes known after it was set.
class NqFinderViewer::ImageView : public NqImageView {
  public:
    explicit ImageView(NqFinderViewer* viewer) : NqImageView(kVisible_Flag), fViewer(viewer) {}
    void sizeChanged() override {
        NqImageView::sizeChanged();
        if (fViewer && !fViewer->fLaidOut && getWidth() > 0 && getHeight() > 0)
            fViewer->layoutChild(this);
    }
    NqFinderViewer* fViewer;
};

NqFinderViewer::NqFinderViewer(NqContent* content) : NqFinderViewerBase(content) {
    fZoomAnimation = new ZoomAnimation(this);
    fpImageView = new ImageView(this);
    fpImage = content ? content->getImage() : nullptr;
    if (fpImage) {
        showImage();
    } else {
        // Nothing to show: the host is asked to close the viewer.
        NqEvent* back = new NqEvent(kCustom_NqEvent, getSinkID());
        back->addBool(kPostBack, true);
        NqEvent::Post(back);
    }
    addChild(fpImageView);
    fZoomAnimation->setTarget(fpImageView);
}

NqFinderViewer::~NqFinderViewer() {
    static_cast<ImageView*>(fpImageView)->fViewer = nullptr;
    if (fZoomAnimation) {
        fZoomAnimation->stop();
        fZoomAnimation->setTarget(nullptr);
        fZoomAnimation->Release();
    }
    if (fpImage) fpImage->Release();
    if (fpImageView) fpImageView->Release();
}

bool NqFinderViewer::imageSize(int32_t* width, int32_t* height) const {
    NqImageSize size{0, 0};
    if (!fpImage || !fpImage->getSize(&size) || size.isEmpty()) return false;
    if (width) *width = size.width; // 16.16 already
    if (height) *height = size.height;
    return true;
}

bool NqFinderViewer::isAnimated() const {
    uint32_t duration = 0;
    return fpImage && fpImage->getDuration(&duration) && duration > 0;
}

void NqFinderViewer::showImage() {
    fLaidOut = 0;
    int32_t w, h;
    // A picture still loading takes its size when it is known (the view's auto-size).
    fpImageView->setImage(fpImage, true);
    if (imageSize(&w, &h)) fpImageView->setSize(w, h);
}

bool NqFinderViewer::isZooming() const {
    return fZoomAnimation && fZoomAnimation->isRunning();
}

int32_t NqFinderViewer::getShownScale() const {
    return fZoomAnimation ? fZoomAnimation->getScale() : 0x10000;
}

void NqFinderViewer::sizeChanged() {
    NqFinderViewerBase::sizeChanged();
    if (fpImageView) layoutChild(fpImageView);
}

void NqFinderViewer::layoutChild(NqView* child) {
    if (fLaidOut) return;
    if (!NQ_CHECK_MSG(child, "pChild")) return;
    int32_t W = getWidth(), H = getHeight(), cw = child->getWidth(), ch = child->getHeight();
    if (W <= 0 || H <= 0 || cw <= 0 || ch <= 0) return;
    int32_t scale = 0x10000;
    if (!(W > cw && H > ch)) {
        int32_t sx = fixed_div(W - 0x100000, cw), sy = fixed_div(H - 0x100000, ch);
        scale = sx < sy ? sx : sy;
    }
    fFitIndex = fZoomIndex = NqZoomLevelIndex(scale);
    // Fitted from here on: the sizes the fit itself sets are no new picture.
    fLaidOut = 1;
    fZoomAnimation->setTarget(child);
    fZoomAnimation->fit(W / 2, H / 2, cw, ch, kNqZoomLevels[fZoomIndex]);
    fZoomAnimation->setDuration(0);
    fZoomAnimation->start();
    child->setVisible(true);
    fpImageView->setLoop(true);
    if (isAnimated()) fpImageView->play();
}

bool NqFinderViewer::zoom(uint32_t command) {
    int32_t from = kNqZoomLevels[fZoomIndex];
    if (!isZooming()) fZoomAnimation->setKeys(from, from);
    switch (command) {
    case kNqViewerZoomIn_Cmd:
        if (fZoomIndex <= 0) return false;
        fZoomIndex--;
        break;
    case kNqViewerZoomOut_Cmd:
        if (fZoomIndex >= fFitIndex) return false;
        fZoomIndex++;
        break;
    case kNqViewerFit_Cmd:
        if (fZoomIndex >= fFitIndex) return false;
        fZoomIndex = fFitIndex;
        break;
    default:
        return false;
    }
    // A zoom during a zoom goes on from the scale shown at this moment.
    if (isZooming()) {
        fZoomAnimation->stop();
        from = fZoomAnimation->getScale();
    }
    fZoomAnimation->setKeys(from, kNqZoomLevels[fZoomIndex]);
    fZoomAnimation->setDuration(kZoomDuration);
    fZoomAnimation->start();
    return true;
}

bool NqFinderViewer::pan(uint16_t key) {
    NqRect f;
    fpImageView->getBounds(&f);
    int32_t W = getWidth(), H = getHeight();
    int32_t dx = 0, dy = 0;
    bool taller = f.bottom - f.top > H, wider = f.right - f.left > W;
    switch (key) {
    case 210:
        if (taller && f.top < H / 2) dy = min32(H / 2 - f.top, kPanStep);
        break;
    case 211:
        if (taller && f.bottom > H - H / 2) dy = -min32(f.bottom - (H - H / 2), kPanStep);
        break;
    case 232:
        if (wider && f.left < W / 2) dx = min32(W / 2 - f.left, kPanStep);
        break;
    case 233:
        if (wider && f.right > W - W / 2) dx = -min32(f.right - (W - W / 2), kPanStep);
        break;
    default:
        return false;
    }
    if (!dx && !dy) return false;
    fpImageView->offsetBy(dx, dy);
    return true;
}

void NqFinderViewer::activate(NqMetaData*) {
    sendTitle(NqFinderText(kNqStrImageViewer));
    updateSoftKeys();
}

void NqFinderViewer::updateSoftKeys() {
    if (!fpImage) {
        showSoftKeys(nullptr);
        return;
    }
    uint32_t me = getSinkID();
    bool known = imageSize(nullptr, nullptr);
    bool playing = fpImageView->getHandler().isPlaying();
    NqSoftKeys* keys = new NqSoftKeys();
    keys->addCommand(kNqViewerBack_Cmd, 0, me, NqFinderText(kNqStrBack), nullptr, 0);
    keys->addCommand(kNqViewerZoomIn_Cmd, 0, me, NqFinderText(kNqStrZoomIn), nullptr, 0);
    if (isZoomed()) {
        keys->addCommand(kNqViewerZoomOut_Cmd, 0, me, NqFinderText(kNqStrZoomOut), nullptr, 0);
        keys->setCommandEnabled(kNqViewerZoomOut_Cmd, 0, me, known && fZoomIndex < fFitIndex);
    } else {
        keys->addCommand(kNqViewerPause_Cmd, 0, me, NqFinderText(kNqStrPause), nullptr, 0);
        keys->addCommand(kNqViewerPlay_Cmd, 0, me, NqFinderText(kNqStrPlay), nullptr, 0);
        keys->setCommandEnabled(kNqViewerPause_Cmd, 0, me, isAnimated() && playing);
        keys->setCommandEnabled(kNqViewerPlay_Cmd, 0, me, isAnimated() && !playing);
    }
    keys->setCommandEnabled(kNqViewerZoomIn_Cmd, 0, me, known && fZoomIndex > 0);
    showSoftKeys(keys);
    keys->Release();
}

bool NqFinderViewer::HandleEvent(NqEvent* event) {
    if (event->getType() == kCmd_NqEvent) {
        uint32_t cmd = NqCmdEvent::GetCommand(event);
        switch (cmd) {
        case kNqViewerBack_Cmd:
            fpImageView->pause();
            sendBack();
            return true;
        case kNqViewerPause_Cmd:
            fpImageView->pause();
            break;
        case kNqViewerPlay_Cmd:
            fpImageView->play();
            break;
        case kNqViewerZoomIn_Cmd:
        case kNqViewerZoomOut_Cmd:
        case kNqViewerFit_Cmd:
            if (!zoom(cmd)) return false;
            break;
        default:
            return NqFinderViewerBase::HandleEvent(event);
        }
        updateSoftKeys();
        return true;
    }
    if (event->getType() == kKey_NqEvent) {
        uint16_t key = NqBaseKeyEvent::GetKey(event);
        if (key == 224) {
            fpImageView->pause();
            sendBack();
            return true;
        }
        // The star and hash keys are the zoom commands' shortcuts.
        if (key == '*' || key == '#') {
            if (zoom(key == '*' ? kNqViewerZoomIn_Cmd : kNqViewerZoomOut_Cmd)) updateSoftKeys();
            return true;
        }
        if (key == 210 || key == 211 || key == 232 || key == 233) {
            bool moved = pan(key);
            if (isZoomed()) {
                if (!moved) DevUnhandledKey(key, getApplication());
                return true;
            }
        }
    }
    return NqFinderViewerBase::HandleEvent(event);
}

// --- the sound viewer ------------------------------------------------------------------------

namespace {
// Tells the viewer, once, that playback ended (result 0) or failed (result 1 with the text).
class Completion : public NqAudioListener {
  public:
    explicit Completion(NqEvent* event) : fEvent(event) {}
    ~Completion() override { delete fEvent; }
    void onAudioEvent(NqAudioObject*, int32_t code) override {
        if (code == kNqAudioEnded)
            done();
        else if (code == kNqAudioFailed)
            failed(fMessage.isEmpty() ? nullptr : fMessage.text());
    }
    void onAudioMessage(NqAudioObject*, const char* text) override {
        fMessage.set(text ? text : "");
    }
    void done() {
        if (!fEvent) return;
        fEvent->addInt("result", 0);
        post();
    }
    void failed(const char* text) {
        if (!fEvent) return;
        fEvent->addInt("result", 1);
        if (text) fEvent->addString("message", text);
        post();
    }

  private:
    void post() {
        NqEvent* e = fEvent;
        fEvent = nullptr;
        NqEvent::Post(e);
    }
    NqEvent* fEvent;
    NqString fMessage;
};
} // namespace

NqFinderAudioViewer::NqFinderAudioViewer(NqContent* content) : NqFinderViewerBase(content) {
    fSound = content ? content->createAudio(0, 0) : nullptr;
    if (!fSound) {
        NqEvent* back = new NqEvent(kCustom_NqEvent, getSinkID());
        back->addBool(kPostBack, true);
        NqEvent::Post(back);
        return;
    }
    uint32_t me = getSinkID();
    fpSKIdle = new NqSoftKeys();
    fpSKIdle->addCommand(kNqViewerPlay_Cmd, 0, me, NqFinderText(kNqStrPlay), nullptr, 0);
    fpSKPlaying = new NqSoftKeys();
    fpSKPlaying->addCommand(kNqViewerPause_Cmd, 0, me, NqFinderText(kNqStrPause), nullptr, 0);
    fpSKCurrent = fpSKIdle;
}

NqFinderAudioViewer::~NqFinderAudioViewer() {
    if (fSound) {
        fSound->setListener(nullptr);
        fSound->Release();
    }
    if (fpSKIdle) fpSKIdle->Release();
    if (fpSKPlaying) fpSKPlaying->Release();
}

void NqFinderAudioViewer::stop() {
    if (fSound && fSound->isPlaying()) fSound->stop();
    fpSKCurrent = fpSKIdle;
    updateSoftKeys();
}

void NqFinderAudioViewer::activate(NqMetaData*) {
    sendTitle(NqFinderText(kNqStrAudio));
    updateSoftKeys();
}

void NqFinderAudioViewer::refresh() {
    updateSoftKeys();
}

void NqFinderAudioViewer::appSuspended() {
    stop();
}

void NqFinderAudioViewer::appQuitting() {
    if (fSound && fSound->isPlaying()) fSound->stop();
}

void NqFinderAudioViewer::updateSoftKeys() {
    if (fpSKCurrent) fpSKCurrent->setCommandEnabled(kNqViewerPlay_Cmd, 0, getSinkID(), true);
    showSoftKeys(fpSKCurrent);
}

bool NqFinderAudioViewer::HandleEvent(NqEvent* event) {
    if (event->getType() == kKey_NqEvent) {
        uint16_t key = NqBaseKeyEvent::GetKey(event);
        if (key == 224 || key == 232) {
            stop();
            sendBack();
            return true;
        }
    }
    if (event->getType() == kCmd_NqEvent && fSound) {
        switch (NqCmdEvent::GetCommand(event)) {
        case kNqViewerBack_Cmd:
            stop();
            sendBack();
            return true;
        case kNqViewerPause_Cmd:
            stop();
            return true;
        case kNqViewerPlay_Cmd: {
            if (fSound->isPlaying()) return true;
            Completion* done = new Completion(new NqCmdEvent(0, 0, getSinkID()));
            fSound->setListener(done);
            done->Release();
            fSound->play();
            fpSKCurrent = fpSKPlaying;
            updateSoftKeys();
            return true;
        }
        case 0: {
            fpSKCurrent = fpSKIdle;
            int32_t result = -1;
            if (!event->findInt("result", &result)) {
                NqAssertFailed("false", __FILE__, __LINE__);
                result = 1;
            }
            if (result == 1) {
                const char* message = event->findString("message");
                NqCommonDialog::ShowNotice(message ? message : "", 0, nullptr, 0);
            } else if (result != 0) {
                NqAssertFailed("false", __FILE__, __LINE__);
            }
            refresh();
            return true;
        }
        default:
            break;
        }
    }
    return NqFinderViewerBase::HandleEvent(event);
}

NqView* NqFinderViewerFactory(NqContent* content) {
    if (!content) return nullptr;
    uint32_t caps = content->getCapabilities();
    if (caps & NqContent::kCanImage) return new NqFinderViewer(content);
    if (caps & NqContent::kCanAudio) return new NqFinderAudioViewer(content);
    return nullptr;
}
