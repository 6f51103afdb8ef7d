// The audio object base and the audio proxy over a content's push source.
#include "browser/framework/audio/NqAudioProxy.h"

#include "browser/framework/audio/NqAudioReader.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {
// The listener the proxy installs on its output: passes the output's notifications on as the
// proxy's own. It holds no reference on the proxy (the proxy holds the output).
class OutputAdaptor : public NqAudioListener {
  public:
    explicit OutputAdaptor(NqAudioProxy* proxy) : fProxy(proxy) { NQ_CHECK_MSG(fProxy, "fProxy"); }
    void onAudioEvent(NqAudioObject*, int32_t code) override {
        if (fProxy) fProxy->notify(code);
    }
    void onAudioMessage(NqAudioObject*, const char* text) override {
        if (fProxy) fProxy->notifyMessage(text);
    }

  private:
    NqAudioProxy* fProxy;
};
} // namespace

NqAudioObject::~NqAudioObject() {
    if (fListener) fListener->Release();
}

void NqAudioObject::setListener(NqAudioListener* listener) {
    if (listener == fListener) return;
    if (listener) listener->AddRef();
    NqAudioListener* old = fListener;
    fListener = listener;
    if (old) old->Release();
}

void NqAudioObject::notify(int32_t code) {
    if (!fListener) return;
    // The listener may replace itself while it runs.
    NqAudioListener* l = fListener;
    l->AddRef();
    l->onAudioEvent(this, code);
    l->Release();
}

void NqAudioObject::notifyMessage(const char* text) {
    if (!fListener) return;
    NqAudioListener* l = fListener;
    l->AddRef();
    l->onAudioMessage(this, text);
    l->Release();
}

NqAudioProxy* NqAudioProxy::Create(NqContentSource* source) {
    if (!source) return nullptr;
    return new NqAudioProxy(source);
}

NqAudioProxy::NqAudioProxy(NqContentSource* source) : fSource(source) {
    NQ_CHECK_MSG(fSource, "fSource");
    fReader = new NqAudioReader(this);
    fSource->AddRef();
    // What the start answers is not the proxy's concern: a refused sound just never plays.
    fSource->start(fReader);
}

NqAudioProxy::~NqAudioProxy() {
    if (fOutput) {
        fOutput->setListener(nullptr);
        fOutput->Release();
    }
    if (fSource) {
        fSource->cancel();
        fSource->Release();
    }
    if (fReader) {
        fReader->detach();
        fReader->Release();
    }
}

void NqAudioProxy::setOutput(NqAudioObject* player) {
    if (player == fOutput) return;
    if (player) player->AddRef();
    NqAudioObject* old = fOutput;
    fOutput = player;
    if (old) {
        old->setListener(nullptr);
        old->Release();
    }
    if (!fOutput) return;
    OutputAdaptor* adaptor = new OutputAdaptor(this);
    fOutput->setListener(adaptor);
    adaptor->Release();
    if (fPendingPlay) {
        fPendingPlay = 0;
        fOutput->play(0, 0);
    }
}

void NqAudioProxy::play(int32_t a, int32_t b) {
    if (fOutput) {
        fPendingPlay = 0;
        fOutput->play(a, b);
    } else {
        fPendingPlay = 1;
    }
}

void NqAudioProxy::stop(int32_t a, int32_t b) {
    fPendingPlay = 0;
    if (fOutput) fOutput->stop(a, b);
}

void NqAudioProxy::rewind(int32_t a, int32_t b) {
    fPendingPlay = 0;
    if (fOutput) fOutput->rewind(a, b);
}

int32_t NqAudioProxy::query6(int32_t a, int32_t b) {
    return fOutput ? fOutput->query6(a, b) : 0;
}

int32_t NqAudioProxy::query7(int32_t a, int32_t b) {
    return fOutput ? fOutput->query7(a, b) : 0;
}

bool NqAudioProxy::isPlaying(int32_t a, int32_t b) {
    return fOutput ? fOutput->isPlaying(a, b) : false;
}

void NqAudioProxy::setVolume(int32_t volume, int32_t b) {
    if (fOutput) fOutput->setVolume(volume, b);
}
