// The cells of the emoticon pickers: the items of the current application's picker resources
// (ranges of private code points and emoticon entries), their layout and point size. A range
// gives a cell per code point, an entry one cell; a cell's text is its code point in UTF-8 or
// the entry's first equivalent, its image the registry's or the entry's.
#pragma once

#include <cstdint>

#include "browser/framework/agl/utils/hsGTypes.h"
#include "browser/framework/common/nq_array.h"
#include "browser/framework/core/nq_refcnt.h"
#include "browser/framework/emoticon/NqEmotPickerString.h"

class NqEvent;
class NqImage;
class NqResources;
class NqString;
class NqUnicodeImage;
struct NqUnicodeImageInfo;

class NqEmotPickerDataSource : public NqRefCnt {
  public:
    enum : uint32_t { kEmoticonPicker = 1, kEmojiPicker = 2 };
    ~NqEmotPickerDataSource() override;
    // Kinds bit 0 loads the emoticon picker, bit 1 the emoji picker (emoticon items first);
    // nil when a load fails or there are no resources. The resources' reference is released.
    static NqEmotPickerDataSource* Create(uint32_t kinds, NqResources* resources);
    // The current application's source of an input mode (5 emoticons, 6 emoji), or nil.
    static NqEmotPickerDataSource* ForMode(int32_t mode);

    int32_t countRows();
    // False past the end.
    bool cellText(NqString* out, int32_t row);
    // One reference, or nil.
    NqImage* cellImage(int32_t row, NqUnicodeImageInfo* info);
    void getLayout(int32_t* cellWidth, int32_t* cellHeight, int32_t* imageX, int32_t* imageY) const;
    hsGFixed getPointSize() const { return hsGFixed(fLayout.pointSize) << 16; }
    const char* getTypeName() const { return "NqEmotPickerDataSource"; }

  private:
    NqEmotPickerDataSource() = default;
    // The item holding a row and the code point of the row in it.
    NqUnicodeImage* itemAt(int32_t row, uint32_t* code);
    NqEmotPickerLayout fLayout{0, 0, 0, 0, 12};
    NqTArray<NqUnicodeImage*> fItems;
};

// Shows the emoticon picker of an input mode (5 emoticons, 6 emoji) in the current application:
// a grid of the source's cells and layout, the selected cell filled green at half alpha, each
// cell's picture (a text picture for a cell without one). The chosen cell's text goes back in
// reply under replyID; with no cells the reply goes at once without it.
void NqEmotPicker_Open(int32_t mode, NqEvent* reply, const char* replyID);
