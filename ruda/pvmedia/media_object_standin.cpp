// Until the media natives define the Java media object's native record: its first two words
// are the file channel and the network channel.
#include "ruda/pvmedia/media_threads.h"

#include "ruda/arm/cpu.h"

namespace {

const u32* fields(const MediaObject* object) {
    return reinterpret_cast<const u32*>(object);
}

} // namespace

PeerChannel* media_object_file_channel(const MediaObject* object) {
    return object ? word_ptr<PeerChannel>(fields(object)[0]) : nullptr;
}

PeerChannel* media_object_net_channel(const MediaObject* object) {
    return object ? word_ptr<PeerChannel>(fields(object)[1]) : nullptr;
}
