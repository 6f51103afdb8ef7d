// The audio reader: the table from audio MIME type to decoder factory, the content sink that
// feeds incoming audio to the decoder of its type and plays it through an audio proxy, the loop
// listener, and the audio content wrapper that the audio service answers with.
#pragma once

#include <cstdint>

#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/content/nq_content.h"
#include "browser/framework/transfer/nq_content_sink.h"

// Made by a factory for one sound, deleted by the reader that made it.
class NqAudioDecoder {
  public:
    virtual ~NqAudioDecoder() = default;
    // The player to attach to the audio proxy (no reference for the caller).
    virtual NqAudioObject* output() = 0;
    virtual bool start() = 0;
    // False: the data cannot be decoded (the sound stops).
    virtual bool write(const void* data, int32_t length) = 0;
    virtual void end(int32_t a, int32_t b) = 0;
};
using NqAudioDecoderFactory = NqAudioDecoder* (*)(const char* mimeType);

class NqAudioReader : public NqContentSink {
  public:
    explicit NqAudioReader(NqAudioProxy* audio);
    ~NqAudioReader() override;

    // The decoder of the type; false (and no decoder) without a type, an audio object or a
    // factory, and for a second open.
    bool startType(const char* mimeType) override;
    bool write(const void* bytes, int32_t length, int32_t* written) override;
    void end() override;
    void error(int32_t code) override;
    bool hasDecoder() const { return fDecoder != nullptr; }
    // The proxy goes away: the reader no longer reaches it.
    void detach() { fAudio = nullptr; }

    // Stores the factory under the type (replacing an older one); with registerService the
    // type's content goes to the audio service.
    static bool RegisterDecoder(const char* mimeType, NqAudioDecoderFactory factory,
                                bool registerService);
    static bool UnregisterDecoder(const char* mimeType);
    static NqAudioDecoderFactory FindDecoder(const char* mimeType);
    // Empties the table (the content module's shut-down).
    static void ClearDecoders();

  private:
    void finish(int32_t a, int32_t b);

    NqAudioProxy* fAudio;
    NqAudioDecoder* fDecoder = nullptr;
    uint8_t fFailed = 0;
};

// Restarts its audio object when playback ends: count ≥ 1 restarts and counts down, -1 restarts
// for ever, 0 removes the listener, other negative counts do nothing.
class NqAudioLoopListener : public NqAudioListener {
  public:
    explicit NqAudioLoopListener(int32_t count) : fCount(count) {}
    void onAudioEvent(NqAudioObject* audio, int32_t code) override;
    int32_t getCount() const { return fCount; }

  private:
    int32_t fCount;
};

// Audio content: a wrapper that adds view and audio to the wrapped content's capabilities.
class NqAudioContent : public NqContentWrapper {
  public:
    explicit NqAudioContent(NqContent* inner);
    uint32_t getCapabilities() override;
    // The wrapped content's push source made into an audio proxy.
    NqAudioProxy* createAudio(int32_t a, int32_t b) override;
    // An audio view playing a new audio proxy (one reference), or nil.
    NqRefCnt* createView(int32_t a, int32_t b) override;
};

// The audio service's content handler: a new audio content around the content.
NqContent* NqAudioServiceHandler(uint16_t message, NqContent* content, NqEvent* request);
