// The test-mode protocol on modem channel 2: data and command frames over the channel, the
// modem's file service, and the audio-profile set-up that runs once per boot.
#pragma once

#include "ruda/omap/3.2/gsm-etm/etm_frame.h"
#include "ruda/port/types.h"

constexpr u8 ETM_FILE_SERVICE = 7;
constexpr u32 ETM_FILE_PIECE = 240;
constexpr u8 ETM_OPEN_READ = 0x10, ETM_OPEN_WRITE = 0x29;
constexpr u32 ETM_PROFILES = 4, ETM_PROFILE_CFG = 428;

// The next octet of channel 2, through a 512-byte staging buffer refilled by a blocking read.
u8 etm_getc();
s32 etm_send(u8 type, const u8* payload, u32 length);
// The next data frame: its payload (at most ETM_MAX_PAYLOAD octets, more are dropped) into
// buffer and its length without the checksum; a checksum mismatch is logged and the frame kept.
u32 recv_etm_frame(u8* type, u8* buffer);
s32 etm_send_command(u32 value, const char* text);
// The next command frame from the modem: its unstuffed payload into buffer (room for
// ETM_MAX_PAYLOAD octets); its length.
u32 etm_recv_command(u8* buffer);

// The file service. Status codes other than 0 become kernel error codes.
u32 etm_status_error(u8 status);
// 0 with the data (heap) and its length, -1 when memory is exhausted, or an error code.
s32 etm_file_read(const char* name, u8** data, u32* length);
s32 etm_file_write(const char* name, const u8* data, u32 length); // the length or an error
s32 etm_mkdir(const char* name);

u32 gsm_audio_profiles_sync(u32);
u32 gsm_profile_count();
