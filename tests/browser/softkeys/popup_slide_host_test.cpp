// The popup's slides drawn through its buffer: every frame of the opening and closing slides
// equals the frame drawn without the buffer (its pixels failing to be had), under descriptions
// that place the popup on whole and on half pixels and give it a title bar; a change during the
// slide is drawn as without the buffer; the frame of the built-in skin is opaque.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/framework/view/NqViewBuffer.h"
#include "tests/browser/softkeys/popup_desc_fixture.h"

namespace {

using namespace popup_test;

using Frame = std::vector<uint16_t>;

class PopupSlide : public DescribedPopup {
  protected:
    static Frame frame() {
        const uint16_t* p = uidemo::harness_pixels();
        return Frame(p, p + size_t(uidemo::kScreenWidth) * uidemo::kScreenHeight);
    }
    // The popup's frame view while it is open (nil otherwise).
    NqView* popupFrame() {
        NqViewLayer* top = ac_->getTopLayer(nullptr);
        NqView* focus = top ? top->getFocusView() : nullptr;
        NqView* popup = focus ? focus->getParent() : nullptr;
        return popup && popup->getParent() ? popup->getParent() : nullptr;
    }
    // Frames every 11 ms from the press that opens the popup to past the end of its slide, with
    // a key in the middle of it when given, then through the closing slide. renders: the
    // buffer's renders during the opening slide; buffered: whether the popup was buffered four
    // steps into it.
    std::vector<Frame> slides(uint16_t keyInTheMiddle, uint32_t* renders = nullptr,
                              bool* buffered = nullptr) {
        std::vector<Frame> out;
        offer();
        uidemo::harness_run(0);
        uint32_t before = NqViewBuffer::RenderCount();
        press(213);
        out.push_back(frame());
        for (int32_t t = 11; t <= 440; t += 11) {
            uidemo::harness_run(11);
            if (keyInTheMiddle && t == 99) press(keyInTheMiddle);
            if (t == 330 && renders) *renders = NqViewBuffer::RenderCount() - before;
            if (t == 132 && buffered) *buffered = popupFrame() && popupFrame()->isBuffered();
            out.push_back(frame());
        }
        press(224);
        for (int32_t t = 11; t <= 400; t += 11) {
            uidemo::harness_run(11);
            out.push_back(frame());
        }
        return out;
    }
    // The slides with the buffer and then drawn directly, frame by frame.
    void compare(uint16_t keyInTheMiddle, uint32_t* renders, bool* wasBuffered = nullptr) {
        slides(0); // the keys offered and the labels placed once, as for both runs below
        std::vector<Frame> buffered = slides(keyInTheMiddle, renders, wasBuffered);
        NqViewBuffer::FailAllocations(true);
        uint32_t none = 0;
        std::vector<Frame> direct = slides(keyInTheMiddle, &none);
        NqViewBuffer::FailAllocations(false);
        EXPECT_EQ(none, 0u);
        ASSERT_EQ(buffered.size(), direct.size());
        for (size_t i = 0; i < buffered.size(); i++) {
            if (buffered[i] == direct[i]) continue;
            size_t at = 0;
            while (buffered[i][at] == direct[i][at])
                at++;
            ADD_FAILURE() << "frame " << i << " differs first at x " << at % uidemo::kScreenWidth
                          << " y " << at / uidemo::kScreenWidth;
        }
        EXPECT_EQ(new_asserts(), 0u);
    }
};

TEST_F(PopupSlide, EveryStepThroughTheBufferDrawsThePixelsOfThePopupDrawnDirectly) {
    const struct {
        const char* description; // nil: the built-in one
        bool buffered;
    } cases[] = {
        {nullptr, true},
        {"<p><titlebar bg-color='#ff183060' font-color='#ffffffff' font-size='12'"
         " static-text-id='102' spacer='3'/></p>",
         true},
        {"<p valign='top' halign='left' width='90' menu-row-count='2'/>", true},
        {"<p valign='center'><titlebar font-size='11.3' static-text-id='102'/></p>", true},
        // Centred in an odd height, it starts half a pixel off a whole one: drawn directly.
        {"<p valign='center' height='61'/>", false},
        // A gap of half a pixel below the title: the list off whole pixels in the frame.
        {"<p><titlebar font-size='12' static-text-id='102' spacer='2.5'/></p>", false},
        // Centred in an odd width: half a pixel off whole pixels across.
        {"<p halign='center' width='101'/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description ? c.description : "built-in");
        if (c.description) describe(c.description);
        uint32_t renders = 0;
        bool buffered = false;
        compare(0, &renders, &buffered);
        EXPECT_EQ(buffered, c.buffered);
        // Buffered: rendered at the start (again, whole, when its title redraws before the
        // first step) and then only composited.
        if (c.buffered) {
            EXPECT_GE(renders, 1u);
            EXPECT_LE(renders, 2u);
        }
    }
}

TEST_F(PopupSlide, AChangeDuringTheSlideIsDrawnAsWithoutTheBuffer) {
    uint32_t renders = 0;
    compare(211, &renders); // down, a third of the way up
    EXPECT_GE(renders, 2u);   // the moved selection rendered into the buffer
}

TEST_F(PopupSlide, TheBuiltInSkinsFrameIsOpaqueAndBufferedOnlyWhileItSlides) {
    offer();
    press(213);
    NqView* f = popupFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isOpaqueForDrawing());
    EXPECT_TRUE(f->isBuffered());
    uidemo::harness_run(132);
    EXPECT_TRUE(f->isBuffered());
    press(211); // a change: the next step draws it directly
    uidemo::harness_run(33);
    EXPECT_FALSE(f->isBuffered());
    uidemo::harness_run(400);
    ASSERT_EQ(popupFrame(), f);
    EXPECT_FALSE(f->isBuffered());
    f->AddRef();
    press(224);
    EXPECT_TRUE(f->isBuffered()); // closing
    uidemo::harness_run(400);
    EXPECT_FALSE(f->isBuffered());
    f->Release();
    EXPECT_EQ(NqSoftKeyPopup::OpenCount(ac_), 0);
}

} // namespace
