// The audio view's soft key, commands and plug-in messages.
#include "browser/framework/audio/NqAudioView.h"

#include <cstring>
#include <strings.h>

#include "browser/framework/audio/NqAudioReader.h"
#include "browser/framework/content/nq_plugin_event.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/text/nq_string.h"
#include "browser/framework/view/softkeys/NqSoftKeys.h"

namespace {
const char kPauseLabel[] = "Pause";
const char kPlayLabel[] = "Play";
} // namespace

void NqAudioView::Listener::onAudioEvent(NqAudioObject*, int32_t code) {
    if (!fView || (code != kNqAudioEnded && code != kNqAudioFailed)) return;
    NqEvent::Post(new NqCmdEvent(kRefresh_Audio, 0, fView->getSinkID()));
}

NqAudioView* NqAudioView::Create(NqAudioObject* audio, bool flag, uint32_t info) {
    NqAudioView* view = new NqAudioView(flag ? 3 : 1);
    if (audio) {
        audio->AddRef();
        view->fAudio = audio;
        audio->setListener(view->fListener);
        view->fInfo = info;
        view->refreshSoftKeys();
    }
    return view;
}

bool NqAudioView::SetLoop(NqAudioObject* audio, int32_t count) {
    if (!audio) return false;
    NqAudioLoopListener* loop = new NqAudioLoopListener(count);
    audio->setListener(loop);
    loop->Release();
    return true;
}

int32_t NqAudioView::VolumeOf(const char* text) {
    if (!text) return kMiddleVolume;
    if (strcmp(text, "0") == 0) return kMuted;
    if (strcasecmp(text, "LOW") == 0) return kLowVolume;
    if (strcasecmp(text, "HIGH") == 0) return kHighVolume;
    return kMiddleVolume;
}

NqAudioView::NqAudioView(uint32_t flags) : NqImageView(flags), fListener(new Listener(this)) {
    setSizePixels(20, 20);
    refreshSoftKeys();
}

NqAudioView::~NqAudioView() {
    fListener->fView = nullptr;
    if (fAudio) {
        if (fAudio->getListener() == fListener) fAudio->setListener(nullptr);
        fAudio->Release();
    }
    fListener->Release();
}

void NqAudioView::refreshSoftKeys() {
    if (!fAudio) return;
    bool playing = fAudio->isPlaying();
    NqSoftKeys* keys = new NqSoftKeys();
    keys->addCommand(playing ? kPause_Audio : kPlay_Audio, 0, getSinkID(),
                     playing ? kPauseLabel : kPlayLabel, nullptr, 0);
    setSoftKeys(keys, false);
    keys->Release();
}

void NqAudioView::play() {
    if (!NQ_CHECK_MSG(fAudio, "fAudio")) return;
    if (!fAudio->isPlaying()) fAudio->play(0, 0);
}

void NqAudioView::pause() {
    if (!NQ_CHECK_MSG(fAudio, "fAudio")) return;
    fAudio->stop(0, 0);
}

void NqAudioView::focusChanged(bool gained, NqView* other, int32_t reason) {
    if (gained) refreshSoftKeys();
    NqImageView::focusChanged(gained, other, reason);
}

bool NqAudioView::HandleEvent(NqEvent* e) {
    if (!fAudio) return NqImageView::HandleEvent(e);
    if (e->getType() == kCmd_NqEvent) {
        uint32_t cmd = NqCmdEvent::GetCommand(e);
        if (cmd == kPlay_Audio)
            play();
        else if (cmd == kPause_Audio)
            pause();
        else if (cmd != kRefresh_Audio)
            NqAssertFailed("cmd == kPlay_Audio || cmd == kPause_Audio || cmd == kRefresh_Audio",
                           __FILE__, __LINE__);
        refreshSoftKeys();
        return true;
    }
    NqPluginEvent* pe = e->getType() == kPlugin_NqEvent ? NqPluginEvent::FromEvent(e) : nullptr;
    if (pe && pe->getMessage() == NqPluginEvent::kParams_Message) {
        NqMetaData* md = nullptr;
        pe->getParams(&md);
        switch (pe->getValue()) {
        case 0:
            if (NQ_CHECK_MSG(md, "md")) {
                const char* autoPlay = md->findString("klvn-auto-play", nullptr);
                if (autoPlay && strcmp(autoPlay, "true") == 0) play();
            }
            break;
        case 1: {
            int32_t loop = 1;
            const char* count = md ? md->findString("loop", nullptr) : nullptr;
            if (count) NqStringParseInt(count, &loop);
            const char* volume = md ? md->findString("volume", nullptr) : nullptr;
            fAudio->setVolume(VolumeOf(volume), 0);
            if (loop > 1) SetLoop(fAudio, loop - 1);
            play();
            break;
        }
        case 2: fAudio->stop(0, 0); break;
        case 3: fAudio->rewind(0, 0); break;
        default: break;
        }
        refreshSoftKeys();
        return true;
    }
    return NqImageView::HandleEvent(e);
}
