// The engine's persistent records: four tables of numbered records held in memory handles, each
// record saved as a file of its own ("data_T_NNNNN") in the folder "/sys/wappersist" of the
// suite's file system. All records are read at start; a changed record is written back when it is
// closed or its table is flushed. Results: 0 success, -1 failure, unless said otherwise.
#pragma once

#include <cstdint>

enum : int32_t {
    kTVPersistTables = 4,
    kTVPersistLimit = 0x40000,     // bytes of all records of all tables together
    kTVPersistIndexRecord = 1,     // the index record of a table
    kTVPersistFirstRecord = 2,     // new records get the lowest free number from here up
    kTVPersistLastRecord = 65534,
};
enum : int32_t { kTVPersistRead = 0, kTVPersistUpdate = 1, kTVPersistWrite = 2 };

// Drops what the tables hold (without writing it) and loads every record file of the folder.
// A file that cannot be read is skipped and counted; its number is never handed out and its
// file never deleted while this start runs.
void TVPersistLoad();
int32_t TVPersistCreate(int32_t table); // the new record's number, 0 when none could be made
int32_t TVPersistOpen(int32_t table, int32_t number, int32_t mode);
int32_t TVPersistClose(int32_t table, int32_t number); // -1 also when writing it back failed
int32_t TVPersistRead(int32_t table, int32_t number, int32_t offset, void* buffer, int32_t length);
int32_t TVPersistUpdate(int32_t table, int32_t number, int32_t offset, const void* data,
                        int32_t length);
int32_t TVPersistWrite(int32_t table, int32_t number, int32_t offset, const void* data,
                       int32_t length);
int32_t TVPersistDelete(int32_t table, int32_t number);
int32_t TVPersistExists(int32_t table, int32_t number); // 1 or 0
int32_t TVPersistSize(int32_t table, int32_t number);   // bytes, -1 when it does not exist
// Enumeration in slot order, the index record left out: the first record, the next after a
// given one; 0 at the end (or when the given one does not exist).
int32_t TVPersistFirstId(int32_t table);
int32_t TVPersistNextId(int32_t table, int32_t number);
int32_t TVPersistIndexId(int32_t table); // 1
int32_t TVPersistFlushTable(int32_t table); // -1 when a record could not be written back
int32_t TVPersistFlushAll();                // writes back and frees every record
int32_t TVPersistFreeSpace();
// Files of the last load that could not be read.
int32_t TVPersistUnreadable();
