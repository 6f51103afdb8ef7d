// The "phone" configuration manager: its functions are calls of the Java ConfigManager, each
// with the store's key (without "phone:") and the store's name as the last argument. Reads
// copy back at most the caller's buffer; without a buffer they answer the size.
#include <cstring>

#include "browser/framework/prov/config/store/nq_config_mgr.h"
#include "ruda/klvn/devlayer/entry/dev_config.h"
#include "ruda/klvn/devlayer/entry/dev_java_calls.h"

using devjava::clean;
using devjava::LocalFrame;

namespace {

constexpr const char kStoreName[] = "phone";
constexpr int32_t kStatusError = 6;

struct Call {
    LocalFrame frame{8};
    ObjHandle* cm = DevGetConfigManager();
    ObjHandle* name = frame.string(kStoreName);
    bool ready() const { return cm && name; }
};

// The answer of a read through byte[length] and int[1]: 0 copies what the buffer takes and
// answers the returned size; other answers give length 0.
int32_t finish_read(s32 status, ObjHandle* bytes, ObjHandle* length, void* buffer, int32_t* inout) {
    if (!clean()) status = kStatusError;
    int32_t capacity = *inout;
    *inout = 0;
    if (status != 0) return status;
    s32 n = s32(object_data<u32>(length)[0]);
    if (n < 0) n = 0;
    if (buffer && bytes) {
        int32_t copied = n < capacity ? n : capacity;
        memcpy(buffer, object_data<u8>(bytes), size_t(copied));
    }
    *inout = n; // the whole size, also when the buffer took less
    return 0;
}

int32_t get_type(uint32_t txn, const char* path, const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    if (!c.ready() || !p) return kNqConfigUndefined;
    s32 t = s32(vm_callMethod(nullptr, c.cm, "getNodeType",
                              "(ILjava/lang/String;Ljava/lang/String;)I", txn, p, c.name));
    return clean() ? t : kNqConfigUndefined;
}

int32_t read_node(uint32_t txn, const char* path, int32_t offset, void* buffer, int32_t* length,
                  const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    if (!c.ready() || !p || !length || *length < 0) return kStatusError;
    ObjHandle* bytes =
        buffer && *length ? c.frame.hold(gc_newArray(kTypeByte, u32(*length))) : nullptr;
    ObjHandle* n = c.frame.ints(1);
    if (!n || (buffer && *length && !bytes)) return kStatusError;
    object_data<u32>(n)[0] = u32(*length);
    s32 status = s32(vm_callMethod(nullptr, c.cm, "readNode",
                                   "(ILjava/lang/String;I[B[ILjava/lang/String;)I", txn, p, offset,
                                   bytes, n, c.name));
    return finish_read(status, bytes, n, bytes ? buffer : nullptr, length);
}

int32_t write_node(uint32_t txn, const char* path, int32_t value, int32_t offset, const void* data,
                   int32_t length, const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    if (length < 0 || (length && !data)) return kStatusError;
    ObjHandle* bytes = c.frame.bytes(data, u32(length));
    if (!c.ready() || !p || !bytes) return kStatusError;
    s32 status = s32(vm_callMethod(nullptr, c.cm, "writeNode",
                                   "(ILjava/lang/String;II[BILjava/lang/String;)I", txn, p, value,
                                   offset, bytes, length, c.name));
    return clean() ? status : kStatusError;
}

int32_t delete_node(uint32_t txn, const char* path, const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    if (!c.ready() || !p) return kStatusError;
    s32 status = s32(vm_callMethod(nullptr, c.cm, "deleteNode",
                                   "(ILjava/lang/String;Ljava/lang/String;)I", txn, p, c.name));
    return clean() ? status : kStatusError;
}

void enumerate(uint32_t txn, const char* path, NqConfigEnumProc callback, void* user,
               const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    if (!c.ready() || !p || !callback) return;
    ObjHandle* names = c.frame.hold(word_ptr<ObjHandle>(vm_callMethod(
        nullptr, c.cm, "enumerate", "(ILjava/lang/String;Ljava/lang/String;)[Ljava/lang/String;",
        txn, p, c.name)));
    if (!clean()) return;
    for (u32 i = 0; names && i < handle_array_length(names); i++) {
        auto* s = word_ptr<ObjHandle>(object_data<u32>(names)[i]);
        if (!s) continue;
        char name[128];
        vm_stringToUtf8(s, name, sizeof name);
        callback(name, user);
    }
}

int32_t write_header(uint32_t txn, const char* path, const char* header, const void* data,
                     int32_t length, const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    ObjHandle* h = c.frame.string(header);
    if (length < 0 || (length && !data)) return kStatusError;
    ObjHandle* bytes = c.frame.bytes(data, u32(length));
    if (!c.ready() || !p || !h || !bytes) return kStatusError;
    s32 status = s32(vm_callMethod(nullptr, c.cm, "writeHeader",
                                   "(ILjava/lang/String;Ljava/lang/String;[BILjava/lang/String;)I",
                                   txn, p, h, bytes, length, c.name));
    return clean() ? status : kStatusError;
}

int32_t read_header(uint32_t txn, const char* path, const char* header, void* buffer,
                    int32_t* length, const NqConfigMgr*) {
    Call c;
    ObjHandle* p = c.frame.string(path);
    ObjHandle* h = c.frame.string(header);
    if (!c.ready() || !p || !h || !length || *length < 0) return kStatusError;
    ObjHandle* bytes =
        buffer && *length ? c.frame.hold(gc_newArray(kTypeByte, u32(*length))) : nullptr;
    ObjHandle* n = c.frame.ints(1);
    if (!n || (buffer && *length && !bytes)) return kStatusError;
    object_data<u32>(n)[0] = u32(*length);
    s32 status = s32(vm_callMethod(nullptr, c.cm, "readHeader",
                                   "(ILjava/lang/String;Ljava/lang/String;[B[ILjava/lang/String;)I",
                                   txn, p, h, bytes, n, c.name));
    return finish_read(status, bytes, n, bytes ? buffer : nullptr, length);
}

int32_t factory_reset(const NqConfigMgr*) {
    Call c;
    if (!c.ready()) return kStatusError;
    s32 status = s32(vm_callMethod(nullptr, c.cm, "factoryReset", "(Ljava/lang/String;)I", c.name));
    return clean() ? status : kStatusError;
}

uint32_t open_transaction(const NqConfigMgr*) {
    Call c;
    if (!c.ready()) return 0;
    u32 id = vm_callMethod(nullptr, c.cm, "openTransaction", "(Ljava/lang/String;)I", c.name);
    return clean() ? id : 0;
}

int32_t commit(uint32_t txn, const NqConfigMgr*) {
    Call c;
    if (!c.ready()) return kStatusError;
    s32 status = s32(vm_callMethod(nullptr, c.cm, "commit", "(ILjava/lang/String;)I", txn, c.name));
    return clean() ? status : kStatusError;
}

void rollback(uint32_t txn, const NqConfigMgr*) {
    Call c;
    if (c.ready()) vm_callMethod(nullptr, c.cm, "rollback", "(ILjava/lang/String;)V", txn, c.name);
    clean();
}

// No check: the Java side tells at commit.
const NqConfigMgr kPhoneStore = {
    kStoreName,  get_type,      read_node,        write_node, delete_node, enumerate, write_header,
    read_header, factory_reset, open_transaction, commit,     rollback,    nullptr};

} // namespace

bool DevRegisterPhoneConfigStore() {
    return NqConfigRegisterMgr(&kPhoneStore);
}
