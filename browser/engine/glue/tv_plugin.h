// The glue's plug-in instances (TVPluginInstance): one per object of a page. The instance
// collects the object's content as it arrives, asks the service registered for the MIME type
// for a plug-in factory, and starts what the factory gives: an inline view placed in the page
// view, a background audio player, or a service that executes the content.
#pragma once

#include <cstdint>

#include "browser/engine/glue/tv_plugin_ops.h"
#include "browser/framework/common/nq_metadata.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/event/nq_event_sink.h"
#include "browser/framework/text/nq_string.h"

class NqView;
class NqAudioObject;
class TVPluginContentSource;
class TVPluginSeekableSource;
struct NqMID;

// The object's content: the handles in arrival order, readable with seek and read.
class TVPluginBuffer : public NqRefCnt {
  public:
    ~TVPluginBuffer() override;
    // One more reference; into the attached push source instead when there is one.
    void append(NqMID* data);
    void close();
    bool isClosed() const { return fClosed; }
    int32_t count() const { return fCount; }
    NqMID* at(int32_t index) const { return fHandles[index]; }
    int32_t size() const;
    // origin 0 start, 1 current, 2 end; -1 when the offset lies outside 0..size (the position
    // is then clamped), else the new position.
    int32_t seek(int32_t offset, int32_t origin);
    int32_t read(void* buffer, int32_t length); // bytes copied, 0 at the end
    int32_t tell() const;
    // The sources reading the buffer, at most one of each (not owned: each holds a reference
    // to the buffer and detaches itself when it goes).
    TVPluginContentSource* fSource = nullptr;
    TVPluginSeekableSource* fSeekable = nullptr;

  private:
    NqMID** fHandles = nullptr;
    int32_t fCount = 0, fCapacity = 0;
    int32_t fIndex = 0, fBlockOffset = 0;
    bool fClosed = false;
};

// What a plug-in service hands back in its reply (event type 4, parameter kTVPluginFactory).
class TVPluginFactory : public NqRefCnt {
  public:
    enum : uint32_t { kAudio_Flag = 0x10, kExecute_Flag = 0x40 };
    virtual uint32_t flags() const = 0;
    virtual NqView* view() { return nullptr; }               // one new reference, or nil
    virtual NqAudioObject* audioPlayer() { return nullptr; } // one new reference, or nil
    virtual void execute(TVPluginBuffer*, const NqMetaData*) {}
};
extern const char kTVPluginFactory[];    // "gPluginFactory"
extern const char kTVPluginBufferName[]; // "gPluginBuffer": the content on the request
extern const char kTVPluginProperties[]; // "gPluginProperties": the object's properties

class TVPluginInstance : public NqEventSink {
  public:
    enum Type : uint8_t {
        kUnknown = 0,
        kInline = 1,
        kExecute = 2,
        kBackgroundAudio = 3,
        kDirectNavigation = 4
    };
    TVPluginInstance();
    ~TVPluginInstance() override;
    bool HandleEvent(NqEvent* event) override;

    void launch();
    void writeData(NqMID* data);
    void endData();
    void setBounds(int32_t x, int32_t y, int32_t width, int32_t height);
    void getSize(int16_t* width, int16_t* height);
    void setFocus(int32_t focus);
    void activate();
    void stop();
    void show();
    void hide(); // a page hidden stops its background sound
    void release();

    NqString fMimeType, fUrl;
    uint32_t fEngineValue = 0;
    TVPluginBuffer* fBuffer = nullptr;
    TVPluginFactory* fFactory = nullptr;
    NqView* fPlugin = nullptr;
    NqAudioObject* fAudio = nullptr;
    NqMetaData fProperties;
    uint32_t fInteraction = 0;
    uint8_t fPluginType = kUnknown;
    int32_t fContentLength = -1;
    int16_t fX = 0, fY = 0, fWidth = 0, fHeight = 0;
    int32_t fPendingFocus = 0;
    bool fWaitingForResponse = false, fReleased = false, fRequestSent = false, fLaunched = false,
         fFocusPending = false, fFullView = false, fShown = false, fAudioStarted = false;
    // What was applied to the audio player: volume (-1 none) and repeats (0 none, -1 endless).
    int32_t fVolume = -1, fRepeats = 0;

  private:
    void onFactory();
    void startAudio();
    void showView();
    void destroy();
};

// Instances holding an audio player (only the first background sound plays).
extern int32_t gNqBackgroundAudioCount;
TVPluginInstance* TVPluginFromHandle(uint32_t instance);
// Every instance alive, for `browse` and the tests (index 0..count-1, null past the end).
TVPluginInstance* TVPluginAt(int32_t index);
int32_t tv_plugin_instances_alive();
