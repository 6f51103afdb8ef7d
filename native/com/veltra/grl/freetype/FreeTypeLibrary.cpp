// The natives of FreeTypeLibrary and FreeTypeFace: the shared library instance and faces opened
// from font files of the flash file system.
#include <ft2build.h>
#include FT_MODULE_H

#include "native/com/veltra/grl/freetype/ft_shared.h"
#include "native/java/lang/strings.h"
#include "native/stub_preamble.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"

namespace {

enum LibraryWord : u32 { kLibraryHandle = 0, kLibraryLock = 2 };
enum FaceWord : u32 { kFaceHandle = 1, kFaceLock = 3 };

u32* fields(u32 object) {
    return native_fields(native_object(object));
}

} // namespace

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeLibrary", "init", "()V", ftlib_init) {
    FT_Memory memory = ft_memory_new();
    fields(p[0])[kLibraryLock] = ptr_word(&ft_lock);
    lock_acquire(&ft_lock);
    FT_Library library = nullptr;
    if (!memory || FT_New_Library(memory, &library) != 0) {
        lock_release(&ft_lock);
        if (memory) efree(memory);
        ft_internal_error("unable to create freetype library instance");
        return p;
    }
    ft_library = library;
    FT_Add_Default_Modules(ft_library);
    fields(p[0])[kLibraryHandle] = ptr_word(ft_library);
    ft_memory = memory;
    lock_release(&ft_lock);
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeLibrary", "finalize", "()V", ftlib_finalize) {
    // The library's faces and sizes go with it; the raster pool is shared, so the lock is taken.
    u32 handle = fields(p[0])[kLibraryHandle];
    if (!handle) return p;
    lock_acquire(&ft_lock);
    FT_Done_Library(word_ptr<FT_LibraryRec_>(handle));
    if (ft_library == word_ptr<FT_LibraryRec_>(handle)) ft_library = nullptr;
    lock_release(&ft_lock);
    fields(p[0])[kLibraryHandle] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeFace", "init",
              "(Lcom/veltra/grl/freetype/FreeTypeLibrary;Ljava/lang/String;)V", ftface_init) {
    if (!p[1] || !p[2]) {
        vm_throwByClassName(nullptr, "java/lang/NullPointerException", nullptr);
        return p;
    }
    u32* f = fields(p[0]);
    f[kFaceLock] = ptr_word(&ft_lock);
    auto* lock = word_ptr<volatile LockWord>(f[kFaceLock]);
    FT_Face face = nullptr;
    FT_Error e = FT_Err_Out_Of_Memory;
    // Dead faces keep their memory until their finalizers run: out of memory, those are
    // collected and the open is tried once more.
    for (int attempt = 0; attempt < 2 && e == FT_Err_Out_Of_Memory; attempt++) {
        if (attempt) ft_reclaim_dead();
        const ObjHandle* path = native_object(p[2]);
        FT_Stream stream = ft_stream_openers.utf16(string_chars(path), u32(string_count(path)));
        if (!stream) {
            ft_internal_error("can not find font file");
            return p;
        }
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = stream;
        lock_acquire(lock);
        FT_Library library = word_ptr<FT_LibraryRec_>(fields(p[1])[kLibraryHandle]);
        e = FT_Open_Face(library, &args, 0, &face);
        if (e == 0) break;
        // FreeType closed the stream it was given.
        lock_release(lock);
    }
    if (e != 0) {
        kprintf("%s(): WARNING unable to open font FT_Open_Face() = 0x%ux\n",
                "com_veltra_grl_freetype_FreeTypeFace_init", unsigned(e));
        ft_internal_error("unable to open font");
        return p;
    }
    fields(p[0])[kFaceHandle] = ptr_word(face);
    e = FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    lock_release(lock);
    if (e != 0) {
        kprintf("%s(): WARNING FT_Select_Charmap() returned %d\n",
                "com_veltra_grl_freetype_FreeTypeFace_init", int(e));
        ft_internal_error("unable to select unicode charmap");
    }
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeFace", "finalize", "()V", ftface_finalize) {
    u32* f = fields(p[0]);
    if (!f[kFaceHandle]) return p;
    lock_acquire(&ft_lock);
    FT_Done_Face(word_ptr<FT_FaceRec_>(f[kFaceHandle]));
    lock_release(&ft_lock);
    fields(p[0])[kFaceHandle] = 0;
    return p;
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeFace", "getBitmapSizeCount", "()I",
              ftface_getBitmapSizeCount) {
    u32 handle = fields(p[0])[kFaceHandle];
    return native_return(p, handle ? u32(word_ptr<FT_FaceRec_>(handle)->num_fixed_sizes) : 0);
}

NATIVE_METHOD("com/veltra/grl/freetype/FreeTypeFace", "getBitmapSize", "(I)I",
              ftface_getBitmapSize) {
    u32 handle = fields(p[0])[kFaceHandle];
    s32 i = s32(p[1]);
    if (!handle) return native_return(p, 0);
    FT_Face face = word_ptr<FT_FaceRec_>(handle);
    if (i < 0 || i >= face->num_fixed_sizes) return native_return(p, 0);
    return native_return(p, u32(s32(face->available_sizes[i].size / 64)));
}
