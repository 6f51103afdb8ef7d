// The soundness of a zip archive as a whole, checked before anything of it is written.
#include <cstring>

#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/unzip.h"

bool zipMemberPathSafe(const char* name, u32 length) {
    if (!name || length == 0 || length >= kZipPathMax || name[0] == '/' || memchr(name, 0, length))
        return false;
    for (u32 i = 0; i + 1 < length; i++)
        if (name[i] == '.' && name[i + 1] == '.' && (i == 0 || name[i - 1] == '/') &&
            (i + 2 == length || name[i + 2] == '/'))
            return false;
    return true;
}

ErrorCode zipCheckArchive(ZipArchive* archive) {
    for (u32 i = 0; i < archive->member_count; i++) {
        u32 length;
        const char* name = zipMemberName(archive, i, &length);
        if (!zipMemberPathSafe(name, length)) {
            kprintf("zip member %d: unsafe name\n", int(i));
            return kZipDamaged;
        }
        s32 size = 0;
        void* data = extractFromZip(archive, i, &size);
        if (is_error_ptr(data)) {
            kprintf("zip member %d <%.*s>: %R\n", int(i), int(length), name, ptr_word(data));
            return kZipDamaged;
        }
        bool directory = size == -1;
        if (data) efree(data);
        // A directory is named as one; a member named as a directory holds nothing.
        bool named_directory = name[length - 1] == '/';
        if ((directory && !named_directory) || (!directory && named_directory && size != 0)) {
            kprintf("zip member %d <%.*s>: directory flag and name disagree\n", int(i),
                    int(length), name);
            return kZipDamaged;
        }
    }
    return 0;
}
