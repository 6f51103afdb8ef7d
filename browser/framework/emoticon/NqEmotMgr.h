// An emoticon set: emoticons, each with images for point-size cutoffs and text equivalents
// (":-)"), loaded from a resource container. A loaded set takes a block of private-use code
// points, one per emoticon, and answers the private-use image registry for them. Text views turn
// the equivalents of their text into code points (the longest equivalent wins) and back into
// each emoticon's first equivalent.
//
// Resource 90 may hold the set as mark-up: an optional "defaults" element ("points", "left",
// "top", "adv-x", "scale") and "emot" elements ("utf8" equivalents, "scale") with "img"
// children ("res" picture, the defaults' attributes and "cutoff"). Resources of the numbered
// form, read without it: 94 base point size (required), 95 advance (255: the image's
// width), 96 left, 97 top, 98 1 for fixed-size images; 99 the equivalents of emoticon 0, 1, ...
// one line each (blank-separated alternatives); image of line k: resource 100 + k.
//
// The module keeps one set per resource image (shared by the applications naming it), a record
// per application (its set and picker resources) and the default set of the built-in image, all
// under one recursive lock.
#pragma once

#include <cstdint>

#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/text/nq_string.h"

class NqApplication;
class NqImage;
class NqResources;
struct NqResImage;

// One emoticon: its code point is its range; getText answers the first equivalent.
class NqEmotEntry : public NqUnicodeImage {
  public:
    struct Image {
        NqImage* image;
        NqUnicodeImageInfo info;
        uint8_t cutoff;
    };
    NqEmotEntry() : NqUnicodeImage(0, 0) {}
    ~NqEmotEntry() override;
    void getText(uint32_t code, NqString* out) const override;
    // Of the images whose cutoff is at most the point size, the one with the largest cutoff
    // (the earlier on a tie); the first when none is. One reference for the caller.
    NqImage* createImage(uint32_t code, uint8_t pointSize, NqUnicodeImageInfo* info) override;
    uint32_t codePoint() const { return fFirst; }
    void setCodePoint(uint32_t code) { fFirst = fLast = code; }
    const char* firstEquivalent() const { return fEquivs.text() + fLead; }
    // Takes the image's reference.
    void addImage(NqImage* image, const NqUnicodeImageInfo& info, uint8_t cutoff);
    int32_t countImages() const { return fImages.count(); }

    NqString fEquivs; // alternatives separated by NUL bytes
    int32_t fLead = 0; // where the first one kept begins

  private:
    NqTArray<Image> fImages;
};

class NqEmotMgr : public NqRefCnt {
  public:
    NqEmotMgr() = default;
    ~NqEmotMgr() override;

    // The mark-up form (resource 90), else the numbered form; false (keeping what was read, with
    // no code points) on a missing base point size, a too short line or a missing image
    // resource.
    bool load(NqResources* resources);
    // True when an equivalent was replaced; the result replaces out.
    bool textToCodePoints(const char* text, int32_t length, NqString* out) const;
    bool codePointsToText(const char* text, int32_t length, NqString* out) const;
    // The longest equivalent at the start of the text.
    bool matchAt(const char* text, int32_t length, int32_t* matched, NqEmotEntry** entry) const;
    bool findFirst(const char* text, int32_t length, int32_t* position, int32_t* matched,
                   NqEmotEntry** entry) const;
    // The entry of a code point, or nil.
    NqEmotEntry* entryFor(uint32_t code) const;
    int32_t countEntries() const { return fEntries.count(); }
    NqEmotEntry* entryAt(int32_t i) { return fEntries[i]; }
    void getRange(uint32_t* first, uint32_t* last) const {
        *first = fFirst;
        *last = fLast;
    }

    // Module operations (under the module's lock).
    // The current application's set, one reference for the caller (nil before the module
    // started).
    static NqEmotMgr* GetCurrent();
    static bool SetEmoticonSet(const NqResImage* image = nullptr);
    static bool SetEmoticonPickerResource(const NqResImage* image = nullptr);
    static bool SetEmojiPickerResource(const NqResImage* image = nullptr);
    // Bit 0 the emoticon picker's resources, bit 1 the emoji picker's; one reference.
    static NqResources* GetPickerResources(uint32_t flags);
    static void ForgetApplication(NqApplication* app);
    // The cached set of a resource image (nil: the built-in one), one reference; nil when the
    // image does not open.
    static NqEmotMgr* LoadManager(const NqResImage* image);
    // The built-in resource image.
    static const NqResImage* BuiltinImage();
    // The module's start and stop (its init object's).
    static void Start();
    static void Stop();

  private:
    struct Equivalent {
        const char* bytes;
        int32_t length;
        NqEmotEntry* entry;
    };
    bool addEquivalents(NqEmotEntry* entry, const char* line, int32_t length);
    bool loadMarkup(NqResources* resources);
    bool assignCodePoints();
    static NqImage* Dispatch(void* data, uint32_t code, uint8_t pointSize,
                             NqUnicodeImageInfo* info);

    uint32_t fFirst = 0, fLast = 0;
    NqTArray<Equivalent> fMatcher[256]; // by first byte, in insertion order
    int32_t fLongest = 0;
    NqTArray<NqEmotEntry*> fEntries;
    bool fRegistered = false;
};
