// The audio gateway's calls for the Java side: connection, the roles' requests, disconnection
// and release, and the call signalling (ring, caller identity, call waiting, indicators,
// speaker gain). Each returns 0 or a failure: AG_FAILED, the stack's status byte where the
// call says so, or the connected role (AG_AS_HANDSFREE, AG_AS_HEADSET) for ag_connect.
#pragma once

#include "bluetooth/btaddr.h"

constexpr u32 AG_FAILED = 0x7FFFFFFF;
constexpr u32 AG_AS_HANDSFREE = 0x7FFF, AG_AS_HEADSET = 0x7FFE;

u32 ag_connect(s32 queue, const BtAddr* addr); // hands-free first, else headset
u32 ag_role_start(s32 queue);                  // the stack's status byte
u32 ag_handsfree_request();
u32 ag_role_request();
u32 ag_disconnect();
u32 ag_ring(u32 stop, u16 value);                // the stack's status byte
u32 ag_indicator_event(u8 indicator, u16 value); // always AG_FAILED
u32 ag_release();
u32 ag_set_speaker_gain(u8 gain); // the stack's status byte
// The number as 8-bit text of n characters: the stack's status byte.
u32 ag_ring_with_caller_id(const char* number, u32 n);
u32 ag_call_waiting(const char* number, u32 n);
