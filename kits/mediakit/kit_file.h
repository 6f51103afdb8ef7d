// The kit's file object: one media file of the file port, with the kit's open flags turned into
// a mode text. An object made from another shares that one's file and is borrowed: closing it
// only flushes.
#pragma once

#include "kits/mediakit/kit_alloc.h"
#include "ruda/port/types.h"

struct VeltraFile;

enum : u32 {
    KIT_FILE_READ = 0x01,
    KIT_FILE_WRITE = 0x02,
    KIT_FILE_APPEND = 0x04,
    KIT_FILE_READ_UPDATE = 0x20,
};
enum : s32 { KIT_SEEK_SET = 0, KIT_SEEK_CUR = 1, KIT_SEEK_END = 2 };
constexpr u32 KIT_FILE_CACHE_MAX = 32768;

class KitFile {
  public:
    KIT_HEAP_OBJECT
    KitFile() = default;
    explicit KitFile(KitFile* shared); // borrows shared's media file
    ~KitFile();

    void set_cache_size(u32 bytes) {
        cache_ = bytes > KIT_FILE_CACHE_MAX ? KIT_FILE_CACHE_MAX : bytes;
    }
    u32 cache_size() const { return cache_; }
    bool borrowed() const { return borrowed_; }
    VeltraFile* media_file() const { return holder_ ? *holder_ : nullptr; }

    s32 open(const u16* path, u32 flags); // 0 when a file was opened, else -1
    s32 open_descriptor(s32 descriptor);  // -1: not offered
    u32 read(void* buffer, u32 size, u32 count);
    u32 write(const void* buffer, u32 size, u32 count);
    s32 seek(s32 offset, s32 origin);
    s32 tell();
    s32 flush();
    s32 end_of_file();
    s32 close();
    static u32 remove(const u16* path);
    // The mode text of the open flags.
    static const char* mode_of(u32 flags);

  private:
    s32 result_ = 0;
    u32 cache_ = 0;
    u32 flags_ = 0;
    VeltraFile** holder_ = nullptr; // made with the kit's allocator
    bool borrowed_ = false;
};
