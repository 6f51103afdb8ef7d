// The text-edit engine under edit sequences with fuzzed byte offsets: insertions, deletions,
// typed characters, selections, caret moves, styles, widths, justification, words, hits and
// drawing, each from 6 bytes (an operation, two 16-bit arguments, one more). After each step the
// text has whole characters, the selection lies inside it, and the line table covers the text
// from its start, line after line, ending at its end.
#include <cstdint>
#include <cstring>

#include "browser/framework/agl/impulse/device/hsGRasterDevice.h"
#include "browser/framework/agl/textedit/hsGTextEdit.h"
#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "browser/framework/memory/nq_mid.h"
#include "browser/framework/resource/nq_resources.h"
#include "ruda/port/types.h"

extern "C" void word_range_fault(uptr) {
    __builtin_trap();
}

extern const NqResourceDescriptor kNqSystemResourceDescriptor = {nullptr, kNqResourceType_None};

namespace {

void start() {
    static bool started;
    if (started) return;
    started = true;
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
}

uint32_t g_pixels[48 * 32];

void check(hsGTextEdit* te) {
    int32_t length = te->Length();
    if (length % 2) __builtin_trap();
    int32_t a, e;
    te->GetSelection(&a, &e);
    if (a < 0 || e < 0 || a > length || e > length || (a | e) & 1) __builtin_trap();
    int32_t count = te->CountLines();
    int32_t at = 0;
    for (int32_t i = 0; i < count; i++) {
        hsGTELine line;
        if (!te->Lines().GetLine(i, &line)) __builtin_trap();
        if (line.fStart != at || (line.fLength & 1) || line.fStart + line.fLength > length)
            __builtin_trap();
        if (line.fSkip != 0 && line.fSkip != 2 && line.fSkip != 4) __builtin_trap();
        at = line.fStart + line.fLength + line.fSkip;
    }
    if (count > 0 && count < hsGTELineMgr::kMaxLines && at != length && at != length + 2)
        __builtin_trap();
    if (count > 0) {
        int32_t l = te->LineForOffset(e, 0);
        if (l < 0 || l >= count) __builtin_trap();
    }
}

void step(hsGTextEdit* te, hsGRasterDevice* device, const uint8_t* s) {
    int32_t x = int16_t(s[1] | s[2] << 8), y = int16_t(s[3] | s[4] << 8);
    uint8_t z = s[5];
    switch (s[0] % 16) {
    case 0: {
        uint16_t chars[8];
        for (int32_t i = 0; i < 8; i++)
            chars[i] = uint16_t(z & 1 ? "a b\r\nW \t"[i] : 0x41 + ((z + i * 7) % 60));
        te->InsertText(x, y % 17, chars);
        break;
    }
    case 1:
        te->DeleteText(x, y);
        break;
    case 2:
        te->TypeChar(uint16_t(z < 40 ? z : z + 0x3000 * (z & 1)));
        break;
    case 3:
        te->SetSelection(x, y);
        break;
    case 4:
        te->MoveCaret(z % 7, z & 8);
        break;
    case 5: {
        hsGTEStyle style;
        style.Paint().SetTextSize(hsGFixed(6 + z % 20) << 16);
        te->SetStyle(x, y, &style, z & 1);
        break;
    }
    case 6: {
        hsGRect r = {0, 0, hsGFixed(x) << 12, 40 << 16};
        te->SetTextRect(r);
        break;
    }
    case 7:
        te->SetAlignment(z & 1 ? hsGTextEdit::kJustified : hsGFixed(z) << 8);
        break;
    case 8: {
        int32_t start, end;
        te->FindWord(x, &start, &end);
        if (start < 0 || end < start || end > te->Length()) __builtin_trap();
        break;
    }
    case 9:
        te->Lines().HitTest(hsGFixed(x) << 12, hsGFixed(y) << 12, nullptr);
        break;
    case 10:
        te->Draw(device);
        te->DrawCaret(device, z & 1);
        break;
    case 11: {
        char out[64];
        int32_t n = te->GetUTF8(x, y % 32, out);
        if (n < 0 || n > 64) __builtin_trap();
        break;
    }
    case 12: {
        hsGPoint p;
        te->Lines().CaretPoint(x, &p, nullptr, nullptr, nullptr, z % 3);
        int32_t start;
        te->GetLineInfo(y, &start, &p, nullptr);
        break;
    }
    case 13:
        te->SetCaretLine(x, z % 3);
        break;
    case 14: {
        hsPath path;
        hsGRect bounds;
        te->GetSelectionOutline(&path, &bounds);
        te->SetSelectionColor(hsGColor{0xFFFF, uint16_t(z << 8), 0, 0});
        break;
    }
    default: {
        hsGTESpacing spacing = {x, y, z};
        te->SetLineSpacingFor(z % 4, z & 4 ? nullptr : &spacing, z & 8);
        hsGFixed top = x, height = y;
        te->AdjustLineHeight(z % 4, &top, &height);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    {
        hsGTextEdit* te = new hsGTextEdit(true);
        hsGBitmap bitmap;
        bitmap.SetConfigAndSize(hsGBitmap::kConfigARGB32, 48, 32);
        bitmap.SetPixels(g_pixels);
        hsGRasterDevice* device = new hsGRasterDevice(bitmap);
        hsGRect r = {0, 0, 40 << 16, 32 << 16};
        te->SetTextRect(r);
        te->SetFrame(r);
        NQ_TRY(frame) {
            for (size_t i = 0; i + 6 <= size; i += 6) {
                step(te, device, data + i);
                check(te);
            }
        }
        NQ_CATCH(frame) {
            // Out of memory for a huge text: the engine stands as it was left.
            check(te);
        }
        NQ_END_TRY
        device->Release();
        delete te;
    }
    if (!NqHeapCheck() || !NqMidIntegrityCheck()) __builtin_trap();
    return 0;
}
