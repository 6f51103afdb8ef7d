// The emoticon pickers' data source.
#include "browser/framework/emoticon/NqEmotMgr.h"
#include "browser/framework/emoticon/NqEmotPickerDataSource.h"
#include "browser/framework/emoticon/NqUnicodeImage.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/text/nq_string.h"

NqEmotPickerDataSource::~NqEmotPickerDataSource() {
    NqEmotPicker_ReleaseItems(&fItems);
}

NqEmotPickerDataSource* NqEmotPickerDataSource::Create(uint32_t kinds, NqResources* resources) {
    if (!resources) return nullptr;
    NqEmotMgr* set = NqEmotMgr::GetCurrent();
    auto* source = new NqEmotPickerDataSource;
    bool ok = (kinds & 3) != 0;
    for (uint32_t kind = 1; ok && kind <= 2; kind++)
        if (kinds & kind) ok = NqEmotPicker_Load(resources, kind, set, &source->fLayout, &source->fItems);
    if (set) set->Release();
    resources->Release();
    if (!ok) {
        source->Release();
        return nullptr;
    }
    return source;
}

NqEmotPickerDataSource* NqEmotPickerDataSource::ForMode(int32_t mode) {
    uint32_t kind = mode == 5 ? uint32_t(kEmoticonPicker) : mode == 6 ? uint32_t(kEmojiPicker) : 0u;
    if (!kind) return nullptr;
    return Create(kind, NqEmotMgr::GetPickerResources(kind));
}

int32_t NqEmotPickerDataSource::countRows() {
    return NqEmotPicker_CountCells(fItems);
}

NqUnicodeImage* NqEmotPickerDataSource::itemAt(int32_t row, uint32_t* code) {
    if (row < 0) return nullptr;
    for (int32_t i = 0; i < fItems.count(); i++) {
        uint32_t first, last;
        fItems[i]->getRange(&first, &last);
        int32_t n = first == 0 ? 1 : int32_t(last - first + 1);
        if (row < n) {
            *code = first == 0 ? 0 : first + uint32_t(row);
            return fItems[i];
        }
        row -= n;
    }
    return nullptr;
}

bool NqEmotPickerDataSource::cellText(NqString* out, int32_t row) {
    uint32_t code = 0;
    NqUnicodeImage* item = itemAt(row, &code);
    if (!item) return false;
    item->getText(code, out);
    return true;
}

NqImage* NqEmotPickerDataSource::cellImage(int32_t row, NqUnicodeImageInfo* info) {
    uint32_t code = 0;
    NqUnicodeImage* item = itemAt(row, &code);
    return item ? item->createImage(code, fLayout.pointSize, info) : nullptr;
}

void NqEmotPickerDataSource::getLayout(int32_t* cellWidth, int32_t* cellHeight, int32_t* imageX,
                                       int32_t* imageY) const {
    *cellWidth = fLayout.cellWidth;
    *cellHeight = fLayout.cellHeight;
    *imageX = fLayout.imageX;
    *imageY = fLayout.imageY;
}
