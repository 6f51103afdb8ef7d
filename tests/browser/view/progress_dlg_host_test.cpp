// The progress dialog on uidemo's host loop: its numbers, the container's progress views made,
// updated and removed in the container's own context, and the model's clamping and no-ops.
#include <gtest/gtest.h>

#include "browser/framework/view/NqProgressDlg.h"
#include "browser/framework/widgets/NqProgressWidget.h"
#include "tests/browser/view/view_fixture.h"

namespace {

class ProgressDlgs : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
    }
    // Events posted to the container, counted by running its loop.
    int32_t hostChildren() {
        int32_t n = 0;
        for (NqView* c = ac_->getProgressHost()->firstChild(); c; c = c->nextSibling())
            n++;
        return n;
    }
};

TEST_F(ProgressDlgs, ShownDialogsAreNumberedAndGetAViewInTheContainer) {
    NqProgressDlg* a = new NqProgressDlg(10);
    NqProgressDlg* b = new NqProgressDlg(0);
    a->setLabel("Copying");
    a->show(app_);
    b->show(nullptr); // the front container
    EXPECT_EQ(b->getDlgID(), a->getDlgID() + 1);
    EXPECT_EQ(b->getHost(), ac_->getSinkID());
    EXPECT_EQ(hostChildren(), 0); // nothing until the container runs
    uidemo::harness_run(0);
    EXPECT_EQ(hostChildren(), 2);
    NqProgressView* view = NqProgressDlg::FindView(ac_, a->getDlgID());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getRange(), 10);
    a->setValue(4);
    uidemo::harness_run(0);
    EXPECT_EQ(view->getValue(), 4);
    uint32_t first = a->getDlgID();
    a->close();
    EXPECT_EQ(a->getDlgID(), 0u);
    uidemo::harness_run(0);
    EXPECT_EQ(NqProgressDlg::FindView(ac_, first), nullptr);
    EXPECT_EQ(hostChildren(), 1);
    a->show(app_); // shown again: a new number
    EXPECT_EQ(a->getDlgID(), b->getDlgID() + 1);
    uidemo::harness_run(0);
    view = NqProgressDlg::FindView(ac_, a->getDlgID());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getValue(), 4); // the value it kept
    a->Release(); // closes
    b->Release();
    uidemo::harness_run(0);
    EXPECT_EQ(hostChildren(), 0);
    EXPECT_EQ(new_asserts(), 0u);
}

TEST_F(ProgressDlgs, ValuesAreClampedAndNoChangePostsNothing) {
    struct Case {
        int32_t max, set, want;
    } cases[] = {{10, 15, 10}, {10, -3, 0}, {10, 7, 7}, {0, 5, 0}};
    for (const Case& c : cases) {
        NqProgressDlg* d = new NqProgressDlg(c.max);
        d->setValue(c.set);
        EXPECT_EQ(d->getValue(), c.want) << c.max << " " << c.set;
        d->Release();
    }
    // Label changes: the same text, or none twice, post nothing; the container sees the rest.
    NqProgressDlg* d = new NqProgressDlg(5);
    d->show(app_);
    uidemo::harness_run(0);
    d->setLabel(nullptr);
    EXPECT_EQ(d->getLabel(), nullptr);
    d->setLabel("a");
    const char* kept = d->getLabel();
    d->setLabel("a"); // the current text: the copy stays
    EXPECT_EQ(d->getLabel(), kept);
    d->setLabel("b");
    EXPECT_STREQ(d->getLabel(), "b");
    d->setValue(3);
    d->setValue(3);
    uidemo::harness_run(0);
    EXPECT_EQ(NqProgressDlg::FindView(ac_, d->getDlgID())->getValue(), 3);
    d->Release();
    uidemo::harness_run(0);
    EXPECT_EQ(new_asserts(), 0u);
}

} // namespace
