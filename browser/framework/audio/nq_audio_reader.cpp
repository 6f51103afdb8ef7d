// The decoder table, the audio sink, the loop listener and the audio content.
#include "browser/framework/audio/NqAudioReader.h"

#include "browser/framework/apps/NqService.h"
#include "browser/framework/audio/NqAudioView.h"
#include "browser/framework/common/nq_dict.h"
#include "browser/framework/core/nq_assert.h"
#include "browser/framework/core/nq_thread.h"
#include "browser/framework/transfer/nq_content_source.h"

namespace {
NqCriticalSection gLock;
NqMDict* gDecoders;

// Under the lock.
NqMDict* table() {
    if (!gDecoders) gDecoders = new NqMDict(int32_t(sizeof(NqAudioDecoderFactory)));
    return gDecoders;
}
} // namespace

bool NqAudioReader::RegisterDecoder(const char* mimeType, NqAudioDecoderFactory factory,
                                    bool registerService) {
    if (!NQ_CHECK(mimeType != nullptr && factory != nullptr)) return false;
    gLock.enter();
    bool ok = table()->Set(mimeType, &factory, nullptr);
    gLock.leave();
    if (ok && registerService)
        ok = NqService::RegisterContentHandler(mimeType, false, 0x1008, NqAudioServiceHandler);
    return ok;
}

bool NqAudioReader::UnregisterDecoder(const char* mimeType) {
    if (!mimeType) return false;
    gLock.enter();
    NqAudioDecoderFactory old = nullptr;
    bool found = gDecoders && gDecoders->Remove(mimeType, &old);
    gLock.leave();
    return found;
}

NqAudioDecoderFactory NqAudioReader::FindDecoder(const char* mimeType) {
    NqAudioDecoderFactory factory = nullptr;
    if (!mimeType) return nullptr;
    gLock.enter();
    if (gDecoders && !gDecoders->Get(mimeType, &factory)) factory = nullptr;
    gLock.leave();
    return factory;
}

void NqAudioReader::ClearDecoders() {
    gLock.enter();
    delete gDecoders;
    gDecoders = nullptr;
    gLock.leave();
}

NqAudioReader::NqAudioReader(NqAudioProxy* audio) : fAudio(audio) {}

NqAudioReader::~NqAudioReader() {
    finish(0, 0);
}

bool NqAudioReader::startType(const char* mimeType) {
    if (!NQ_CHECK_MSG(mimeType != nullptr, "mime_type != nil")) return false;
    if (!NQ_CHECK_MSG(fAudio != nullptr, "fAudio != nil")) return false;
    if (!NQ_CHECK_MSG(fDecoder == nullptr, "fDecoder == nil")) return false;
    NqAudioDecoderFactory factory = FindDecoder(mimeType);
    if (!factory) return false;
    fDecoder = factory(mimeType);
    if (!fDecoder) return false;
    fFailed = 0;
    fAudio->setOutput(fDecoder->output());
    return fDecoder->start();
}

bool NqAudioReader::write(const void* bytes, int32_t length, int32_t* written) {
    if (written) *written = 0;
    if (!NQ_CHECK_MSG(fDecoder, "fDecoder")) return false;
    if (fFailed) return false;
    if (written) *written = length;
    if (fDecoder->write(bytes, length)) return true;
    // A decoder that gives up mid-stream: the sound stops and the listener hears of it once.
    fFailed = 1;
    if (written) *written = 0;
    if (fAudio) {
        fAudio->AddRef();
        fAudio->stop(0, 0);
        fAudio->notify(kNqAudioFailed);
        fAudio->Release();
    }
    return false;
}

void NqAudioReader::finish(int32_t a, int32_t b) {
    if (!fDecoder) return;
    NqAudioDecoder* decoder = fDecoder;
    fDecoder = nullptr;
    decoder->end(a, b);
    delete decoder;
}

void NqAudioReader::end() {
    finish(0, 0);
}

void NqAudioReader::error(int32_t code) {
    finish(code, 0);
}

void NqAudioLoopListener::onAudioEvent(NqAudioObject* audio, int32_t code) {
    if (code != kNqAudioEnded || !audio) return;
    if (fCount >= 1) {
        fCount--;
        audio->rewind(0, 0);
        audio->play(0, 0);
    } else if (fCount == -1) {
        audio->rewind(0, 0);
        audio->play(0, 0);
    } else if (fCount == 0) {
        audio->setListener(nullptr);
    }
}

NqAudioContent::NqAudioContent(NqContent* inner) : NqContentWrapper(inner) {}

uint32_t NqAudioContent::getCapabilities() {
    return NqContentWrapper::getCapabilities() | kCanView | kCanAudio;
}

NqAudioProxy* NqAudioContent::createAudio(int32_t, int32_t) {
    NqContentSource* source = getSource(1);
    if (!source) return nullptr;
    NqAudioProxy* audio = NqAudioProxy::Create(source);
    source->Release();
    return audio;
}

NqRefCnt* NqAudioContent::createView(int32_t a, int32_t b) {
    NqAudioProxy* audio = createAudio(a, b);
    uint32_t info = 0;
    getInfo(&info);
    NqAudioView* view = NqAudioView::Create(audio, true, info);
    if (audio) audio->Release();
    return view;
}

NqContent* NqAudioServiceHandler(uint16_t, NqContent* content, NqEvent*) {
    if (!content) return nullptr;
    return new NqAudioContent(content);
}
