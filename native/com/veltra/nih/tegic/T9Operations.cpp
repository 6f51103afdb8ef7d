// The natives of com.veltra.nih.tegic.T9Input that run one operation of our T9 layer on the
// receiver's record (word 2) and answer its status, the selection with its database save, and
// the copies out of the record.
#include <cstring>

#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/nih/tegic/t9_natives.h"
#include "native/stub_preamble.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/print/print.h"

namespace {

constexpr u32 kRecord = 2, kSaveEpoch = 5, kEditEpoch = 7;

T9Record* record(u32 receiver) {
    ObjHandle* a = native_object(native_fields(native_object(receiver))[kRecord]);
    if (!a || handle_array_length(a) < kT9RecordSize) return nullptr;
    return native_fields<T9Record>(a);
}

u32* run(u32* p, u32 (*op)(T9Record*)) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? op(r) : kT9StatNoInit);
}

u32* mode(u32* p, u32 bits, bool on) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9AWSetMode(r, bits, on) : kT9StatNoInit);
}

// Saves a database whose change counter passed the one last saved.
void saveIfChanged(bool (*counter)(const T9Record*, u16*), T9Record* r, u16* saved,
                   const u8* buffer, u32 size, const u16* path) {
    u16 now;
    if (!buffer || !counter(r, &now) || now <= *saved) return;
    *saved = now;
    if (!t9_saveFile(u32(ffs_user_volume()), path, buffer, size))
        kprintf("#### T9 -- could not save a database of %d bytes\n", size);
}

} // namespace

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "key", "(I)I", t9input_key) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9AWKey(r, p[1]) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "setCandidate", "(I)I", t9input_setCandidate) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9AWSetCandidate(r, p[1]) : kT9StatNoInit);
}

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "shiftOn", "()I", t9input_shiftOn) {
    return mode(p, kT9ModeShift, true);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "shiftOff", "()I", t9input_shiftOff) {
    return mode(p, kT9ModeShift, false);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "capsOn", "()I", t9input_capsOn) {
    return mode(p, kT9ModeCaps, true);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "capsOff", "()I", t9input_capsOff) {
    return mode(p, kT9ModeCaps, false);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "multiTapOn", "()I", t9input_multiTapOn) {
    return mode(p, kT9ModeMultiTap, true);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "multiTapOff", "()I", t9input_multiTapOff) {
    return mode(p, kT9ModeMultiTap, false);
}

namespace {

// Word completion: the current word's candidates are made again under the new mode.
u32* completion(u32* p, bool on) {
    T9Record* r = record(p[0]);
    if (!r) return native_return(p, kT9StatNoInit);
    u32 status = T9AWSetMode(r, kT9ModeCompletion, on);
    if (!status && t9_u16(r, kT9OffKeyCount)) status = T9AWSetCandidate(r, 0);
    return native_return(p, status);
}

} // namespace

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "completionOn", "()I", t9input_completionOn) {
    return completion(p, true);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "completionOff", "()I", t9input_completionOff) {
    return completion(p, false);
}

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "classifierOn", "()I", t9input_classifierOn) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9AWSetClassifier(r, t9_classifyChar) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "classifierOff", "()I", t9input_classifierOff) {
    return mode(p, kT9ModeClassifier, false);
}

NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "tapTimeout", "()I", t9input_tapTimeout) {
    T9Record* r = record(p[0]);
    if (!r) return native_return(p, kT9StatNoInit);
    u32 status = T9AWTapTimeout(r);
    memset(reinterpret_cast<u8*>(r) + kT9OffRequest, 0, 4);
    return native_return(p, status);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "flush", "()I", t9input_flush) {
    return run(p, T9AWFlush);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "nextCandidate", "()I", t9input_nextCandidate) {
    return run(p, T9AWNextCandidate);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "previousCandidate", "()I",
              t9input_previousCandidate) {
    return run(p, T9AWPreviousCandidate);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "backspace", "()I", t9input_backspace) {
    return run(p, T9AWBackspace);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "deleteAll", "()I", t9input_deleteAll) {
    return run(p, T9AWDeleteAll);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "clear", "(I)I", t9input_clear) {
    T9Record* r = record(p[0]);
    s32 n = s32(p[1]);
    return native_return(p, r ? T9AWClear(r, n > 0 ? u32(n) : 0) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "moveCursor", "(II)I", t9input_moveCursor) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9AWCursor(r, p[1], s32(p[2])) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "insert", "(Ljava/lang/String;)I", t9input_insert) {
    T9Record* r = record(p[0]);
    u32 count = 0;
    const u16* chars = vm_stringChars(native_object(p[1]), &count);
    return native_return(p, r ? T9AWInsert(r, chars, count) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "addWord", "(Ljava/lang/String;)I", t9input_addWord) {
    T9Record* r = record(p[0]);
    u32 count = 0;
    const u16* chars = vm_stringChars(native_object(p[1]), &count);
    return native_return(p, r ? T9AWUdbAdd(r, chars, count) : kT9StatNoInit);
}

// keyChars(int key, int kind, char[] out, short[] count): at most out's length characters.
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "keyChars", "(II[C[S)I", t9input_keyChars) {
    T9Record* r = record(p[0]);
    ObjHandle* out = native_object(p[3]);
    ObjHandle* count = native_object(p[4]);
    if (!r) return native_return(p, kT9StatNoInit);
    u32 max = out ? handle_array_length(out) : 0;
    u32 n = 0;
    u32 status = T9AWKeyChars(r, p[1], p[2], max ? native_fields<u16>(out) : nullptr, max, &n);
    if (count && handle_array_length(count)) native_fields<u16>(count)[0] = u16(n);
    return native_return(p, status);
}

// The Chinese module's operations (none is part of our layer: they answer its status).
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "chineseNext", "()I", t9input_chineseNext) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9CCOperation(r, 1, 0) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "chinesePrevious", "()I", t9input_chinesePrevious) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9CCOperation(r, 2, 0) : kT9StatNoInit);
}
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "chineseSelect", "(I)I", t9input_chineseSelect) {
    T9Record* r = record(p[0]);
    return native_return(p, r ? T9CCOperation(r, 3, p[1]) : kT9StatNoInit);
}

// The selection, then the databases saved when their counters grew (receiver words 5 and 7
// equal).
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "select", "()I", t9input_select) {
    T9Record* r = record(p[0]);
    if (!r) return native_return(p, kT9StatNoInit);
    u32 status = T9AWSelect(r);
    u32* w = native_fields(native_object(p[0]));
    if (w[kSaveEpoch] == w[kEditEpoch]) {
        T9NativeState& s = t9_state;
        saveIfChanged(T9AWUdbCounter, r, &s.udb_saved, s.udb, kT9UdbSize, s.udb_path);
        saveIfChanged(T9AWCdbCounter, r, &s.cdb_saved, s.cdb, kT9CdbSize, s.cdb_path);
    }
    return native_return(p, status);
}

// copyKeyText(int count, char[] out): the characters of the last key, clipped to the record's
// text and to out's length.
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "copyKeyText", "(I[C)V", t9input_copyKeyText) {
    T9Record* r = record(p[0]);
    ObjHandle* out = native_object(p[2]);
    s32 count = s32(p[1]);
    if (!r || !out || count <= 0) return p;
    u32 n = u32(count);
    if (n > kT9KeyText) n = kT9KeyText;
    if (n > handle_array_length(out)) n = handle_array_length(out);
    memcpy(native_fields<u16>(out), reinterpret_cast<const u8*>(r) + kT9OffKeyText, n * 2);
    return p;
}

// word8(short[] offset, short[] length): where the current word's 8-bit text lies in the
// record, and its length.
NATIVE_METHOD("com/veltra/nih/tegic/T9Input", "word8", "([S[S)V", t9input_word8) {
    T9Record* r = record(p[0]);
    ObjHandle* offset = native_object(p[1]);
    ObjHandle* length = native_object(p[2]);
    if (!r) return p;
    const u8* text = reinterpret_cast<const u8*>(r) + kT9OffWord8;
    u32 n = 0;
    while (n < kT9Word8Size - 1 && text[n])
        n++;
    if (offset && handle_array_length(offset)) native_fields<u16>(offset)[0] = kT9OffWord8;
    if (length && handle_array_length(length)) native_fields<u16>(length)[0] = u16(n);
    return p;
}
