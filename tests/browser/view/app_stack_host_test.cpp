// The launcher's application stack: top, contains, remove, pop, bringToTop with its report and
// broadcast from the top down with copies.
#include <string>

#include "browser/framework/apps/NqAppStack.h"
#include "tests/browser/view/view_fixture.h"

namespace {

constexpr uint16_t kHello = 302;

class Tell : public NqView {
  public:
    explicit Tell(const char* name) : NqView(0), fName(name) {}
    bool HandleEvent(NqEvent* e) override {
        if (e->getType() != kHello) return NqView::HandleEvent(e);
        seen().push_back(std::string(fName) + " " + std::to_string(e->getFast32()));
        return true;
    }
    const char* fName;
};

std::string ids(const NqAppStack& s) {
    uint32_t v[8];
    int32_t n = s.copy(v, 8);
    std::string out;
    for (int32_t i = 0; i < n && i < 8; i++)
        out += (i ? "," : "") + std::to_string(v[i]);
    return out;
}

class AppStack : public ViewSuite {};

TEST_F(AppStack, EditsKeepTheOrderOfTheOthers) {
    struct Case {
        const char* op;
        uint32_t id;
        bool result;
        const char* after;
        uint32_t top;
    } cases[] = {
        {"push", 11, true, "11", 11},
        {"push", 12, true, "11,12", 12},
        {"push", 13, true, "11,12,13", 13},
        {"push", 0, false, "11,12,13", 13},
        {"top", 13, true, "11,12,13", 13},      // bringToTop of the top changes nothing
        {"top", 11, true, "12,13,11", 11},
        {"top", 99, false, "12,13,11", 11},     // not stacked: reported, nothing changes
        {"remove", 11, true, "12,13", 13},      // the top removed: the one below is the top
        {"remove", 99, false, "12,13", 13},
        {"push", 12, true, "12,13,12", 12},     // stacked again: the latest occurrence is found
        {"remove", 12, true, "12,13", 13},
        {"pop", 13, true, "12", 12},
        {"pop", 12, true, "", 0},
        {"pop", 0, false, "", 0},               // empty: 0
        {"remove", 12, false, "", 0},
        {"top", 12, false, "", 0},
    };
    NqAppStack s;
    uint32_t asserts = DevAssertCount();
    for (const Case& c : cases) {
        std::string op = c.op;
        bool got;
        if (op == "push")
            got = s.push(c.id);
        else if (op == "top")
            got = s.bringToTop(c.id);
        else if (op == "remove")
            got = s.remove(c.id);
        else
            got = s.pop() == c.id && c.id != 0;
        EXPECT_EQ(got, c.result) << c.op << " " << c.id;
        EXPECT_EQ(ids(s), c.after) << c.op << " " << c.id;
        EXPECT_EQ(s.top(), c.top) << c.op << " " << c.id;
        if (op == "top") {
            EXPECT_EQ(DevAssertCount() - asserts, c.result ? 0u : 1u) << "reported only when absent";
            asserts = DevAssertCount();
        }
    }
    s.push(5);
    EXPECT_TRUE(s.contains(5));
    EXPECT_FALSE(s.contains(0));
    EXPECT_FALSE(s.contains(6));
}

TEST_F(AppStack, CopiesGoTopDownAndTheCallerKeepsItsEvent) {
    launch();
    Tell* a = new Tell("a");
    Tell* b = new Tell("b");
    app_->adoptChild(a, -1);
    app_->adoptChild(b, -1);
    NqAppStack s;
    NqEvent hello(kHello, 0);
    hello.setFast32(7);
    EXPECT_EQ(s.broadcast(&hello), 0) << "an empty stack posts nothing";
    uidemo::harness_run(0);
    EXPECT_TRUE(seen().empty());
    s.push(a->getSinkID());
    s.push(b->getSinkID());
    EXPECT_EQ(s.broadcast(&hello), 2);
    uidemo::harness_run(0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"b 7", "a 7"}));
    EXPECT_EQ(hello.getFast32(), 7u);
    // With a receiver each copy goes where it says for the entry; an entry it names no sink
    // for gets none.
    static uint32_t gA, gB;
    gA = a->getSinkID(), gB = b->getSinkID();
    NqAppStack::Receiver swap = [](uint32_t id) { return id == gA ? gB : 0u; };
    EXPECT_EQ(s.broadcast(&hello, swap), 1);
    uidemo::harness_run(0);
    EXPECT_EQ(seen(), (std::vector<std::string>{"b 7", "a 7", "b 7"}));
}

} // namespace
