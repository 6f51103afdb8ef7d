// Form controls on the framework core: list variables by whole tokens, post fields and their
// kinds, initial values and states of laid-out controls, selects, the commit walk with form
// filters, the secure-URL rewrite, the post budget and the card state across a relayout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/engine/framework/util/vars.h"
#include "browser/framework/common/nq_mid_utils.h"
#include "browser/engine/fugu/drawvars.h"
#include "browser/engine/fugu/layout_lists.h"
#include "browser/engine/fugu/layout_services.h"
#include "tests/browser/engine/fugu/layout_fixture.h"

namespace {

std::string text(NqMID* m) {
    return m && NqMidGetSize(m) > 0 ? std::string(static_cast<const char*>(NqMidGetPtr(m))) : "";
}

std::string text(uint32_t h) {
    return h ? text(word_ptr<NqMID>(h)) : "";
}

// A variable's value; "<unset>" when the list has no such entry.
std::string var(NqMID* list, const std::string& name) {
    const char* v = list ? VarsFindValueAny(list, name.c_str()) : nullptr;
    return v ? v : "<unset>";
}

std::string scoped(NqMID* list, const std::string& name, uint32_t key) {
    NqMID* n = VarsMakeScopedName(name.c_str(), uint16_t(key));
    std::string v = var(list, static_cast<const char*>(NqMidGetPtr(n)));
    NqMidUnref(n);
    return v;
}

class Forms : public Layout {
  protected:
    void TearDown() override {
        if (vars_) NqMidUnref(vars_);
        vars_ = nullptr;
        Layout::TearDown();
    }
    // The n-th drawable of a kind (in a select's options when `in` is given).
    Drawable* nth(uint32_t kind, int n = 0, DrawList* in = nullptr) {
        DrawList* l = in ? in : list_;
        for (int32_t i = 0; l && i < l->count; i++) {
            Drawable* d = DrawListLockItem(l, i);
            if (d && d->type == kind && n-- == 0) return d;
        }
        return nullptr;
    }
    int32_t index_of(Drawable* want) {
        for (int32_t i = 0; i < list_->count; i++)
            if (DrawListLockItem(list_, i) == want) return i;
        return -1;
    }
    DrawList* options(int n = 0) {
        Drawable* s = nth(kKindSelect, n);
        return s && s->nested ? word_ptr<DrawList>(s->nested) : nullptr;
    }
    std::string selected(DrawList* opts) {
        std::string out;
        for (int32_t i = 0; opts && i < opts->count; i++) {
            Drawable* o = DrawListLockItem(opts, i);
            if (o->type == kKindItem) out += o->on ? 't' : 'f';
        }
        return out;
    }
    void set_var(const char* name, const char* value) {
        vars_ = VarsSetValueStr(vars_, name, value);
    }
    // Lays a card out with the test's variables.
    int32_t lay_out_vars(const std::string& markup, uint32_t saved = 0) {
        LayoutRequest r{};
        r.variables = vars_ ? ptr_word(vars_) : 0;
        r.savedState = saved;
        return lay_out(markup, 1, 176, &r);
    }
    void type_into(Drawable* d, const char* typed) {
        if (d->value) GlueMemRelease(word_ptr<NqMID>(d->value));
        d->value = ptr_word(GlueMemNewFromBytes(typed, int32_t(strlen(typed)) + 1));
    }
    // A submission of the whole list (no filter): the body and kinds, or the error.
    std::string submit(uint32_t filter = 0, std::string* kinds = nullptr, int32_t* rc = nullptr) {
        PostSlots post;
        PostSlotsInit(&post);
        NqMID* live = NqMidFromCString("", 4);
        NqMID* form = NqMidFromCString("", 4);
        int32_t r = DrawVarsCommitList(list_, &doc_, &live, &form, filter, &post);
        if (rc) *rc = r;
        std::string body = text(post.body);
        if (kinds) *kinds = text(post.kinds);
        PostSlotsFree(&post);
        NqMidUnref(live);
        NqMidUnref(form);
        return body;
    }
    NqMID* vars_ = nullptr;
};

TEST_F(Forms, ListVariablesCheckAndUncheckWholeTokens) {
    struct Case {
        const char* before; // nullptr: unset
        bool check;
        const char* value;
        const char* after;
    } cases[] = {
        {"a;b;c", false, "b", "a;c"},
        {"a;b;c", false, "a", "b;c"},
        {"a;b;c", false, "c", "a;b"},
        {"a", false, "a", ""},
        {"ba;a", false, "a", "ba"},       // a neighbour token that holds the value stays
        {"ab", false, "b", "ab"},
        {nullptr, false, "a", ""},        // unchecking creates the variable empty
        {"ab", true, "b", "ab;b"},        // "b" is not a token of "ab"
        {"a;b", true, "a", "a;b"},
        {nullptr, true, "x", "x"},
        {"", true, "x", "x"},
    };
    for (const Case& c : cases) {
        for (uint32_t key : {0u, 0x1234u}) {
            NqMID* plain = NqMidFromCString("", 4);
            NqMID* form = NqMidFromCString("", 4);
            if (c.before) {
                NqMID* v = NqMidFromCString(c.before, 4);
                if (key) form = VarsSetScopedValueMID(form, "g", uint16_t(key), v);
                else plain = VarsSetValueStr(plain, "g", c.before);
                NqMidUnref(v);
            }
            if (c.check) DrawVarsAddToListAndPost(c.value, "g", &plain, &form, nullptr, key);
            else DrawVarsRemoveFromList(c.value, "g", key ? &form : &plain, key);
            std::string got = key ? scoped(form, "g", key) : var(plain, "g");
            EXPECT_EQ(got, c.after) << (c.before ? c.before : "-") << (c.check ? " +" : " -")
                                    << c.value << " key " << key;
            // The other list is never written.
            EXPECT_EQ(key ? var(plain, "g") : scoped(form, "g", 0x1234), "<unset>");
            NqMidUnref(plain);
            NqMidUnref(form);
        }
    }
}

TEST_F(Forms, PostFieldsAreEscapedPairsWithAKindEach) {
    PostSlots post;
    PostSlotsInit(&post);
    DrawVarsAppendPostField("x", "1", &post, 0);
    EXPECT_EQ(text(post.body), "x=1"); // the first field: no '&'
    DrawVarsAppendPostField("y", "a b&c=d", &post, 0);
    DrawVarsAppendPostField("f", "/c/p.txt", &post, 1);
    DrawVarsAppendPostField("e", nullptr, &post, 0);
    EXPECT_EQ(text(post.body), "x=1&y=a%20b%26c%3Dd&f=%2Fc%2Fp.txt&e=");
    EXPECT_EQ(text(post.kinds), "nnfn");
    PostSlotsFree(&post);
    // Either string may be missing.
    PostSlots bodyOnly{NqMidFromCString("", 4), nullptr, 0};
    DrawVarsAppendPostField("a", "1", &bodyOnly, 1);
    EXPECT_EQ(text(bodyOnly.body), "a=1");
    PostSlotsFree(&bodyOnly);
    DrawVarsAppendPostField("a", "1", nullptr, 0);
}

TEST_F(Forms, TextEntriesTakeTheVariableThenTheValueThenTheText) {
    set_var("v", "from var");
    set_var("big", "0123456789");
    set_var("f", "/etc/passwd");
    std::string many;
    for (int i = 0; i < 1500; i++) many += "\xC3\xA9"; // 1500 two-byte characters
    ASSERT_EQ(lay_out_vars(card("<p><input name=\"v\" value=\"page\"/>"
                                "<input name=\"w\" value=\"a\tb\"/>"
                                "<input name=\"big\" maxlength=\"4\" value=\"abcd\"/>"
                                "<input name=\"long\" value=\"" + many + "\"/>"
                                "<input name=\"f\" type=\"file\" value=\"/etc/shadow\"/></p>")),
              1);
    EXPECT_EQ(text(nth(kKindInput, 0)->value), "from var");
    EXPECT_EQ(text(nth(kKindInput, 1)->value), "a     b"); // the tab to column 6
    EXPECT_EQ(text(nth(kKindInput, 2)->value), "abcd"); // the variable is longer than 4
    std::string cut = text(nth(kKindInput, 3)->value);
    EXPECT_EQ(cut.size(), 2048u); // 1024 characters kept whole
    EXPECT_EQ(cut, many.substr(0, 2048));
    // A file field takes neither the page's value nor a variable.
    Drawable* file = nth(kKindInput, 4);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->fieldFlags & kFieldFile);
    EXPECT_EQ(file->value, 0u);
}

TEST_F(Forms, ATextareaStartsWithAllOfItsText) {
    ASSERT_EQ(lay_out(page("<form action=\"/x\"><p><textarea name=\"t\">fish &amp; chips</textarea>"
                           "<textarea name=\"u\" value=\"v\">text</textarea></p></form>")),
              1);
    EXPECT_EQ(text(nth(kKindInput, 0)->value), "fish & chips"); // every text child
    EXPECT_EQ(text(nth(kKindInput, 1)->value), "v");            // the value comes first
    NqMID* none = ExpandTabs(nullptr);
    EXPECT_EQ(none, nullptr);
    struct Case {
        const char* in;
        const char* out;
    } tabs[] = {{"\tx", "      x"}, {"abcdef\tg", "abcdef      g"}, {"ab\r\tc", "ab\r      c"},
                {"a\nbc\td", "a\nbc    d"}, {"", ""}};
    for (const Case& c : tabs) {
        NqMID* m = ExpandTabs(c.in);
        EXPECT_EQ(text(m), c.out) << c.in;
        NqMidUnref(m);
    }
}

TEST_F(Forms, AFileFieldPostsOnlyThePickedPath) {
    ASSERT_EQ(lay_out(page("<form action=\"/u\"><p><input type=\"file\" name=\"up\" value=\"/etc/passwd\"/>"
                           "<input type=\"text\" name=\"t\" value=\"x\"/></p></form>")),
              1);
    Drawable* file = nth(kKindInput, 0);
    ASSERT_TRUE(file && (file->fieldFlags & kFieldFile));
    type_into(file, "/etc/passwd"); // a value the page or a script put there: not a pick
    std::string kinds;
    EXPECT_EQ(submit(0, &kinds), "up=&t=x");
    EXPECT_EQ(kinds, "fn");
    DrawVarsSetPickedFile(file, "/c/me.jpg");
    EXPECT_EQ(submit(0, &kinds), "up=%2Fc%2Fme.jpg&t=x");
    EXPECT_EQ(kinds, "fn");
}

TEST_F(Forms, CheckBoxesAndRadiosStartFromTheirGroupTokens) {
    set_var("g", "a;bc");
    ASSERT_EQ(lay_out_vars(page("<p><input type=\"checkbox\" name=\"g\" value=\"b\"/>"
                                "<input type=\"checkbox\" name=\"g\" value=\"bc\"/>"
                                "<input type=\"checkbox\" name=\"g\" value=\"z\" checked=\"checked\"/>"
                                "<input type=\"radio\" name=\"r\" value=\"1\"/>"
                                "<input type=\"radio\" name=\"r\" value=\"2\" checked=\"checked\"/></p>")),
              1);
    EXPECT_EQ(nth(kKindCheckbox, 0)->on, 0); // "b" is not a token of "a;bc"
    EXPECT_EQ(nth(kKindCheckbox, 1)->on, 1);
    EXPECT_EQ(nth(kKindCheckbox, 2)->on, 1); // the page's default
    EXPECT_EQ(nth(kKindRadio, 0)->on, 0);
    EXPECT_EQ(nth(kKindRadio, 1)->on, 1); // the group is unset: the default applies
    set_var("r", "1");
    ASSERT_EQ(lay_out_vars(page("<p><input type=\"radio\" name=\"r\" value=\"1\"/>"
                                "<input type=\"radio\" name=\"r\" value=\"2\" checked=\"checked\"/></p>")),
              1);
    EXPECT_EQ(nth(kKindRadio, 0)->on, 1);
    EXPECT_EQ(nth(kKindRadio, 1)->on, 0); // a set group leaves the default off
}

TEST_F(Forms, SelectsStartFromIndicesValuesDefaultsOrTheFirstEnabled) {
    struct Case {
        const char* vars; // name=value of one variable, or ""
        const char* select;
        const char* selection;
    } cases[] = {
        {"", "<select name=\"s\" ivalue=\"0\"><option value=\"a\">A</option><option value=\"b\">B</option></select>", "ff"},
        {"", "<select name=\"s\" ivalue=\"2\"><option value=\"a\">A</option><option value=\"b\">B</option></select>", "ft"},
        {"", "<select name=\"s\" value=\"b\"><option value=\"a\">A</option><option value=\"b\">B</option></select>", "ft"},
        {"s=b", "<select name=\"s\" value=\"a\"><option value=\"a\">A</option><option value=\"b\">B</option></select>", "ft"},
        {"i=1", "<select name=\"s\" iname=\"i\" value=\"b\"><option value=\"a\">A</option><option value=\"b\">B</option></select>", "tf"},
        {"s=a;c", "<select name=\"s\" multiple=\"true\"><option value=\"a\">A</option><option value=\"b\">B</option><option value=\"c\">C</option></select>", "tft"},
        {"s=a;c", "<select name=\"s\"><option value=\"a\">A</option><option value=\"b\">B</option><option value=\"c\">C</option></select>", "tff"},
        // Neither names nor defaults: the first option that is not disabled.
        {"", "<select name=\"s\"><optgroup title=\"g\" disabled=\"disabled\"><option value=\"a\">A</option></optgroup><option value=\"b\" disabled=\"disabled\">B</option><option value=\"c\">C</option></select>", "fft"},
    };
    for (const Case& c : cases) {
        if (vars_) NqMidUnref(vars_);
        vars_ = nullptr;
        std::string v = c.vars;
        if (!v.empty()) set_var(v.substr(0, v.find('=')).c_str(), v.substr(v.find('=') + 1).c_str());
        // An input first: the card is not a single-select card.
        ASSERT_EQ(lay_out_vars(card("<p><input name=\"i\"/>" + std::string(c.select) + "</p>")), 1) << c.select;
        // A multiple select lays its options out in the card's own list.
        EXPECT_EQ(selected(options() ? options() : list_), c.selection) << c.vars << " " << c.select;
    }
}

TEST_F(Forms, OptionsWithoutValueUseTheirTextOnlyInsideAForm) {
    ASSERT_EQ(lay_out(page("<form action=\"/f\"><p><select name=\"s\"><option>Red</option></select></p></form>"
                           "<p><select name=\"t\"><option>Blue</option></select></p>")),
              1);
    Drawable* in = nth(kKindItem, 0, options(0));
    Drawable* out = nth(kKindItem, 0, options(1));
    ASSERT_TRUE(in && out);
    EXPECT_NE(in->form, 0u);
    EXPECT_EQ(out->form, 0u);
    NqMID* a = OptionValueOrIndex(&doc_, list_->style, int32_t(in->element), in->form, 1, 1, 0);
    NqMID* b = OptionValueOrIndex(&doc_, list_->style, int32_t(out->element), 0, 1, 1, 0);
    NqMID* c = OptionValueOrIndex(&doc_, list_->style, int32_t(out->element), 0, 3, 1, 1);
    EXPECT_EQ(text(a), "Red");
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(text(c), "3"); // index mode still gives its number
    if (a) NqMidUnref(a);
    if (c) NqMidUnref(c);
}

TEST_F(Forms, PopupsCommitTheCursorOptionMultipleSelectsClearTheUnselected) {
    ASSERT_EQ(lay_out(card("<p><input name=\"i\"/><select name=\"p\" iname=\"pi\"><option value=\"a\">A</option><option value=\"b\">B</option></select>"
                           "<select name=\"m\" iname=\"mi\" multiple=\"true\"><option value=\"x\">X</option>"
                           "<option value=\"y\">Y</option><option value=\"z\">Z</option></select></p>")),
              1);
    DrawList* popup = options(0);
    DrawList* multi = list_; // a multiple select's options are the card's own items
    ASSERT_TRUE(popup && multi);
    EXPECT_EQ(nth(kKindSelect, 0)->selectMode, 5);
    // The cursor on the second option; both marked on (only the cursor counts for a popup).
    nth(kKindItem, 0, popup)->on = 1;
    nth(kKindItem, 1, popup)->on = 1;
    for (int32_t i = 0; i < popup->count; i++)
        if (DrawListLockItem(popup, i) == nth(kKindItem, 1, popup)) popup->current = int16_t(i);
    nth(kKindItem, 0, multi)->on = 1;
    nth(kKindItem, 1, multi)->on = 0;
    nth(kKindItem, 2, multi)->on = 1;
    NqMID* live = VarsSetValueStr(NqMidFromCString("", 4), "m", "old");
    live = VarsSetValueStr(live, "mi", "9");
    NqMID* form = NqMidFromCString("", 4);
    PostSlots post;
    PostSlotsInit(&post);
    EXPECT_EQ(DrawVarsCommitList(list_, &doc_, &live, &form, 0, &post), 0);
    EXPECT_EQ(text(post.body), "i=&p=b&m=x&m=z"); // indices are not posted
    EXPECT_EQ(text(post.kinds), "nnnn");
    EXPECT_EQ(var(live, "p"), "b");
    EXPECT_EQ(var(live, "pi"), "2");
    EXPECT_EQ(var(live, "m"), "x;z");
    EXPECT_EQ(var(live, "mi"), "1;3");
    PostSlotsFree(&post);
    NqMidUnref(live);
    NqMidUnref(form);
}

TEST_F(Forms, TwoFormsWithOneFieldNameKeepApart) {
    ASSERT_EQ(lay_out(page("<form action=\"/a\"><p><input name=\"q\" value=\"one\"/>"
                           "<input type=\"hidden\" name=\"h\" value=\"1\"/></p></form>"
                           "<form action=\"/b\"><p><input name=\"q\" value=\"two\"/>"
                           "<input type=\"checkbox\" name=\"c\" value=\"v\" checked=\"checked\"/></p></form>")),
              1);
    Drawable* a = nth(kKindInput, 0);
    Drawable* b = nth(kKindInput, 1);
    ASSERT_TRUE(a && b && a->form && b->form);
    EXPECT_NE(a->form, b->form);
    EXPECT_EQ(submit(a->form), "q=one&h=1");
    EXPECT_EQ(submit(b->form), "q=two&c=v");
    // The form-scoped variables of both forms hold their own q.
    NqMID* form = NqMidFromCString("", 4);
    DrawVarsCommitList(list_, &doc_, nullptr, &form, 0, nullptr);
    EXPECT_EQ(scoped(form, "q", a->form), "one");
    EXPECT_EQ(scoped(form, "q", b->form), "two");
    EXPECT_EQ(var(form, "q"), "<unset>");
    NqMidUnref(form);
}

TEST_F(Forms, TheSecureUrlRewriteNeedsTheLeadingBlank) {
    struct Case {
        const char* typed;
        bool flag;
        const char* stored;
    } cases[] = {
        {" HTTPS://bank.example/x", true, "proxys://bank.example/x"},
        {" https://h/", true, "proxys://h/"},
        {"HTTPS://bank.example/x", true, "HTTPS://bank.example/x"},
        {" https://h/", false, " https://h/"},
        {" http://h/", true, " http://h/"},
    };
    ASSERT_EQ(lay_out(card("<p><input name=\"u\"/></p>")), 1);
    Drawable* d = nth(kKindInput);
    for (const Case& c : cases) {
        type_into(d, c.typed);
        d->fieldFlags = c.flag ? kFieldSecureUrl : 0;
        NqMID* live = NqMidFromCString("", 4);
        DrawVarsCommitList(list_, &doc_, &live, nullptr, 0, nullptr);
        EXPECT_EQ(var(live, "u"), c.stored) << c.typed;
        NqMidUnref(live);
    }
}

TEST_F(Forms, PostDataPastTheBudgetFailsTheSubmission) {
    ASSERT_EQ(lay_out(page("<form action=\"/a\"><p><input name=\"q\" value=\"one\"/></p></form>")), 1);
    int32_t rc = -1;
    EXPECT_EQ(submit(0, nullptr, &rc), "q=one");
    EXPECT_EQ(rc, 0);
    layout_standin_set_budget(0); // the engine is short of memory
    PostSlots post;
    PostSlotsInit(&post);
    NqMID* live = NqMidFromCString("", 4);
    EXPECT_EQ(DrawVarsCommitList(list_, &doc_, &live, nullptr, 0, &post), kPostDataTooLarge);
    EXPECT_EQ(post.body, nullptr); // no half body to send
    EXPECT_EQ(post.kinds, nullptr);
    NqMidUnref(live);
    layout_standin_set_budget(-1);
}

TEST_F(Forms, ARelayoutKeepsTypedTextAndFocusOfTheSameCardOnly) {
    const std::string form = page("<form action=\"/a\"><p><input name=\"q\"/><input name=\"r\" value=\"x\"/>"
                                  "<select name=\"s\"><option value=\"1\">1</option><option value=\"2\">2</option></select></p></form>");
    ASSERT_EQ(lay_out(form), 1);
    Drawable* r = nth(kKindInput, 1);
    type_into(nth(kKindInput, 0), "typed text");
    type_into(r, ""); // emptied by the user
    nth(kKindItem, 0, options())->on = 0; // the popup's second option chosen
    nth(kKindItem, 1, options())->on = 1;
    for (int32_t i = 0; i < options()->count; i++)
        if (DrawListLockItem(options(), i) == nth(kKindItem, 1, options())) options()->current = int16_t(i);
    list_->focus = int16_t(index_of(r));
    list_->flags |= kDrawListFocusPlaced;
    uint32_t saved = DrawVarsSaveCardState(list_, &doc_, 1);
    ASSERT_NE(saved, 0u);
    auto* s = static_cast<LayoutSavedCard*>(NqMidGetPtr(word_ptr<NqMID>(saved)));
    EXPECT_EQ(s->focusKind, 2);
    EXPECT_EQ(s->focusIndex, list_->focus);
    int16_t focus = list_->focus;
    // The same card laid out again (a picture arrived): the values and the focus come back.
    std::string bytes = bytes_;
    ASSERT_EQ(lay_out_vars(bytes, saved), 1);
    EXPECT_EQ(text(nth(kKindInput, 0)->value), "typed text");
    EXPECT_EQ(text(nth(kKindInput, 1)->value), ""); // not the page's default again
    EXPECT_EQ(selected(options()), "ft");
    EXPECT_EQ(list_->focus, focus);
    // Another layout of different controls: neither values nor focus by index.
    ASSERT_EQ(lay_out_vars(page("<form action=\"/a\"><p><input name=\"z\"/><input name=\"q\"/></p></form>"), saved), 1);
    EXPECT_EQ(text(nth(kKindInput, 1)->value), "");
    EXPECT_EQ(list_->focus, index_of(nth(kKindInput, 0)));
    EXPECT_FALSE(list_->flags & kDrawListFocusPlaced);
    DrawVarsFreeCardState(saved);
}

TEST_F(Forms, WmlTextSurvivesARelayoutInTheCardValues) {
    ASSERT_EQ(lay_out(card("<p><input name=\"n\" value=\"d\"/><input name=\"m\"/></p>")), 1);
    type_into(nth(kKindInput, 1), "hello");
    list_->focus = int16_t(index_of(nth(kKindInput, 1)));
    list_->flags |= kDrawListFocusPlaced;
    uint32_t saved = DrawVarsSaveCardState(list_, &doc_, 0);
    std::string bytes = bytes_;
    ASSERT_EQ(lay_out_vars(bytes, saved), 1);
    EXPECT_EQ(text(nth(kKindInput, 0)->value), "d");
    EXPECT_EQ(text(nth(kKindInput, 1)->value), "hello");
    EXPECT_EQ(list_->focus, index_of(nth(kKindInput, 1)));
    DrawVarsFreeCardState(saved);
}

// The states of a select's options read back from the lists: a popup's option under the
// cursor (whatever else is marked), a multiple select's marked options; the option walk gives
// a select's options, those in groups included, in document order and nothing after them.
TEST_F(Forms, SelectStatesAndTheOptionWalkFollowTheDocument) {
    ASSERT_EQ(lay_out(card("<p><select name=\"p\"><option value=\"a\">A</option><optgroup title=\"g\">"
                           "<option value=\"b\">B</option><option value=\"c\">C</option></optgroup></select>"
                           "<select name=\"m\" multiple=\"true\"><option value=\"x\">X</option>"
                           "<option value=\"y\">Y</option><option value=\"z\">Z</option></select>"
                           "<select name=\"e\"><option value=\"q\">Q</option></select></p>")),
              1);
    DrawList* popup = options(0);
    ASSERT_TRUE(popup);
    Drawable* b = nth(kKindItem, 1, popup);
    ASSERT_TRUE(b);
    nth(kKindItem, 0, popup)->on = 1; // marked, but the cursor is elsewhere
    for (int32_t i = 0; i < popup->count; i++)
        if (DrawListLockItem(popup, i) == b) popup->current = int16_t(i);
    Drawable* x = nth(kKindItem, 0);
    ASSERT_TRUE(x);
    x->on = 1;
    nth(kKindItem, 1)->on = 0;
    nth(kKindItem, 2)->on = 1;
    auto states = [&](uint32_t select) {
        NqMID* m = SelectCollectStates(list_, select);
        std::vector<uint32_t> out;
        if (!m) return out;
        out.resize(size_t(NqMidGetSize(m)) / 4);
        memcpy(out.data(), NqMidGetPtr(m), out.size() * 4);
        NqMidUnref(m);
        return out;
    };
    EXPECT_EQ(states(b->selectElement), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(states(x->selectElement), (std::vector<uint32_t>{1, 0, 1}));
    EXPECT_TRUE(states(0x7FFFFF).empty()); // no such select
    // The walk over the first select's element.
    std::string values;
    OptionIter it;
    OptionIterInit(&it, &doc_, int32_t(b->selectElement));
    for (int32_t o = OptionIterNext(&it); o; o = OptionIterNext(&it)) {
        NqMID* m = OptionValueOrIndex(&doc_, 0, o, 0, 0, 1, 0);
        values += text(m) + ",";
        if (m) NqMidUnref(m);
    }
    EXPECT_EQ(values, "a,b,c,");
    EXPECT_EQ(OptionIterNext(&it), 0); // stays at the end
    OptionIterInit(&it, &doc_, int32_t(x->selectElement));
    int32_t count = 0;
    while (OptionIterNext(&it)) count++;
    EXPECT_EQ(count, 3);
}

} // namespace
