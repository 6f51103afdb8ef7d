// The audio gateway natives of com.veltra.svc.bluetooth.AudioGateway (stack convention,
// static): thin calls of the service's gateway calls, each returning an int.
#include "bluetooth/ag_calls.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/svc/bluetooth/bt_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"

using namespace btnat;

namespace {

// The Java string as 8-bit text in a heap block of its length plus one (characters above
// 0xFF become '?', which the gateway drops from a number); null for a null string or no memory.
char* text_copy(u32 word, u32* n) {
    ObjHandle* s = native_object(word);
    u32 count = 0;
    const u16* chars = s ? vm_stringChars(s, &count) : nullptr;
    if (!s || (!chars && count)) return nullptr;
    char* t = static_cast<char*>(emalloc(count + 1));
    if (!t || is_error_ptr(t)) return nullptr;
    for (u32 i = 0; i < count; i++)
        t[i] = chars[i] > 0xFF ? '?' : char(chars[i]);
    t[count] = 0;
    *n = count > 0xFFFF ? 0xFFFF : count;
    return t;
}

template <typename Call> u32* number_call(u32* p, Call call) {
    u32 n = 0;
    char* t = text_copy(p[0], &n);
    if (!t) return native_return(p, AG_FAILED);
    u32 r = call(t, n);
    efree(t);
    return native_return(p, r);
}

} // namespace

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agConnect", "(I[B)I", ag_nConnect) {
    BtAddr a;
    if (!address_arg(p[1], &a)) return native_return(p, AG_FAILED);
    return native_return(p, ag_connect(s32(p[0]), &a));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agRoleStart", "(I)I", ag_nRoleStart) {
    return native_return(p, ag_role_start(s32(p[0])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agHandsfreeRequest", "()I",
              ag_nHandsfreeRequest) {
    return native_return(p, ag_handsfree_request());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agRoleRequest", "()I", ag_nRoleRequest) {
    return native_return(p, ag_role_request());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agDisconnect", "()I", ag_nDisconnect) {
    return native_return(p, ag_disconnect());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agRing", "(II)I", ag_nRing) {
    return native_return(p, ag_ring(p[0], u16(p[1])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agIndicatorEvent", "(II)I",
              ag_nIndicatorEvent) {
    return native_return(p, ag_indicator_event(u8(p[0]), u16(p[1])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agRelease", "()I", ag_nRelease) {
    return native_return(p, ag_release());
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agSetSpeakerGain", "(I)I",
              ag_nSetSpeakerGain) {
    return native_return(p, ag_set_speaker_gain(u8(p[0])));
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agRingWithCallerId",
              "(Ljava/lang/String;)I", ag_nRingWithCallerId) {
    return number_call(p, ag_ring_with_caller_id);
}

NATIVE_METHOD("com/veltra/svc/bluetooth/AudioGateway", "agCallWaiting", "(Ljava/lang/String;)I",
              ag_nCallWaiting) {
    return number_call(p, ag_call_waiting);
}
