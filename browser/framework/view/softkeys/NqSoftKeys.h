// Soft keys: what the handset's soft keys and their overflow menu offer. A set is an ordered,
// reference-counted list of entries (commands, events, procedures, cascades of a nested set,
// separators and markers); the view layer that shows a set is asked to refresh whenever an
// entry changes. The soft-key handler decides which entries land on which key.
#pragma once

#include <cstdint>

#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/memory/nq_heap_object.h"
#include "browser/framework/text/nq_string.h"

class NqEvent;
class NqImage;
class NqRODom;
struct NqRODomNode;
class NqViewLayer;
class NqSoftKeys;

using NqSKProc = bool (*)(void* user, uint16_t value);

class NqSKItem : public NqHeapObject {
  public:
    enum DataType : uint8_t {
        kCommand_DataType = 0,
        kEvent_DataType = 1,
        kSoftKeys_DataType = 2,
        kProc_DataType = 3,
        kSeparator_DataType = 4,
        kMarker_DataType = 5,
    };
    enum Flags : uint8_t {
        kVisible_Flag = 1,
        kEnabled_Flag = 2,
        kMarked_Flag = 4,
        kDataTypeShift = 3,
        kDataTypeMask = 0x38,
    };
    enum MarkerType : uint8_t { kAccel_MarkerType = 0, kSecondary_MarkerType = 1 };

    NqSKItem(uint8_t type, const char* label, NqImage* image, uint8_t intent);
    NqSKItem(const NqSKItem& other); // NqSKItem_copy
    ~NqSKItem();
    NqSKItem& operator=(const NqSKItem&) = delete;

    uint8_t getDataType() const { return uint8_t((fFlags & kDataTypeMask) >> kDataTypeShift); }
    bool dataIsCmd() const { return getDataType() == kCommand_DataType; }
    bool dataIsEvent() const { return getDataType() == kEvent_DataType; }
    bool dataIsSoftKeys() const { return getDataType() == kSoftKeys_DataType; }
    bool dataIsProc() const { return getDataType() == kProc_DataType; }
    bool isSeparator() const { return getDataType() == kSeparator_DataType; }
    bool isMarker() const { return getDataType() == kMarker_DataType; }
    // A cascade counts only with the bit of its own and such an entry inside.
    bool isVisible() const;
    bool isEnabled() const;
    bool isMarked() const { return fFlags & kMarked_Flag; }
    void setMarked(bool on);
    void setFlag(uint8_t flag, bool on);
    bool hasFlag(uint8_t flag) const { return fFlags & flag; }
    // A command's target, or the target of an event without handler name; else 0.
    uint32_t getTarget() const;
    bool equals(const NqSKItem& other) const;
    // Carries the entry out; whether it was consumed.
    bool post(NqViewLayer* layer) const;

    const char* getLabel() const { return fLabel; }
    NqImage* getImage() const { return fImage; }
    uint8_t getIntent() const { return fIntent; }
    NqSoftKeys* getSoftKeys() const;
    NqEvent* getEvent() const;
    const char* getHandlerName() const;
    uint32_t getCommand() const { return uint32_t(fData2); }
    uint16_t getValue() const { return fValue; }
    NqSKProc getProc() const;
    void* getProcData() const { return reinterpret_cast<void*>(fData2); }
    uint8_t getMarkerType() const { return uint8_t(fData); }

    NqSKItem* fNext = nullptr;
    char* fLabel = nullptr;
    NqImage* fImage = nullptr;
    uintptr_t fData = 0;
    uintptr_t fData2 = 0;
    uint16_t fValue = 0;
    uint8_t fIntent = 0;
    uint8_t fFlags = 0;

  private:
    void setLabel(const char* label);
    friend class NqSoftKeys;
};

class NqSoftKeys : public NqRefCnt {
  public:
    enum Intent : uint8_t {
        kNo_Intent = 0,
        kBack_Intent = 1,
        kCancel_Intent = 2,
        kMenu_Intent = 16,
        kOK_Intent = 18,
        kCountIntents = 25,
    };
    enum EntryTypes : uint32_t { kALL_EntryTypes = 15 };

    // Walks a set and its cascades; every step may stop the walk by answering false.
    class Visitor {
      public:
        struct Entry {
            NqSKItem* fItem;
            uint8_t* fChanged;
        };
        virtual ~Visitor() = default;
        virtual bool beginSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry);
        virtual bool endSoftKeys(NqSoftKeys* nested, int32_t depth, Entry& entry);
        virtual bool visitCommand(uint32_t command, uint16_t extra16, uint32_t target,
                                  Entry& entry);
        virtual bool visitEvent(NqEvent* event, const char* name, Entry& entry);
        virtual bool visitProcedure(NqSKProc proc, void* user, uint16_t value, Entry& entry);
        virtual bool visitEntry(Entry& entry);

        static uint8_t getFlags(const Entry& e);
        static void setFlags(Entry& e, uint8_t flags);
        static const char* getLabel(const Entry& e);
        static void setLabel(Entry& e, const char* label);
        static NqImage* getImage(const Entry& e);
        static void setImage(Entry& e, NqImage* image);
        static uint8_t getIntent(const Entry& e);
        static void setIntent(Entry& e, uint8_t intent);
        static void setCommand(Entry& e, uint32_t command, uint16_t extra16, uint32_t target);
        static void setEvent(Entry& e, const NqEvent* event, const char* name);
        static void setSoftKeys(Entry& e, NqSoftKeys* set);
        static void setProcedure(Entry& e, NqSKProc proc, void* user, uint16_t value);

        uint8_t fChanged = 0;
    };
    using InflateFilter = bool (*)(const NqRODom* dom, const NqRODomNode* element, void* user);

    NqSoftKeys();
    NqSoftKeys(const NqSoftKeys& other); // NqSoftKeys_copy
    NqSoftKeys& operator=(const NqSoftKeys& other);
    ~NqSoftKeys() override;

    void setLayer(NqViewLayer* layer);
    NqViewLayer* getLayer() const { return fLayer; }
    uint32_t getLayerID() const { return fLayerID; }
    static uint32_t ResolveSink(uint32_t sink);

    void addCommand(uint32_t command, uint16_t extra16, uint32_t sink, const char* label,
                    NqImage* image, uint8_t intent);
    void addEvent(NqEvent* event, const char* name, const char* label, NqImage* image,
                  uint8_t intent);
    void addProcedure(NqSKProc proc, void* user, uint16_t value, const char* label, NqImage* image,
                      uint8_t intent);
    void addSubmenu(NqSoftKeys* nested, const char* label, NqImage* image, uint8_t intent);
    void addSeparator();
    void addMarker(uint8_t markerType);
    void addStandardCommand(uint32_t command, uint16_t extra16, uint32_t sink, uint8_t intent);
    void addIntentCommand(uint32_t sink, uint8_t intent);
    void addStandardEvent(NqEvent* event, uint8_t intent);
    void addStandardProcedure(NqSKProc proc, void* user, uint16_t value, uint8_t intent);
    void addAll(const NqSoftKeys& other);
    void merge(const NqSoftKeys& other);
    // Appends an entry made elsewhere (its link must be clear).
    void appendItem(NqSKItem* item);
    // Unlinks an entry of this set; the caller owns it then.
    void unlinkItem(NqSKItem* item);

    NqSKItem* findCommand(uint32_t command, uint16_t extra16, uint32_t sink) const;
    bool isCommandEnabled(uint32_t command, uint16_t extra16, uint32_t sink) const;
    void setCommandEnabled(uint32_t command, uint16_t extra16, uint32_t sink, bool on);
    bool isCommandVisible(uint32_t command, uint16_t extra16, uint32_t sink) const;
    void setCommandVisible(uint32_t command, uint16_t extra16, uint32_t sink, bool on);
    bool isEventVisible(const NqEvent* event, const char* name) const;
    void setEventVisible(const NqEvent* event, const char* name, bool on);
    void setSinkVisible(uint32_t sink, bool on);
    bool hasVisible() const;
    bool hasEnabled() const;
    NqSKItem* findByIntent(uint8_t intent) const;
    NqSKItem* itemAt(int32_t index) const;
    NqSKItem* first() const { return fItemHead; }
    int32_t countCmds(NqSKItem** out = nullptr) const;
    void setOverflowLabel(const NqString& label);
    void getOverflowLabel(NqString* out) const { *out = fOverflowLabel; }
    void removeAll();
    bool removeCommand(uint32_t command, uint16_t extra16, uint32_t sink);
    int32_t removeSink(uint32_t sink);
    bool equals(const NqSoftKeys& other) const;
    bool accept(Visitor* visitor, uint32_t entryTypes);

    // A new set (one reference) or nil when nothing was added; contextualKey receives the
    // "contextual-key" value when given.
    static NqSoftKeys* inflate(const NqRODom* dom, const NqRODomNode* node, uint32_t defaultSink,
                               InflateFilter filter, void* user, uint16_t* contextualKey);
    static uint16_t ParseContextualKey(const char* text);
    static int32_t getIntAttr(const NqRODom* dom, const NqRODomNode* node, const char* name,
                              int32_t defaultValue);

    static bool isPrivateEvent(const NqEvent* event);
    static void markPrivateEvent(NqEvent* event);
    static NqEvent* filterEvent(NqViewLayer* layer, NqEvent* event);

    // The standard label of intents 1-24 in the current locale ("" for others).
    static const char* GetStandardLabel(uint8_t intent);
    static void ShutdownLabels();

    void refresh() const;

  private:
    bool acceptSet(Visitor* visitor, uint32_t entryTypes, int32_t depth);
    static NqSKItem* findCommandIn(const NqSoftKeys* set, uint32_t command, uint16_t extra16,
                                   uint32_t sink);
    static NqSKItem* findEventIn(const NqSoftKeys* set, const NqEvent* event, const char* name);
    int32_t removeSinkIn(uint32_t sink);
    void copyFrom(const NqSoftKeys& other);

    NqViewLayer* fLayer = nullptr;
    uint32_t fLayerID = 0;
    NqSKItem* fItemHead = nullptr;
    NqSKItem* fItemTail = nullptr;
    NqString fOverflowLabel;
};

// The private soft-key event (type 32): verb 0 asks a layer for the intent of its back entry,
// answered in the 32-bit payload.
enum : uint16_t { kSoftKeys_OpEventPriv = 32 };
