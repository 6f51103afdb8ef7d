// Audio objects: something that plays, stops and rewinds sound and tells one listener what
// happens. NqAudioProxy is the one the suite holds for a piece of audio content: it starts the
// content's push source into an audio reader at once, which picks a decoder by MIME type and
// hands the decoder's player back as the proxy's output. A play that comes before the output is
// remembered and carried out when the output arrives; the output's notifications reach the
// proxy's listener as if they came from the proxy.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqAudioObject;
class NqAudioReader;
class NqContentSource;

// Notification codes.
enum : int32_t {
    kNqAudioEnded = 1,  // playback reached the end
    kNqAudioFailed = 2, // the sound could not go on (a decoder failure)
};

class NqAudioListener : public NqRefCnt {
  public:
    virtual void onAudioEvent(NqAudioObject* audio, int32_t code) = 0;
    // The text that goes with a failure (nil without one).
    virtual void onAudioMessage(NqAudioObject*, const char*) {}
};

class NqAudioObject : public NqRefCnt {
  public:
    ~NqAudioObject() override;
    virtual void play(int32_t a, int32_t b) = 0;
    virtual void stop(int32_t a, int32_t b) = 0;
    virtual void rewind(int32_t a, int32_t b) = 0;
    virtual int32_t query6(int32_t, int32_t) { return 0; }
    virtual int32_t query7(int32_t, int32_t) { return 0; }
    virtual bool isPlaying(int32_t a = 0, int32_t b = 0) = 0;
    virtual void setVolume(int32_t volume, int32_t b = 0) = 0;
    // The listener gets a reference; the same one again changes nothing; nil removes it.
    virtual void setListener(NqAudioListener* listener);
    NqAudioListener* getListener() const { return fListener; }
    // The listener's onAudioEvent(this, code) when one is set.
    void notify(int32_t code);
    void notifyMessage(const char* text);

  protected:
    NqAudioListener* fListener = nullptr;
};

class NqAudioProxy : public NqAudioObject {
  public:
    // A proxy over the source with one reference, nil for a nil source. The source is started
    // into the proxy's reader at once.
    static NqAudioProxy* Create(NqContentSource* source);
    ~NqAudioProxy() override;

    // The decoder's player (a reference is taken), or nil; a pending play starts it.
    void setOutput(NqAudioObject* player);
    NqAudioObject* getOutput() const { return fOutput; }
    NqAudioReader* getReader() const { return fReader; }
    bool isPlayPending() const { return fPendingPlay != 0; }

    void play(int32_t a = 0, int32_t b = 0) override;
    void stop(int32_t a = 0, int32_t b = 0) override;
    void rewind(int32_t a = 0, int32_t b = 0) override;
    int32_t query6(int32_t a, int32_t b) override;
    int32_t query7(int32_t a, int32_t b) override;
    bool isPlaying(int32_t a = 0, int32_t b = 0) override;
    void setVolume(int32_t volume, int32_t b = 0) override;

  private:
    explicit NqAudioProxy(NqContentSource* source);

    NqAudioReader* fReader = nullptr;
    NqAudioObject* fOutput = nullptr;
    NqContentSource* fSource = nullptr;
    uint8_t fPendingPlay = 0;
};
