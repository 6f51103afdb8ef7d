// MinML natives (stack convention): the document loop of doParse over a MinMLBuffer, and the
// buffer's own operations. MinMLBuffer's words: 3 next index, 4 end of the valid input, 5 the
// char[] (saved characters at its front, then input), 6 the Reader, 7 the owner (its word 3 the
// growth step), 8 count of saved characters, 9 a word for the getter, 11 whether the last saved
// character was character data. MinML's words 5 and 6 are the line and column.
#include <cstring>

#include "jvm/runtime/javacall.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/nih/minml/minml_machine.h"
#include "native/stub_preamble.h"

namespace {

enum : u32 { kNext = 3, kEnd = 4, kChars = 5, kReader = 6, kOwner = 7, kCount = 8, kWord = 9,
             kWritten = 11 };
enum : u32 { kLine = 5, kColumn = 6 };
constexpr u32 kGrowthWord = 3;
constexpr s32 kDefaultGrowth = 256;

u32* words(ObjHandle* h) {
    return native_fields(h);
}

s32 growth_step(ObjHandle* buffer) {
    ObjHandle* owner = native_object(words(buffer)[kOwner]);
    s32 step = owner ? s32(words(owner)[kGrowthWord]) : 0;
    return step > 0 ? step : kDefaultGrowth;
}

// Replaces the buffer's array by one step larger, keeping its first keep characters.
bool grow(ObjHandle* buffer, u32 keep) {
    ObjHandle* old = native_object(words(buffer)[kChars]);
    u32 length = old ? handle_array_length(old) : 0;
    u32 size = length + u32(growth_step(buffer));
    ObjHandle* chars = gc_newArray(kTypeChar, size);
    if (!chars) {
        vm_throwOutOfMemoryError();
        return false;
    }
    old = native_object(words(buffer)[kChars]);
    if (keep > length) keep = length;
    if (old && keep) memcpy(native_fields<u16>(chars), native_fields<u16>(old), keep * 2);
    words(buffer)[kChars] = ptr_word(chars);
    return true;
}

// Appends a saved character. The saved characters never run past the array, nor over input not
// yet read (which a reference or a CDATA end can catch up with after a refill): the array grows,
// and the unread input moves up by one.
bool save(ObjHandle* buffer, u16 c, bool written) {
    u32* w = words(buffer);
    ObjHandle* chars = native_object(w[kChars]);
    u32 length = chars ? handle_array_length(chars) : 0;
    u32 count = w[kCount], next = w[kNext], end = w[kEnd] < length ? w[kEnd] : length;
    bool overlap = next < end && count >= next;
    u32 needed = overlap ? end + 1 : count + 1;
    if (needed > length) {
        if (!grow(buffer, count > end ? count : end)) return false;
        w = words(buffer);
        chars = native_object(w[kChars]);
    }
    u16* data = native_fields<u16>(chars);
    if (overlap) {
        memmove(data + next + 1, data + next, (end - next) * 2);
        w[kNext] = next + 1;
        w[kEnd] = end + 1;
    }
    w[kWritten] = written;
    data[w[kCount]++] = c;
    return true;
}

// The next input character, -1 at the end of input, kMinmlFail with an exception pending.
s32 buffer_read(ExecEnv* env, ObjHandle* buffer) {
    u32* w = words(buffer);
    if (w[kNext] < w[kEnd]) {
        ObjHandle* chars = native_object(w[kChars]);
        if (chars && w[kEnd] <= handle_array_length(chars))
            return native_fields<u16>(chars)[w[kNext]++];
    }
    if (w[kCount]) {
        if (w[kWritten]) {
            vm_callMethod(env, buffer, "_flush", "()V");
            if (vm_exceptionPending()) return kMinmlFail;
        } else {
            ObjHandle* chars = native_object(w[kChars]);
            u32 length = chars ? handle_array_length(chars) : 0;
            if (s64(w[kCount]) >= s64(length) - growth_step(buffer) &&
                !grow(buffer, w[kCount]))
                return kMinmlFail;
        }
    }
    w = words(buffer);
    ObjHandle* chars = native_object(w[kChars]);
    // _flush may leave the saved characters where they were: room for input comes first.
    if (!chars || w[kCount] >= handle_array_length(chars)) {
        if (!grow(buffer, w[kCount])) return kMinmlFail;
        w = words(buffer);
        chars = native_object(w[kChars]);
    }
    ObjHandle* reader = native_object(w[kReader]);
    if (!reader) {
        vm_throwNullPointerException(nullptr);
        return kMinmlFail;
    }
    u32 count = w[kCount];
    u32 room = handle_array_length(chars) - count;
    s32 n = s32(vm_callMethod(env, reader, "read", "([CII)I", chars, s32(count), s32(room)));
    if (vm_exceptionPending()) return kMinmlFail;
    // A reader that gives nothing for a request of room is at its end, whatever it answers.
    if (n <= 0) return kMinmlEnd;
    if (u32(n) > room) n = s32(room);
    w = words(buffer);
    chars = native_object(w[kChars]);
    w[kEnd] = count + u32(n);
    w[kNext] = count;
    return native_fields<u16>(chars)[w[kNext]++];
}

ObjHandle* take_string(ObjHandle* buffer) {
    u32* w = words(buffer);
    ObjHandle* chars = native_object(w[kChars]);
    u32 count = chars ? w[kCount] : 0;
    ObjHandle* s = vm_newStringFromChars(count ? native_fields<u16>(chars) : nullptr, count);
    if (!s) {
        vm_throwOutOfMemoryError();
        return nullptr;
    }
    words(buffer)[kCount] = 0;
    return s;
}

// The document of one doParse call: the parser, its lists and attribute list and the buffer.
class JavaDocument final : public MinmlDocument {
  public:
    JavaDocument(ObjHandle* parser, ObjHandle* names, ObjHandle* values, ObjHandle* attributes,
                 ObjHandle* buffer)
        : parser_(parser), names_(names), values_(values), attributes_(attributes),
          buffer_(buffer) {}

    s32 read() override { return buffer_read(nullptr, buffer_); }
    bool save(u16 c, bool written) override { return ::save(buffer_, c, written); }
    void clear() override { words(buffer_)[kCount] = 0; }
    bool take_name() override {
        name_ = take_string(buffer_);
        return name_ != nullptr;
    }
    bool add_name() override { return add(names_); }
    bool add_value() override { return add(values_); }
    bool start_tag() override {
        vm_callMethod(nullptr, parser_, "doParseCase1",
                      "(Ljava/lang/String;Lorg/xml/sax/AttributeList;Ljava/util/ArrayList;"
                      "Ljava/util/ArrayList;Lcom/veltra/nih/minml/MinMLBuffer;)V",
                      name_, attributes_, names_, values_, buffer_);
        return !vm_exceptionPending();
    }
    s32 end_tag(u16 c) override {
        u32 done = vm_callMethod(nullptr, parser_, "doParseCase2",
                                 "(ILjava/lang/String;Lcom/veltra/nih/minml/MinMLBuffer;)Z", s32(c),
                                 name_, buffer_);
        if (vm_exceptionPending()) return -1;
        return done ? 1 : 0;
    }
    bool flush() override {
        vm_callMethod(nullptr, buffer_, "flush", "()V");
        return !vm_exceptionPending();
    }
    bool fatal(const char* message, s32 line, s32 column) override {
        ObjHandle* text = vm_newStringFromUtf8(message);
        if (!text) return false;
        vm_callMethod(nullptr, parser_, "fatalError", "(Ljava/lang/String;II)V", text, line,
                      column);
        return !vm_exceptionPending();
    }
    void position(s32 line, s32 column) override {
        u32* w = words(parser_);
        w[kLine] = u32(line);
        w[kColumn] = u32(column);
    }

  private:
    bool add(ObjHandle* list) {
        ObjHandle* s = take_string(buffer_);
        if (!s) return false;
        vm_callMethod(nullptr, list, "add", "(Ljava/lang/Object;)Z", s);
        return !vm_exceptionPending();
    }

    ObjHandle* parser_;
    ObjHandle* names_;
    ObjHandle* values_;
    ObjHandle* attributes_;
    ObjHandle* buffer_;
    ObjHandle* name_ = nullptr;
};

} // namespace

// clang-format off
NATIVE_METHOD("com/veltra/nih/minml/MinML", "doParse", "(Ljava/io/Reader;Ljava/util/ArrayList;Ljava/util/ArrayList;Lorg/xml/sax/AttributeList;Lcom/veltra/nih/minml/MinMLBuffer;)V", minml_doParse) {
    // clang-format on
    ObjHandle* names = native_object(p[2]);
    ObjHandle* values = native_object(p[3]);
    ObjHandle* attributes = native_object(p[4]);
    ObjHandle* buffer = native_object(p[5]);
    if (!names || !values || !buffer) {
        vm_throwNullPointerException(nullptr);
        return p;
    }
    JavaDocument doc(native_object(p[0]), names, values, attributes, buffer);
    minml_parse(&doc);
    return p;
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "read", "()I", minmlbuffer_read) {
    s32 c = buffer_read(nullptr, native_object(p[0]));
    return native_return(p, u32(c == kMinmlFail ? -1 : c));
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "write", "(I)V", minmlbuffer_write) {
    save(native_object(p[0]), u16(p[1]), true);
    return p;
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "saveChar", "(C)V", minmlbuffer_saveChar) {
    save(native_object(p[0]), u16(p[1]), false);
    return p;
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "getString", "()Ljava/lang/String;",
              minmlbuffer_getString) {
    return native_returnObject(p, take_string(native_object(p[0])));
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "reset", "()V", minmlbuffer_reset) {
    words(native_object(p[0]))[kCount] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/nih/minml/MinMLBuffer", "getMark", "()I", minmlbuffer_getMark) {
    return native_return(p, words(native_object(p[0]))[kWord]);
}
