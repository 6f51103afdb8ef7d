// The tag list natives: add (or replace the template of) a tag, delete the first tag of a name,
// and list the names on the kernel debug channel. A name longer than a tag may have, or a
// template shorter than a template is, is refused.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/voice/voicetag_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kMostNameChars = 63;

// The name as a new heap C string, or null: a null or too long name, or no memory (then with
// OutOfMemoryError pending).
char* name_of(u32 string) {
    u32 count = 0;
    if (!string || !vm_stringChars(native_object(string), &count) || count > kMostNameChars)
        return nullptr;
    return vm_stringToNewBytes(native_object(string));
}

} // namespace

VoiceTagRecord* voicetag_list;

VoiceTagRecord* voicetag_find(const char* name) {
    for (VoiceTagRecord* r = voicetag_list; r; r = r->next)
        if (strcmp(r->name, name) == 0) return r;
    return nullptr;
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "addTag", "(Ljava/lang/String;[B)Z",
              voiceNative_addTag) {
    ObjHandle* t = native_object(p[1]);
    if (!t || handle_array_length(t) < VT_TEMPLATE_BYTES) return native_return(p, 0);
    char* name = name_of(p[0]);
    if (!name) return native_return(p, 0);
    if (VoiceTagRecord* r = voicetag_find(name)) {
        memcpy(r->template_block, word_ptr(t->data), VT_TEMPLATE_BYTES);
        efree(name);
        return native_return(p, 1);
    }
    auto* block = static_cast<u8*>(emalloc(VT_TEMPLATE_BYTES));
    if (is_error_ptr(block)) {
        efree(name);
        vm_throwOutOfMemoryError();
        return native_return(p, 0);
    }
    memcpy(block, word_ptr(t->data), VT_TEMPLATE_BYTES);
    auto* r = static_cast<VoiceTagRecord*>(emalloc(sizeof(VoiceTagRecord)));
    if (is_error_ptr(r)) {
        kprintf("VoiceTag: Error -- unable to add voicetag %s\n", name);
        efree(block);
        efree(name);
        return native_return(p, 0);
    }
    *r = VoiceTagRecord{name, block, voicetag_list};
    voicetag_list = r;
    kprintf("VoiceTag: Successfully added voicetag %s\n", name);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "deleteTag", "(Ljava/lang/String;)Z",
              voiceNative_deleteTag) {
    char* name = name_of(p[0]);
    if (!name) return native_return(p, 0);
    for (VoiceTagRecord** at = &voicetag_list; *at; at = &(*at)->next) {
        VoiceTagRecord* r = *at;
        if (strcmp(r->name, name) != 0) continue;
        *at = r->next;
        kprintf("VoiceTag: Successfully deleted voicetag %s\n", name);
        efree(r->name);
        efree(r->template_block);
        efree(r);
        efree(name);
        return native_return(p, 1);
    }
    kprintf("VoiceTag: Error -- unable to delete voicetag %s\n", name);
    efree(name);
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/voice/VoiceTag", "listTags", "()V", voiceNative_listTags) {
    for (VoiceTagRecord* r = voicetag_list; r; r = r->next)
        kprintf("%s\n", r->name);
    return p;
}
