// The application table: constant rows {name function, factory, attribute word, launch mode},
// the device layer's rows first, then the suite's. Mode 1 reuses a running instance, mode 2
// always makes a new one.
#pragma once

#include <cstdint>

class NqApplication;
using NqApplicationFactory = NqApplication* (*)();

struct NqAppTableRow {
    const char* (*name)();
    NqApplicationFactory factory;
    uint32_t attributes;
    uint32_t mode;
};

class NqAppTable {
  public:
    enum Mode : uint32_t { kSingleInstance = 1, kMultiInstance = 2 };
    // A cursor over both tables: First gives the first row (nil for none), Next the row after
    // the given one (nil after the last, and for a cursor into neither table, refused).
    static const NqAppTableRow* First();
    static const NqAppTableRow* Next(const NqAppTableRow* row);
    // The first row whose name equals the given one byte for byte, or nil.
    static const NqAppTableRow* Find(const char* name);
    static int32_t Count();
};

// The device layer's rows and start-up choices.
int32_t DevGetDeviceAppCount();
const NqAppTableRow* DevGetDeviceAppTable();
NqApplicationFactory DevGetRootAppFactory();
const char* DevGetStartupAppName();
