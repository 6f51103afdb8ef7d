// The store behind the settings screens: values read and written by key (the configuration
// store by default) and the two things only the application knows, the tree of settings it
// shows and the default icons of its elements.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"

class NqImage;
class NqRODom;
class NqString;

class NaSettingsStore : public NqRefCnt {
  public:
    // Default icon kinds.
    enum IconKind : int32_t { kListIcon = 0, kOtherIcon = 1 };

    virtual bool getString(const char* key, NqString* out);
    virtual bool setString(const char* key, const char* text);
    virtual bool getInt(const char* key, int32_t* out);
    virtual bool setInt(const char* key, int32_t value);
    // A missing key reads false (and answers false).
    virtual bool getBool(const char* key, bool* out);
    virtual bool setBool(const char* key, bool value);
    // Around a batch of writes; nothing by default.
    virtual void beginChanges() {}
    virtual void endChanges() {}
    // Fills the DOM with the tree of settings; false when there is none.
    virtual bool loadTree(NqRODom* dom) = 0;
    // A new reference, or nil.
    virtual NqImage* getDefaultIcon(int32_t kind) = 0;
};
