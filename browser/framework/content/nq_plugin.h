// The row object of the suite's lists: one row's strings, images and integers, made on demand
// by a provider and owned (deleted) by the data source that keeps it. Not reference counted.
#pragma once

#include <cstdint>

#include "browser/framework/text/nq_string.h"

class NqDataSource;
class NqEvent;
class NqImage;

class NqPlugin {
  public:
    virtual ~NqPlugin() = default;
    virtual bool getString(NqString* out, int32_t number) = 0;
    // A new reference, or nil.
    virtual NqImage* getImage(int32_t number) = 0;
    virtual int32_t getInteger(int32_t number) = 0;
    // Rows that can be edited implement these; the base reports the call and does nothing.
    virtual void setString(int32_t number, const char* text);
    virtual void setImage(int32_t number, NqImage* image);
    virtual void setInteger(int32_t number, int32_t value);
    // An event a view addressed to the row (through its data source); the base takes none.
    virtual bool handleEvent(NqDataSource* source, NqEvent* event);
};
