// The natives of com.veltra.nih.tegic.T9Input (stack convention) over our T9 layer. Receiver
// words: 0 the text buffer (char[]), 1 the auxiliary buffer (byte[]), 2 the layer's record
// (byte[]), 4 the buffer size of the Chinese initialisation (16 bits), 5 and 7 two ints that
// must be equal for a selection to save the databases.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/nih/tegic/t9_natives.h"
#include "native/stub_preamble.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kText = 0, kAux = 1, kRecord = 2, kBufferSize = 4;
constexpr u32 kCapacity = 4096;
constexpr u32 kChineseHeader = 192 + 66 * 4;

u32* words(u32 receiver) {
    return native_fields(native_object(receiver));
}

ObjHandle* array(u32 receiver, u32 slot) {
    return native_object(words(receiver)[slot]);
}

// The receiver's record, or null when its array is missing or too small for the layer.
T9Record* record(u32 receiver) {
    ObjHandle* a = array(receiver, kRecord);
    if (!a || handle_array_length(a) < kT9RecordSize) return nullptr;
    return native_fields<T9Record>(a);
}

s32 field16(u32 receiver, u32 offset) {
    T9Record* r = record(receiver);
    return r ? s16(t9_u16(r, offset)) : 0;
}

void initFailed(u32 code) {
    kprintf("### CRITICAL ERROR in T9 ST9InitT9Core --  Error %d occurred while initializing T9 "
            "Core. \n",
            code);
    vm_throwByClassName(nullptr, "com/veltra/nih/tegic/T9Exception", "Initialization failed");
}

bool copyString(u16** slot, u32 string) {
    u32 count = 0;
    const u16* chars = vm_stringChars(native_object(string), &count);
    return copyToGlobal(slot, chars, count);
}

} // namespace

// initialize(int language, String ldb, int, String, String udb, String cdb)
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "initialize",
              "(ILjava/lang/String;ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
              t9input_initialize) {
    T9NativeState& s = t9_state;
    if (!copyString(&s.ldb_path, p[2]) || !s.ldb_path) {
        kprintf("#### FATAL ERROR in T9 -- could not set LDB pathname \n");
        vm_throwOutOfMemoryError();
        kprintf("\n**** FATAL ERROR in T9 -- ABORTING ST9Initialize with status = %d \n\n", 8);
        return p;
    }
    if (!copyString(&s.udb_path, p[5]) || !copyString(&s.cdb_path, p[6])) {
        kprintf("#### CRITICAL ERROR in T9 (memory resources exhausted) -- in copyToGlobal --  "
                "could not allocate psAuxBuf\n");
        vm_throwOutOfMemoryError();
    }
    s.language = u16(p[1]);
    u32 self = p[0];
    T9Record* r = record(self);
    ObjHandle* text = array(self, kText);
    ObjHandle* aux = array(self, kAux);
    u32 code = kT9StatError;
    if (r && text && aux) {
        u32 capacity =
            handle_array_length(text) < kCapacity ? handle_array_length(text) : kCapacity;
        code = T9AWInitialize(r, native_fields<u16>(text), native_fields<u8>(aux), capacity,
                              handle_array_length(aux), t9_handleRequest, LoadT9LDB);
    }
    if (code) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core -- T9AWInitialize failed with error code "
                "= %d\n",
                code);
        initFailed(code);
        return p;
    }
    if ((code = T9AWClear(r, t9_u16(r, kT9OffCapacity)))) {
        initFailed(code);
        return p;
    }
    if ((code = T9AWSetLanguage(r, s.language, 0, 0))) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core -- T9AWSetLanguage failed with error code "
                "= %d for primaryLdbNum = %d\n",
                code, s.language);
        initFailed(code);
        return p;
    }
    code = SetupT9DataBase(&s.udb, s.udb_path, kT9UdbSize, &s.udb_saved, "UDB");
    if (!s.udb) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core -- SetupT9DataBase failed for UDB with "
                "error code = %d\n",
                code);
        initFailed(code);
        return p;
    }
    if ((code = T9AWUdbActivate(r, s.udb, kT9UdbSize, 2, t9_u16(r, kT9OffDbLanguage)))) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core-- T9AWUdbActivate failed with error code "
                "= %d\n",
                code);
        initFailed(code);
        return p;
    }
    code = SetupT9DataBase(&s.cdb, s.cdb_path, kT9CdbSize, &s.cdb_saved, "CDB");
    if (!s.cdb) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core -- SetupT9DataBase failed for CDB with "
                "error code = %d\n",
                code);
        initFailed(code);
        return p;
    }
    if ((code = T9AWCdbActivate(r, s.cdb, kT9CdbSize, t9_u16(r, kT9OffDbLanguage)))) {
        kprintf("#### CRITICAL ERROR in T9 ST9InitT9Core-- T9AWCdbActivate failed with error code "
                "= %d\n",
                code);
        initFailed(code);
    }
    return p;
}

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "initializeChinese", "(ILjava/lang/String;)I",
              t9input_initializeChinese) {
    T9NativeState& s = t9_state;
    if (!s.chinese_path && !copyString(&s.chinese_path, p[2])) {
        kprintf("#### CRITICAL ERROR in T9 (memory resources exhausted) -- in copyToGlobal --  "
                "could not allocate psAuxBuf\n");
        vm_throwOutOfMemoryError();
    }
    u32 self = p[0];
    T9Record* r = record(self);
    ObjHandle* text = array(self, kText);
    ObjHandle* aux = array(self, kAux);
    if (!r || !text || !aux || handle_array_length(aux) < kChineseHeader)
        return native_return(p, kT9StatError);
    u32 size = u16(words(self)[kBufferSize]);
    if (size > handle_array_length(text)) size = handle_array_length(text);
    u32 code = T9CCInitialize(r, native_fields<u16>(text), native_fields<u8>(aux), size, 0,
                              t9_handleRequest, 9, t9_readChineseLdb);
    if (!code) code = T9CCSetLanguage(r, u16(p[1]), 0, 0);
    if (!code) code = T9CCOperation(r, 0, 0);
    return native_return(p, code);
}

// Record fields.
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "textLength", "()I", t9input_textLength) {
    return native_return(p, u32(field16(p[0], kT9OffLength)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "cursor", "()I", t9input_cursor) {
    return native_return(p, u32(field16(p[0], kT9OffCursor)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "wordStart", "()I", t9input_wordStart) {
    return native_return(p, u32(field16(p[0], kT9OffWordStart)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "wordLength", "()I", t9input_wordLength) {
    return native_return(p, u32(field16(p[0], kT9OffWordLength)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "candidateIndex", "()I", t9input_candidateIndex) {
    return native_return(p, u32(field16(p[0], kT9OffCandidate)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "mode", "()I", t9input_mode) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? t9_u32(r, kT9OffMode) : 0);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "requestValue", "()I", t9input_requestValue) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? t9_u32(r, kT9OffRequest) : 0);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "candidateCount", "()I", t9input_candidateCount) {
    return native_return(p, u32(field16(p[0], kT9OffCandidates)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "keyTextCount", "()I", t9input_keyTextCount) {
    return native_return(p, u32(field16(p[0], kT9OffKeyTextCount)));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "databaseWords", "()I", t9input_databaseWords) {
    return native_return(p, u32(u16(field16(p[0], kT9OffLdbWords))));
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "isUserWord", "()I", t9input_isUserWord) {
    return native_return(p, u32(field16(p[0], kT9OffFlags)) & 1);
}
