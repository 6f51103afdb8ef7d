// The kit's player engine: one clip (a media file read through the kit's file port) demultiplexed
// and decoded by libavformat and libavcodec on the engine thread, its PCM written to an audio
// output node and its YUV 4:2:0 frames to a video output node. Commands are asynchronous: each
// returns a command id and is answered by one CommandCompleted to the command-status observer,
// from the engine's own scheduled work on the same thread. What happens on its own (end of clip,
// end time reached, position updates, errors) goes to the information and error observers.
#pragma once

#include "kits/mediakit/kit_frame_time.h"
#include "kits/mediakit/kit_sched.h"
#include "kits/mediakit/output_node.h"
#include "kits/mediakit/player/clip_probe.h"

// Kit format ids.
enum : u32 {
    PVMF_FORMAT_PCM_GEN = 1,
    PVMF_FORMAT_PCM16 = 3,
    PVMF_FORMAT_YUV420 = 200,
    PVMF_FORMAT_MPEG4FF = 1000,
    PVMF_FORMAT_MP3FF = 1005,
    PVMF_FORMAT_WAVFF = 1006,
    PVMF_FORMAT_RTSP_URL = 1501,
};

// Command statuses.
enum : s32 {
    PVMF_SUCCESS = 1,
    PVMF_FAILURE = -1,
    PVMF_ERR_NOT_SUPPORTED = -4,
    PVMF_ERR_ARGUMENT = -5,
    PVMF_ERR_INVALID_STATE = -10,
    PVMF_ERR_NOT_READY = -14,
    PVMF_ERR_CORRUPT = -15,
    PVMF_ERR_RESOURCE = -16,
};

// Engine states.
enum : u32 {
    PVP_STATE_IDLE = 1,
    PVP_STATE_INITIALIZED = 2,
    PVP_STATE_PREPARED = 3,
    PVP_STATE_STARTED = 4,
    PVP_STATE_PAUSED = 5,
    PVP_STATE_ERROR = 6,
};

// Information event types and the engine's information codes.
enum : s32 {
    PVMF_INFO_EXTENSION = 17,
    PVMF_INFO_POSITION_STATUS = 23,
    PVMF_INFO_ERROR_HANDLING_COMPLETE = 27,
};
enum : u32 { PVP_INFO_END_TIME_REACHED = 8192, PVP_INFO_END_OF_CLIP = 8194 };

// bddbb012-07e0-455e-8be3-dc1e4ec1bcaa: the information-message interface of an event.
constexpr KitUuid PVMF_INFO_MESSAGE_UUID = {
    0xbddbb012u, 0x07e0, 0x455e, {0x8b, 0xe3, 0xdc, 0x1e, 0x4e, 0xc1, 0xbc, 0xaa}};
// 46fca5ac-5b57-4cc2-82c3-031060b7b598: the player engine's event types.
constexpr KitUuid PVP_EVENT_TYPES_UUID = {
    0x46fca5acu, 0x5b57, 0x4cc2, {0x82, 0xc3, 0x03, 0x10, 0x60, 0xb7, 0xb5, 0x98}};
bool operator==(const KitUuid& a, const KitUuid& b);

// An information message: its code and the UUID of the code's space.
class PVMFInfoMessage {
  public:
    virtual s32 QueryInterface(const KitUuid& uuid, void** out) = 0; // 1 when answered
    virtual void GetCodeUUID(s32* code, KitUuid* uuid) = 0;

  protected:
    ~PVMFInfoMessage() = default;
};

struct PVCmdResponse {
    u32 command_id;
    const void* context;
    s32 status;
};
struct PVAsyncErrorEvent {
    s32 type;
};
struct PVAsyncInformationalEvent {
    s32 type;
    PVMFInfoMessage* extension; // null when none
};

class PVCommandStatusObserver {
  public:
    virtual void CommandCompleted(const PVCmdResponse& response) = 0;

  protected:
    ~PVCommandStatusObserver() = default;
};
class PVErrorEventObserver {
  public:
    virtual void HandleErrorEvent(const PVAsyncErrorEvent& event) = 0;

  protected:
    ~PVErrorEventObserver() = default;
};
class PVInformationalEventObserver {
  public:
    virtual void HandleInformationalEvent(const PVAsyncInformationalEvent& event) = 0;

  protected:
    ~PVInformationalEventObserver() = default;
};

constexpr u32 PVP_URL_MAX = 256;

// The URL data source: the clip's kind and its URL (UTF-16, zero-terminated).
struct PVPlayerDataSourceURL {
    KIT_HEAP_OBJECT
    u32 format;
    u16 url[PVP_URL_MAX];
    u32 length;
    PVPlayerDataSourceURL(u32 kind, const u16* text); // text is zero-terminated (cut to fit)
};

// A node data sink: the format the node takes, and the node.
struct PVPlayerDataSinkPVMFNode {
    KIT_HEAP_OBJECT
    u32 format;
    PVMediaOutputNode* node;
};

// A playback position: a value in units (0 milliseconds, 6 frame number).
enum : u32 { PVP_UNITS_MS = 0, PVP_UNITS_FRAME = 6 };
struct PVPPlaybackPosition {
    s32 value;
    u32 units;
    u8 indeterminate;
};

constexpr u32 PVP_MAX_KEYS = 100;

// The metadata keys and values of the clip.
struct PVPMetadataKeys {
    u32 count;
    const char* keys[PVP_MAX_KEYS];
};
struct PVPMetadataValue {
    const char* key;
    u32 number;
    const void* text; // narrow or 16-bit, zero-terminated; null for a number
};
struct PVPMetadataValues {
    u32 count;
    PVPMetadataValue values[PVP_MAX_KEYS];
};

class PVPlayerEngineImpl;

class PVPlayerEngine {
  public:
    virtual ~PVPlayerEngine() = default;
    virtual u32 AddDataSource(PVPlayerDataSourceURL* source, const void* context) = 0;
    virtual u32 Init(const void* context) = 0;
    virtual u32 GetMetadataKeys(PVPMetadataKeys* keys, u32 start, u32 most, const char* query,
                                const void* context) = 0;
    virtual u32 GetMetadataValues(PVPMetadataKeys* keys, u32 start, u32 most, u32* available,
                                  PVPMetadataValues* values, const void* context) = 0;
    virtual u32 AddDataSink(PVPlayerDataSinkPVMFNode* sink, const void* context) = 0;
    virtual u32 Prepare(const void* context) = 0;
    virtual u32 Start(const void* context) = 0;
    virtual u32 Pause(const void* context) = 0;
    virtual u32 Resume(const void* context) = 0;
    virtual u32 Stop(const void* context) = 0;
    virtual u32 RemoveDataSink(PVPlayerDataSinkPVMFNode* sink, const void* context) = 0;
    virtual u32 Reset(const void* context) = 0;
    virtual u32 RemoveDataSource(PVPlayerDataSourceURL* source, const void* context) = 0;
    virtual u32 SetPlaybackRange(PVPPlaybackPosition begin, PVPPlaybackPosition end, bool queue,
                                 const void* context) = 0;
    virtual u32 GetPlaybackRange(PVPPlaybackPosition* begin, PVPPlaybackPosition* end, bool queue,
                                 const void* context) = 0;
    virtual u32 QueryInterface(const KitUuid& uuid, void** out, const void* context) = 0;
    // 1 with the position in the record's units filled; else a failure status.
    virtual s32 GetCurrentPositionSync(PVPPlaybackPosition* position) = 0;
    virtual s32 GetPVPlayerStateSync(u32* state) = 0;
};

// Creates an engine on the calling thread's scheduler (null when there is none or no memory).
struct PVPlayerEngineFactory {
    static PVPlayerEngine* CreatePlayer(PVCommandStatusObserver* commands,
                                        PVErrorEventObserver* errors,
                                        PVInformationalEventObserver* information);
    static bool DeletePlayer(PVPlayerEngine* engine);
};

// Sets up the codec libraries once (their log goes nowhere); the engine calls it.
void handset_av_setup();
// Blocks the codec archives hold on the kernel heap now.
u32 handset_av_blocks();
