// What the media threads call in the class library's natives: the Java values they put into a
// peer channel and read from it (com.veltra.media.PeerChannel), and the channels of a Java media
// object (com.veltra.audio.MediaObject). Links without the natives (the media layers' kernel
// tests, tools/mediakit) take tests/media/media_peer_values.cpp, which keeps them on the kernel
// heap.
#pragma once

#include "ruda/port/types.h"

struct MediaObject;
struct PeerChannel;

// A lookup's host name as a Java String of count 8-bit characters; 0 when it cannot be made.
// The collector sees it from the moment it is made until media_peer_free_name(*hold), whatever
// the media thread does with the word in between (a media thread is no Java thread).
u32 media_peer_new_name(const char* bytes, u32 count, u32* hold);
void media_peer_free_name(u32 hold);
// A lookup's answer, a Java int array: its element count (0 for none or another kind of value)
// and its elements.
u32 media_peer_array_count(u32 array);
u32 media_peer_array_word(u32 array, u32 index);
// A file read's answer, a Java byte array: its length and its bytes.
u32 media_peer_bytes_count(u32 array);
const u8* media_peer_bytes_data(u32 array);
// The file and network channels of a Java media object's instance words (null for none).
PeerChannel* media_object_file_channel(const MediaObject* object);
PeerChannel* media_object_net_channel(const MediaObject* object);
