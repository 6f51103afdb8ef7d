// Menus from any bytes: the text up to the first NUL byte is a menu's mark-up (its skin record,
// boxes and fields), the rest the rows of a data source, one a line, whose integer columns are
// taken from the rows' bytes. The menu is laid out as list and grid, its items drawn with and
// without tagged text, moved through in every direction, and its rows inserted, removed and
// marked. The heap must stay sound and nothing may stay queued.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "browser/framework/common/xml/nq_rodom.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/event/nq_event.h"
#include "browser/framework/event/nq_event_classes.h"
#include "browser/framework/event/nq_event_neighbours.h"
#include "browser/framework/event/nq_event_queue.h"
#include "browser/framework/event/nq_sys_events.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "browser/framework/view/NqViewBuffer.h"
#include "browser/framework/view/menu/NqMenuView.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

NqEventQ* gQueue;
uint16_t gPixels[64 * 48];

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    NqSetCurrAppCtx(0);
    NqEvent_Start();
    NqSysEvents_Start();
    gQueue = new NqEventQ(1);
}

// Rows of the input, at most 40 of at most 64 bytes; integers from their bytes.
class FuzzRows : public NqDataSource {
  public:
    FuzzRows(const char* text, int32_t length) {
        int32_t start = 0;
        for (int32_t i = 0; i <= length && fCount < kMax; i++)
            if (i == length || text[i] == '\n') {
                fText[fCount] = text + start;
                fLength[fCount] = i - start > 64 ? 64 : i - start;
                fCount++;
                start = i + 1;
            }
    }
    int32_t getRowCount() override { return fCount; }
    int32_t getFieldCount(int32_t kind) override {
        return kind == kAllFields ? 5 : kind == kStringFields ? 2 : kind == kIntFields ? 3 : 0;
    }
    bool getString(NqString* out, int32_t number, int32_t row) override {
        if (row < 0 || row >= fCount || number < 0 || number > 1) return false;
        out->setBytes(fText[row] + number, fLength[row] > number ? fLength[row] - number : 0);
        return true;
    }
    int32_t getInteger(int32_t number, int32_t row) override {
        if (row < 0 || row >= fCount || fLength[row] <= number) return 0;
        return int8_t(fText[row][number]) % 13;
    }
    void drop(int32_t row) {
        for (int32_t i = row; i + 1 < fCount; i++) {
            fText[i] = fText[i + 1];
            fLength[i] = fLength[i + 1];
        }
        fCount--;
    }
    void duplicate(int32_t row) {
        if (fCount >= kMax) return;
        for (int32_t i = fCount; i > row; i--) {
            fText[i] = fText[i - 1];
            fLength[i] = fLength[i - 1];
        }
        fCount++;
    }
    static constexpr int32_t kMax = 40;
    const char* fText[kMax];
    int32_t fLength[kMax];
    int32_t fCount = 0;
};

void tell(NqDataSource* s, int32_t code, int32_t row) {
    NqDataSourceEvent e(code, row);
    NqEventSink::SendToListeners(s, &e);
}

void draw(NqView* root) {
    hsGBitmap bitmap(hsGBitmap::kConfig565);
    bitmap.SetConfigAndSize(hsGBitmap::kConfig565, 64, 48);
    bitmap.SetPixels(gPixels);
    NqCanvas canvas;
    canvas.setBitmap(&bitmap);
    NQ_TRY(frame) {
        root->draw(&canvas);
    }
    NQ_CATCH(frame) {
        (void)frame;
    }
    NQ_END_TRY
    canvas.setBitmap(nullptr);
}

void run(const NqRODom& dom, FuzzRows* rows, uint8_t mode) {
    NqSetCurrAppCtx(1);
    NqView* root = new NqView(NqView::kVisible_Flag);
    root->setSizePixels(64, 48);
    NqMenuView* menu = new NqMenuView(rows, NqView::kVisible_Flag);
    menu->inflate(&dom, dom.getRootNode());
    menu->setTaggedText(mode & 1);
    if (mode & 2) menu->setAutoMark(true);
    root->adoptChild(menu, -1);
    menu->setBoundsPixels(0, 0, 64, 48);
    draw(root);
    for (int32_t d = 0; d < 6; d++)
        for (int32_t i = 0; i < 5; i++)
            menu->move(d);
    for (uint16_t key :
         {uint16_t('1'), uint16_t('0'), uint16_t('*'), uint16_t('#'), uint16_t(232)}) {
        NqKeyEvent k(key, menu->getSinkID());
        menu->onKey(&k);
    }
    draw(root);
    NqMenuScrollState s;
    menu->getScrollState(&s);
    menu->setScrollState(s);
    NqSize size;
    NqSize max{0, -0x10000};
    menu->getPreferredSize(&size, &max);
    int32_t sel = menu->getSelection();
    if (rows->fCount > 1) {
        int32_t row = sel >= 0 && sel < rows->fCount ? sel : 0;
        rows->drop(row);
        tell(rows, NqDataSourceEvent::kRemove, row);
        rows->duplicate(0);
        tell(rows, NqDataSourceEvent::kInsert, 0);
        tell(rows, NqDataSourceEvent::kChange, 0);
    }
    for (uint32_t cmd : {1u, 2u, 4u, 5u}) {
        NqCmdEvent c(cmd, 0, menu->getSinkID());
        menu->HandleEvent(&c);
    }
    draw(root);
    menu->setMenuType(1);
    menu->setColumnCount(3);
    menu->setMenuType(1);
    draw(root);
    for (int32_t d = 0; d < 4; d++)
        menu->move(d);
    menu->setAutoMark(false);
    root->Release();
    NqViewBuffer::Purge(0x7FFFFFFF);
    NqEventQueue::DiscardList(gQueue->queue().TakeAll());
    NqSetCurrAppCtx(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    if (size < 1) return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    int32_t length = int32_t(size - 1);
    const char* nul = static_cast<const char*>(memchr(text, 0, size_t(length)));
    int32_t markup = nul ? int32_t(nul - text) : length;
    {
        NqRODom dom(text, markup, nullptr, true);
        if (dom.valid()) {
            FuzzRows* rows = nul ? new FuzzRows(nul + 1, length - markup - 1) : new FuzzRows("", 0);
            run(dom, rows, data[0]);
            rows->Release();
        }
    }
    while (NqEvent_DispatchOne()) {
    }
    if (gMsgCount != 0) __builtin_trap();
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
