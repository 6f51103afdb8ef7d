// What the file natives of the FAT, flash and RAM volumes share: the word slots of their Java
// objects, counted paths, argument checks of transfers and positions, and the growable list
// in which a directory's entries are gathered.
#pragma once

#include "native/stub_preamble.h"
#include "ruda/port/errors/errors.h"

namespace filenat {

// Instance words of a Java object given as an argument word.
inline u32* slots(u32 object) {
    return native_fields(native_object(object));
}

// A path as counted UTF-16 text (never NUL-terminated).
struct Path {
    const u16* chars;
    u32 count;
};
// The String's text; false for a null String.
bool path_of(u32 string, Path* out);
// Whether every component of the path is a name: no empty component, no "." or "..", no
// leading or trailing "/" (the class library resolves those before it calls; a path that still
// has them would walk out of the volume through the directories' dot entries).
bool path_plain(const Path& p);
// The part before the last "/" (count 0: the root) and the last component.
void path_split(const Path& p, Path* parent, Path* last);

// The checked array range of a transfer (array, offset, length): the first byte, or null with
// java/lang/NullPointerException (npe_message, may be null) or bounds_class raised.
u8* transfer_range(u32 array, s32 offset, s32 length, const char* npe_message,
                   const char* bounds_class);

// A position or length argument: false with java/io/IOException raised when it is negative
// (negative_message) or when it does not fit the 31 bits of the file systems' positions
// ("too_large_message"); never cut to its low word.
bool position_arg(s64 value, const char* negative_message, const char* too_large_message,
                  s32* out);

// Raises class_name with the formatted message (null: none).
void raise(const char* class_name, const char* format = nullptr, ...);

// A growable array of pointers from the kernel heap, starting at 32 and doubling.
struct PtrList {
    void** items = nullptr;
    u32 count = 0;
    u32 capacity = 0;
    bool push(void* item); // false when the heap has no room
    void free();
};

// A new String[] of n elements, or null with OutOfMemoryError raised.
ObjHandle* new_string_array(u32 n);
// A new array of n objects of class clazz, or null with OutOfMemoryError raised.
ObjHandle* new_object_array(ObjHandle* clazz, u32 n);

// A child path: parent + "/" (only when parent is not empty) + name into buffer of capacity
// units; false (nothing written past the buffer) when it does not fit.
bool child_path(const Path& parent, const u16* name, u32 name_count, u16* buffer, u32 capacity,
                u32* count);

// The two-word Java attribute bits.
enum : u32 { kAttrReadable = 2, kAttrWritable = 4, kAttrHidden = 8 };

} // namespace filenat
