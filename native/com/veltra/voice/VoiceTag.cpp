// com.veltra.voice.VoiceTag natives (stack convention) of the recogniser's owner: open and close,
// recording for training, training and matching. Listening runs execute on the recogniser
// thread while the caller waits; their statuses and the recogniser's states become
// IOException texts.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/voice/voicetag_natives.h"
#include "native/stub_preamble.h"

namespace {

u32 owner;
u32 training_kind, matching_kind;

const char* const kTrainingText[4] = {"", "voice recordings too dissimilar",
                                      "very similar to existing tag", "tag error"};
const char* const kRecordingText[6] = {"",          "too soft", "too soon",
                                       "too noisy", "too long", "error"};
const char* const kMatchingText[7] = {"",
                                      "too soft",
                                      "too soon",
                                      "too noisy",
                                      "too long",
                                      "too many matches found",
                                      "no matches were found"};

bool is_owner(u32 self) {
    return owner && native_object(self) && owner == native_object(self)->data;
}

void listen(u32 seconds, bool matching) {
    voicetag_listening.seconds = seconds;
    vt_request_reset(&voicetag_listening.request);
    if (matching)
        voicetag_listening.request.mode[1] = 3;
    else
        voicetag_listening.request.mode[2] = 1;
    voicetag_listening.request.seconds = seconds;
    vt_submit(&voicetag_listening.request);
    voicetag_run_listening();
}

} // namespace

NATIVE_METHOD("com/veltra/voice/VoiceTag", "open", "()Z", voiceNative_open) {
    if (owner) return native_return(p, 0);
    vt_init(&voicetag_platform);
    owner = native_object(p[0])->data;
    voicetag_alternate = 0;
    voicetag_listening.status = 0;
    training_kind = matching_kind = 0;
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "close", "()V", voiceNative_close) {
    if (!is_owner(p[0])) return p;
    vt_shutdown();
    voicetag_listening.status = -1;
    owner = 0;
    return p;
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "record", "(I)V", voiceNative_record) {
    if (!is_owner(p[0])) return p;
    listen(p[1], false);
    s32 status = voicetag_listening.status;
    if (status != 0) vm_throwIOException(kRecordingText[status > 0 && status <= 5 ? status : 5]);
    return p;
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "train", "()[B", voiceNative_train) {
    if (!is_owner(p[0])) return native_returnObject(p, nullptr);
    if (voicetag_listening.status != 0) {
        // A training that follows a failed recording reports what was left; a recording
        // failure alone says only that the tag failed.
        vm_throwIOException(kTrainingText[training_kind ? training_kind : 3]);
        return native_returnObject(p, nullptr);
    }
    training_kind = 0;
    u32 state = vt_train_begin();
    if (state == VT_DISSIMILAR) {
        training_kind = 1;
    } else if (state == VT_OK) {
        state = vt_train_check();
        if (state == VT_SIMILAR)
            training_kind = 2;
        else if (state == VT_NO_TAGS || state == VT_OK)
            training_kind = vt_train_finish() == VT_OK ? 0 : 3;
        else
            training_kind = 3;
    } else {
        training_kind = 3;
    }
    if (training_kind) {
        vm_throwIOException(kTrainingText[training_kind]);
        return native_returnObject(p, nullptr);
    }
    ObjHandle* a = gc_newArray(kTypeByte, VT_TEMPLATE_BYTES);
    if (!a) {
        if (!vm_exceptionPending()) vm_throwOutOfMemoryError();
        return native_returnObject(p, nullptr);
    }
    memcpy(word_ptr(a->data), voicetag_trained, VT_TEMPLATE_BYTES);
    return native_returnObject(p, a);
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "match", "(I)Ljava/lang/String;", voiceNative_match) {
    if (!is_owner(p[0])) return native_returnObject(p, nullptr);
    matching_kind = 6;
    listen(p[1], true);
    s32 status = voicetag_listening.status;
    u32 identity = ~0u;
    if (status >= 1 && status <= 4) {
        matching_kind = u32(status);
    } else if (status == 0 && vt_match(voicetag_alternate, &identity) == VT_OK && identity != ~0u) {
        matching_kind = 0;
    }
    if (matching_kind) {
        vm_throwIOException(kMatchingText[matching_kind]);
        return native_returnObject(p, nullptr);
    }
    const char* name = word_ptr<const char>(identity);
    return native_returnObject(p, vm_newStringFromBytes(name, u32(strlen(name))));
}
