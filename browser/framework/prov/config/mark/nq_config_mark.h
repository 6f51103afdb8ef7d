// The "mark" manager: the user's bookmarks (browser/apps/bookmarks/NaBookmark.h) as keys of "mark:". It keeps no
// data of its own: every key names an operation on the bookmark store.
//
//   "deleteall"                               delete every folder and bookmark (a command)
//   "bookmark..F..N.delete|title|href|lock"   bookmark N (from 1) of folder F (0: the root)
//   "folders..F.delete|title|lock"            folder F (from 1) of the root
//   "totalBookmarks", "totalFolders"          counts (integers, read only)
//
// Folder F is the root's child F-1; bookmark N of a folder is its child after its folders, N-1.
// Titles and URLs are strings, locks the strings "1" and "0". Commands are never read: a
// command deletes only when it is written or deleted. Transactions are journals; their check
// pass writes every record into one waiting bookmark-store batch, which the commit makes durable
// (all records or none), and their changes reach the listeners only then; with the default
// store in the same transaction, the records are staged there first (below).
#pragma once

#include <cstdint>

#include "browser/framework/prov/config/store/nq_config_mgr.h"

extern const NqConfigMgr markStore;

enum NqConfigMarkCode : int32_t {
    kMarkDeleteAll = 0,
    kMarkBookmarkDelete = 1,
    kMarkBookmarkTitle = 2,
    kMarkBookmarkHref = 3,
    kMarkBookmarkLock = 4,
    kMarkFolderDelete = 5,
    kMarkFolderTitle = 6,
    kMarkFolderLock = 7,
    kMarkTotalBookmarks = 8,
    kMarkTotalFolders = 9,
};

struct NqConfigMarkKey {
    int32_t code;
    int32_t folder;
    int32_t bookmark;
};

// 0 and the parsed key; 4 (InvalidFormat) for a number of more than 9 digits or with a sign;
// 6 (StatusError) for anything else that is not a "mark:" key. The key is store-relative.
int32_t NqConfigMarkParseKey(const char* key, NqConfigMarkKey* out);

// The configuration service's start (the shared bookmark store dropped, the manager registered)
// and stop (the shared store released).
void NqConfigMarkStart();
void NqConfigMarkStop();

// A transaction that changes bookmarks and keys of the default store stages its bookmark
// records below this key in the default store's transaction, which commits first, and deletes
// the key once the bookmarks took them: the bookmarks keep the commit's number, so at the next
// start a staged commit they do not have yet is written again and one they have is dropped.
extern const char kNqConfigMarkPendingKey[];
// The start's part, once the default store is there.
void NqConfigMarkFinishStaged();
