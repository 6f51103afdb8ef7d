// The plug-in host: one counted information record per embedded object, driven through one of
// three operation tables chosen by the content's type: the glue's external plug-ins, images
// (drawn by the image drawables, so every operation does nothing and answers success) and plain
// text, shown inline here up to 4096 characters. Records, parameter lists and plug-in lists are
// engine memory handles held as 32-bit words.
#pragma once

#include <cstdint>

struct NqMID;

// Record states.
enum : uint32_t {
    kPluginIdle = 0,
    kPluginHeaders = 1,
    kPluginData = 2,
    kPluginRunning = 3,
    kPluginFailed = 4,
};
// Visibility.
enum : uint32_t { kPluginVisibilityUnset = 0, kPluginHidden = 1, kPluginShown = 2 };
// Transfer flags and play flags.
enum : uint32_t { kPluginNoStore = 1, kPluginNoTransfer = 2 };
enum : uint8_t { kPluginAutoPlay = 1, kPluginLoadAnyway = 2 };

// The information record (68 bytes in one handle, counted through the handle's uses).
struct PluginInfo {
    uint32_t element;     // the object element's descriptor, 0 for a record matching any
    uint32_t handle;      // the running instance (external) or the text state handle; 0 none
    uint32_t state;       // kPluginIdle .. kPluginFailed
    uint32_t plugin;      // the operation table (a word), 0 until chosen
    uint32_t visibility;  // kPluginVisibilityUnset, kPluginHidden, kPluginShown
    uint32_t params;      // parameter list handle
    uint32_t dataMID;     // the received data
    uint32_t typeMID;     // the content type text
    uint32_t srcMID;      // the source URL
    uint32_t nameMID;     // a name
    uint32_t locationMID; // the content location, used when there is no source URL
    uint32_t loadFlags;   // kPluginNoStore, kPluginNoTransfer
    uint32_t owner;       // the owning card context or object record
    int32_t length;       // announced content length, -1 none
    uint8_t playFlags;    // kPluginAutoPlay, kPluginLoadAnyway
    uint8_t open;         // set while the instance is set up
    uint8_t ownerHeld;    // the record holds a reference on its owner's handle
    uint8_t pad;
    uint32_t suspended; // while non-zero no operation is called on the instance
    uint32_t extraMID;  // a further handle owned by the record
};
static_assert(sizeof(PluginInfo) == 68);

// One parameter list entry: two tracked string handles.
struct PluginParam {
    uint32_t name;
    uint32_t value;
};
static_assert(sizeof(PluginParam) == 8);
// The device form of a parameter list: {name, value} addresses, closed by a pair of nulls.
struct PluginDevParam {
    const char* name;
    const char* value;
};

// A plug-in list held by an object record: the count and an array handle of record words.
struct PluginList {
    int32_t count;
    uint32_t info;
};

// The operation table: a kind word (0 built-in, 1 external) and ten operations.
struct PluginOps {
    uint32_t kind;
    uint32_t (*open)(uint32_t record);                // the instance, 0 on failure
    int32_t (*write)(uint32_t record, uint32_t data); // 1 taken, 0 failed
    int32_t (*end)(uint32_t record);                  // 1 done, 0 failed
    void (*size)(uint32_t instance, uint32_t owner, int16_t* width, int16_t* height,
                 int16_t available);
    void (*draw)(uint32_t instance, uint32_t owner, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t scrollX, int32_t scrollY);
    void (*stop)(uint32_t instance, uint32_t owner, uint32_t record);
    void (*show)(uint32_t instance, uint32_t owner, uint32_t record);
    void (*close)(uint32_t instance, uint32_t owner);
    void (*activate)(uint32_t instance, uint32_t owner, uint32_t record);
    void (*focus)(uint32_t instance, int32_t code, uint32_t owner); // 1 gained, 2 lost
};

extern const PluginOps kPluginExternalOps;
extern const PluginOps kPluginImageOps;
extern const PluginOps kPluginTextOps;

// The table of a content type (a handle of its text): external for a plug-in type (flags 0x800
// or 0x1000) with a registered service, images for image types, text for "text/", else none.
const PluginOps* PluginGetOpsForType(NqMID* type);
const PluginOps* PluginOpsForTypeText(const char* type);
const PluginOps* PluginOpsOf(const PluginInfo* p); // the record's table, or none
int32_t PluginIsExternalType(uint32_t record);

// Records. New: zero-filled with one reference and its owner, length -1; 0 when out of memory.
uint32_t PluginInfoCreate(uint32_t owner);
PluginInfo* PluginInfoGet(uint32_t record); // the record's data (null for 0)
void PluginInfoRetain(NqMID* record);
void PluginInfoRelease(NqMID* record);
void PluginInfoClose(uint32_t record);
void PluginInfoStop(uint32_t record);
void PluginInfoShow(uint32_t record);
// The owner's current plug-in, which PluginInfoClose releases when it is the closed record.
struct PluginOwner {
    uint32_t current;
};

// Plug-in lists.
void PluginListCloseAll(PluginList* list);
void PluginListRetain(PluginList* list);
void PluginListRelease(PluginList* list);
int32_t PluginListAppend(PluginList* list, uint32_t record); // one more reference; 0 failed

// Parameter lists. Add takes two strings (copied and bounded); the first of two equal names
// wins. Lists are counted; Release drops one reference (the last frees every string).
constexpr int32_t kPluginMaxParams = 64;
constexpr int32_t kPluginMaxParamText = 1024;
int32_t PluginParamListAdd(uint32_t* list, const char* name, const char* value);
int32_t PluginParamListCount(uint32_t list);
const char* PluginParamListFind(uint32_t list, const char* name); // null when absent
void PluginParamListRelease(uint32_t list);
// The device array: (entries + 1) pairs, filled with locked addresses, closed by two nulls.
uint32_t PluginParamArrayNew(uint32_t list);
void PluginParamArrayFill(uint32_t list, uint32_t array);
void PluginParamArrayDone(uint32_t list, uint32_t array);

// Text objects: the longest text shown.
constexpr int32_t kPluginTextMax = 4096;
const char* PluginTextOf(uint32_t instance); // the text state's text (null for none)
int32_t PluginTextComplete(uint32_t instance);

// Host tests: records and text states alive; the next `count` records asked for are refused
// as on a full engine budget (0 disarms).
int32_t plugin_records_alive();
int32_t plugin_text_states_alive();
void plugin_records_refuse(int32_t count);
