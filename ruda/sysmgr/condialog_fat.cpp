// The dialog that picks a file of the default FAT volume's root.
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/sysmgr/condialog.h"

namespace {

constexpr u32 kMaxChoices = 256, kMaxName = 255;
const char kDirMark[] = " ...";

// Entries a person picks from: neither hidden, nor labels, nor named with a leading ".".
bool listed(const FatEntry* e) {
    u32 n;
    const u16* name = fat_entry_name(e, &n);
    if (fat_entry_is_dot(e) || !n || name[0] == '.') return false;
    return !(fat_entry_attributes(e) & (kFatAttrHidden | kFatAttrLabel));
}

u16* wide_copy(const u16* name, u32 n) {
    u16* copy = static_cast<u16*>(emalloc((n + 1) * 2));
    if (is_error_ptr(copy)) return nullptr;
    for (u32 i = 0; i < n; i++)
        copy[i] = name[i];
    copy[n] = 0;
    return copy;
}

bool same(const u16* wide, const u16* name, u32 n) {
    u32 i = 0;
    for (; i < n && wide[i]; i++)
        if (wide[i] != name[i]) return false;
    return i == n && !wide[i];
}

// The n-th listed entry of the root (a reference for the caller), or null.
FatEntry* listed_entry(FatEntry* root, s32 index) {
    FatFile* dir = fat_opendir(root, kFatRead);
    if (is_error_ptr(dir)) return nullptr;
    FatEntry* found = nullptr;
    s32 i = 0;
    while (FatEntry* e = fat_readdir(dir)) {
        if (is_error_ptr(e)) break;
        if (listed(e) && i++ == index) {
            found = e;
            break;
        }
        fat_entry_put(e);
    }
    fat_closedir(dir);
    return found;
}

} // namespace

u16* con_pick_fat_file(const u16* default_name) {
    FatEntry* root = fat_lookup(nullptr, nullptr, 0);
    if (is_error_ptr(root) || !root) {
        con_error_code("No FAT filesystems present", root ? ptr_word(root) : kFatNoVolume);
        return nullptr;
    }
    char** texts = static_cast<char**>(emallocz(kMaxChoices * sizeof(char*)));
    if (is_error_ptr(texts)) {
        fat_entry_put(root);
        return nullptr;
    }
    s32 count = 0, preset = -1;
    if (FatFile* dir = fat_opendir(root, kFatRead); !is_error_ptr(dir)) {
        while (FatEntry* e = fat_readdir(dir)) {
            if (is_error_ptr(e)) break;
            if (listed(e) && count < s32(kMaxChoices)) {
                u32 n;
                const u16* name = fat_entry_name(e, &n);
                if (n > kMaxName) n = kMaxName;
                bool directory = fat_entry_attributes(e) & kFatAttrDirectory;
                char* t = static_cast<char*>(emalloc(n + sizeof kDirMark));
                if (!is_error_ptr(t)) {
                    for (u32 i = 0; i < n; i++)
                        t[i] = char(name[i]); // narrowed to 8 bits
                    t[n] = 0;
                    if (directory)
                        for (u32 i = 0; i < sizeof kDirMark; i++)
                            t[n + i] = kDirMark[i];
                    if (default_name && !directory && same(default_name, name, n)) preset = count;
                    texts[count++] = t;
                }
            }
            fat_entry_put(e);
        }
        fat_closedir(dir);
    }
    u16* result = nullptr;
    if (count == 0) {
        con_error("No files available");
    } else {
        if (preset >= 0) con_dialog_set_default(preset);
        s32 chosen = con_dialog("Select file: /", nullptr, texts, count);
        if (chosen >= 0 && chosen == preset) {
            u32 n = 0;
            while (default_name[n])
                n++;
            result = wide_copy(default_name, n);
        } else if (chosen >= 0) {
            if (FatEntry* e = listed_entry(root, chosen)) {
                if (!(fat_entry_attributes(e) & kFatAttrDirectory)) {
                    u32 n;
                    const u16* name = fat_entry_name(e, &n);
                    result = wide_copy(name, n);
                }
                fat_entry_put(e);
            }
        }
    }
    for (s32 i = 0; i < count; i++)
        efree(texts[i]);
    efree(texts);
    fat_entry_put(root);
    return result;
}
