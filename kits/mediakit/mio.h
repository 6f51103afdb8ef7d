// The kit's media I/O interfaces in their slot order, through which its nodes drive the media
// I/O components (ruda/pvmedia/mio): the command ids, state codes and completion reports, the
// transfer of buffers, the capability configuration and the clock extension.
#pragma once

#include "kits/mediakit/kit_sched.h"
#include "kits/mediakit/kit_string.h"

struct MioUuid {
    u32 data1;
    u16 data2, data3;
    u8 data4[8];
};
bool operator==(const MioUuid& a, const MioUuid& b);

extern const MioUuid MIO_CAP_CONFIG_UUID;      // a07419ac-20c5-4c2e-8556-c92fc674f3a7
extern const MioUuid MIO_CLOCK_EXTENSION_UUID; // 5411dd90-e335-4b06-bee4-7c81406af3aa

constexpr u32 MIO_COMMAND_BASE = 0x5A5A0000u;
enum : u32 {
    MIO_CMD_INIT = MIO_COMMAND_BASE,
    MIO_CMD_START,
    MIO_CMD_PAUSE,
    MIO_CMD_FLUSH,
    MIO_CMD_DISCARD,
    MIO_CMD_STOP,
    MIO_CMD_CANCEL,
    MIO_CMD_CANCEL_ALL,
    MIO_CMD_QUERY_UUID,
    MIO_CMD_QUERY_INTERFACE,
};

enum : u32 {
    MIO_ST_CAPTURE_NEW = 0,
    MIO_ST_OUTPUT_NEW = 1,
    MIO_ST_INIT_REQUESTED = 2,
    MIO_ST_INITIALISED = 4,
    MIO_ST_START_REQUESTED = 5,
    MIO_ST_PAUSE_REQUESTED = 15,
    MIO_ST_PAUSED = 17,
    MIO_ST_FLUSH_REQUESTED = 18,
    MIO_ST_FLUSHED = 20,
    MIO_ST_DISCARD_REQUESTED = 21,
    MIO_ST_STOP_REQUESTED = 23,
    MIO_ST_STOPPED = 25,
    MIO_ST_QUERY_UUID = 26,
    MIO_ST_QUERY_INTERFACE = 27,
};

enum : s32 { MIO_SUCCESS = 1, MIO_FAILURE = -1, MIO_CANCELLED = -2 };

struct MioCommandResponse {
    u32 command_id;
    u32 context; // always null here
    s32 status;
    u32 event_data;
    u32 extension;
};

class MioObserver {
public:
    virtual void commandCompleted(const MioCommandResponse& response) = 0;

protected:
    ~MioObserver() = default;
};

class MioTransfer;
class MioCapConfig;
class MioComponent;

// The kit's interface base: its first three operations.
class MioInterfaceBase {
public:
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual bool queryInterface(const MioUuid& uuid, void** out) = 0;

protected:
    ~MioInterfaceBase() = default;
};

class MioControl {
public:
    virtual s32 connect(void** handle, MioObserver* observer) = 0;
    virtual s32 disconnect(void* handle) = 0;
    virtual MioTransfer* openTransfer(void* handle) = 0;
    virtual void closeTransfer(void* handle, MioTransfer* transfer) = 0;
    virtual u32 QueryUUID(MioUuid* list, u32* count) = 0;
    virtual u32 QueryInterface(const MioUuid& uuid, void** out) = 0;
    virtual u32 Init() = 0;
    virtual u32 Start() = 0;
    virtual u32 Pause() = 0;
    virtual u32 Flush() = 0;
    virtual u32 DiscardData() = 0;
    virtual u32 Stop() = 0;
    virtual u32 CancelCommand(u32 command_id) = 0;
    virtual u32 CancelAllCommands() = 0;
    virtual void ThreadLogon() = 0;
    virtual void ThreadLogoff() = 0;

protected:
    ~MioControl() = default;
};

// The node's port: the output components hand buffers back through its writeComplete and
// tell it through statusUpdate that they can take data again.
using MioTransferPeer = MioTransfer;

class MioTransfer {
public:
    virtual void bindPeer(MioTransferPeer* peer) = 0;
    virtual void offerAllocators() = 0;
    virtual u32 writeAsync(u8 format_type, u32 format_index, const u8* data, u32 length,
                           u32 sequence, const u32* timestamp, u32 flags, void* context) = 0;
    virtual void writeComplete(s32 status, u32 command_id, void* context) = 0;
    virtual u32 readRequest() = 0;
    virtual void readDone() = 0;
    virtual void statusUpdate(u32 flags) = 0;
    virtual void cancelTransfer(u32 command_id) = 0;
    virtual void cancelAllTransfers() = 0;

protected:
    ~MioTransfer() = default;
};

class MioCapConfig : public MioInterfaceBase {
public:
    virtual void setObserver(void* observer) = 0;
    virtual s32 getParametersSync(void* handle, const char* key, PvmiKvp** records, s32* count,
                                  void* context) = 0;
    virtual s32 releaseParameters(void* handle, PvmiKvp* records, s32 count) = 0;
    virtual void createContext() = 0;
    virtual void setContextParameters() = 0;
    virtual void DeleteContext() = 0;
    virtual void setParametersSync(void* handle, PvmiKvp* records, s32 count,
                                   PvmiKvp** failed) = 0;
    virtual u32 setParametersAsync() = 0;
    virtual u32 getCapabilityMetric() = 0;
    virtual s32 verifyParametersSync(void* handle, PvmiKvp* records, s32 count) = 0;

protected:
    ~MioCapConfig() = default;
};

class MioClockExtension : public MioInterfaceBase {
public:
    virtual s32 SetClock(void* clock) = 0; // a KitClock
    virtual s32 ChangeClockRate(s32 rate) = 0;
    virtual s32 SetMargins(s32 early, s32 late) = 0;
    virtual void ClockStarted() = 0;
    virtual void ClockStopped() = 0;

protected:
    ~MioClockExtension() = default;
};
