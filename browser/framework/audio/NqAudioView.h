// The audio view: an image view that plays and pauses an audio object from one soft key (its
// label follows the playback, refreshed when playback ends) and obeys the plug-in messages of
// embedded sound: auto-play, loop counts and volume.
#pragma once

#include <cstdint>

#include "browser/framework/audio/NqAudioProxy.h"
#include "browser/framework/image/NqImageView.h"

class NqAudioView : public NqImageView {
  public:
    enum Command : uint32_t { kPlay_Audio = 0, kPause_Audio = 1, kRefresh_Audio = 2 };
    // Volume levels of the "volume" parameter.
    enum : int32_t { kMuted = 0, kLowVolume = 500, kMiddleVolume = 1000, kHighVolume = 1500 };

    // A new audio view with one reference (creation flags 3 with the flag, else 1) playing the
    // audio object (a reference is taken; nil: a view without sound).
    static NqAudioView* Create(NqAudioObject* audio, bool flag, uint32_t info);
    // A loop listener with the count becomes the audio object's listener.
    static bool SetLoop(NqAudioObject* audio, int32_t count);
    // The volume a "volume" parameter names (compared ignoring case; any other text: middle).
    static int32_t VolumeOf(const char* text);

    explicit NqAudioView(uint32_t flags);
    ~NqAudioView() override;
    bool HandleEvent(NqEvent* event) override;
    void focusChanged(bool gained, NqView* other, int32_t reason) override;

    void refreshSoftKeys();
    void play();
    void pause();
    NqAudioObject* getAudio() const { return fAudio; }
    uint32_t getInfo() const { return fInfo; }

  private:
    // Posts kRefresh_Audio to the view when playback ends.
    class Listener : public NqAudioListener {
      public:
        explicit Listener(NqAudioView* view) : fView(view) {}
        void onAudioEvent(NqAudioObject* audio, int32_t code) override;
        NqAudioView* fView;
    };

    Listener* fListener;
    NqAudioObject* fAudio = nullptr;
    uint32_t fInfo = 0;
};
