// RTP packets and the payload formats the player takes apart: MPEG-4 visual elementary streams
// (a frame's packets up to the one with the marker bit), the generic MPEG-4 format's access
// units behind their AU headers (AAC; a unit larger than one packet comes in fragments up to
// the marker bit), AMR-NB speech frames in the octet-aligned form, and H.263 pictures in the
// H263-1998/2000 form.
#pragma once

#include "ruda/port/types.h"

struct RtpPacket {
    u8 marker, payload_type;
    u16 sequence;
    u32 timestamp, ssrc;
    const u8* payload;
    u32 length;
};

// false unless data is a version 2 packet whose CSRCs, extension and padding fit in it.
bool rtp_parse(const u8* data, u32 length, RtpPacket* p);

// An RTCP compound packet that holds a BYE.
bool rtcp_has_bye(const u8* data, u32 length);

// A unit being gathered from packets; the caller owns the buffer.
struct RtpUnit {
    u8* data;
    u32 capacity, length;
    u32 timestamp;
    bool open, overflow; // overflow: the unit outgrew capacity and is dropped at its end
};

// A frame is complete when the packet carries the marker, or when a packet of a new timestamp
// arrives (then the finished unit holds the previous frame, and the new packet starts the
// next). Calls done for each complete frame.
using RtpUnitDone = void (*)(void* owner, const u8* data, u32 length, u32 timestamp);
void rtp_video_packet(RtpUnit* u, const RtpPacket& p, RtpUnitDone done, void* owner);

// The generic MPEG-4 payload: AU-headers-length, the headers of size_length + index bits, the
// units. Calls done per unit (timestamps advance by frame_ticks per unit); false when the
// headers do not fit the packet.
bool rtp_generic_packet(RtpUnit* fragments, const RtpPacket& p, u32 size_length, u32 index_length,
                        u32 index_delta_length, u32 frame_ticks, RtpUnitDone done, void* owner);

// AMR-NB, octet-aligned, one channel: the mode request, the table of contents, the frames. Calls
// done per frame with the frame as a file stores it (its table-of-contents byte without the
// follow bit, then its speech bytes), 160 ticks apart; false when the table or the frames do not
// fit the packet or name a reserved frame type (then nothing is handed on).
bool rtp_amr_packet(const RtpPacket& p, RtpUnitDone done, void* owner);

// H.263 in the H263-1998/2000 form: a 2-byte header (P, V, PLEN), the optional VRC byte and
// extra picture header skipped; a picture or slice start (P) gets back the start code's two
// zero bytes. Frames end as rtp_video_packet's do; false when the headers do not fit.
bool rtp_h263_packet(RtpUnit* u, const RtpPacket& p, RtpUnitDone done, void* owner);

// The picture size an H.263 picture header gives (the five standard formats, also behind
// PLUSPTYPE, and a custom format); false when data does not start with one.
bool h263_picture_size(const u8* data, u32 length, u32* width, u32* height);
