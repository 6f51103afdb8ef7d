// The text field's formatters: format masks read from the WML `format` language (the Part's
// masks and the ones pages get wrong: counts too large, a trailing backslash, unknown letters,
// a letter after the starred one), their validation, input modes and maximum; masks on a field
// taking typed characters with literals filled in and stepped over, the back key; word and
// sentence capitalisation.
#include <gtest/gtest.h>

#include <string>

#include "browser/framework/event/nq_text_inputer.h"
#include "browser/framework/widgets/textedit/NqTextEditFormatters.h"
#include "browser/framework/widgets/textedit/NqTextEditView.h"
#include "tests/browser/view/view_fixture.h"

namespace {

// Reading and validating masks, without a field (on the running framework: a formatter is an
// event sink).
class MaskFormat : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
    }
    // A formatter released when the test ends.
    NqTextEditMaskFormatter* mask(const char* format, int32_t limit = 0) {
        auto* f = new NqTextEditMaskFormatter(format, limit);
        made_.push_back(f);
        return f;
    }
    void TearDown() override {
        for (NqTextEditMaskFormatter* f : made_)
            f->Release();
        ViewSuite::TearDown();
    }
    std::vector<NqTextEditMaskFormatter*> made_;
};

struct MaskCase {
    const char* mask;
    bool parsed;
    int32_t maxChars;
    std::vector<std::pair<const char*, bool>> texts; // full validation, no empty rule
};

TEST_F(MaskFormat, ReadingAndValidationTable) {
    const MaskCase kCases[] = {
        {"NNN",
         true,
         3,
         {{"123", true}, {"12a", false}, {"12", true}, {"1234", false}, {"", true}}},
        {"*N", true, -1, {{"", true}, {"1234567890", true}, {"12x", false}}},
        {"3A\\-2N", true, 6, {{"ABC-12", true}, {"ABC12", false}, {"abc-12", false}, {"AB", true}}},
        {"A", true, 1, {{"B", true}, {"b", false}, {"7", false}}},
        {"a", true, 1, {{"b", true}, {"B", false}}},
        {"3N", true, 3, {{"123", true}, {"1234", false}}},
        {"*a", true, -1, {{"abc", true}, {"ab1", false}, {"ab-", true}}},
        {"A*a", true, -1, {{"Abc", true}, {"abc", false}, {"A", true}}},
        {"n", true, 1, {{"1", true}, {"-", true}, {"x", false}}},
        {"X\\.x", true, 3, {{"A.b", true}, {"1.2", true}, {"A,b", false}}},
        // Masks a page gets wrong fall back to any text of any length.
        {"2Q", false, -1, {{"anything at all", true}}},
        {"*aA", false, -1, {{"aA1", true}}},
        {"N\\", false, -1, {{"x", true}}},
        {"1000N", false, -1, {{"x", true}}},
        {"4294967297N", false, -1, {{"x", true}}},
        {"0N", false, -1, {{"x", true}}},
        {"3*N", false, -1, {{"x", true}}},
        {"*", false, -1, {{"x", true}}},
        {"N7", false, -1, {{"x", true}}},
        {"\\\xFDN", false, -1, {{"x", true}}}, // a broken literal character
        {"\\\xC3", false, -1, {{"x", true}}},  // a literal cut by the end
        {"", true, 0, {{"", true}, {"1", false}}},
    };
    for (const MaskCase& c : kCases) {
        SCOPED_TRACE(c.mask);
        NqTextEditMaskFormatter& f = *mask(c.mask);
        EXPECT_EQ(f.Parsed(), c.parsed);
        int32_t max = 0;
        EXPECT_TRUE(f.MaxChars(&max));
        EXPECT_EQ(max, c.maxChars);
        if (!c.parsed) {
            EXPECT_STREQ(f.FormatString().text(), "M");
            EXPECT_EQ(f.Flags() & 7, NqTextEditMaskFormatter::kStarRepeat_FormatterFlag);
        }
        for (auto& [text, valid] : c.texts)
            EXPECT_EQ(f.Validate(text, int32_t(strlen(text)), false), valid) << text;
    }
}

TEST_F(MaskFormat, CountsAboveTheFieldsLimitFallBack) {
    NqTextEditMaskFormatter& within = *mask("5N", 5);
    NqTextEditMaskFormatter& over = *mask("6N", 5);
    NqTextEditMaskFormatter& unlimited = *mask("6N", 0);
    int32_t max = 0;
    within.MaxChars(&max);
    EXPECT_EQ(max, 5);
    over.MaxChars(&max);
    EXPECT_EQ(max, -1);
    EXPECT_FALSE(over.Parsed());
    unlimited.MaxChars(&max);
    EXPECT_EQ(max, 6);
}

TEST_F(MaskFormat, FlagsEmptyRulesAndModes) {
    NqTextEditMaskFormatter& f = *mask("NNN\\-NNNN");
    EXPECT_TRUE(f.HasFixedChars());
    EXPECT_TRUE(f.HasNumeric());
    EXPECT_EQ(f.PositionCount(), 8);
    char lit[4];
    EXPECT_EQ(f.LiteralAt(3, lit), 1);
    EXPECT_EQ(lit[0], '-');
    EXPECT_EQ(f.LiteralAt(2, lit), 0);
    struct {
        uint32_t options;
        int32_t rule;
        bool emptyValid;
    } kRules[] = {{0, 0, true}, {4, -1, false}, {12, 1, true}};
    for (auto& r : kRules) {
        f.SetOptions(r.options);
        EXPECT_EQ(f.EmptyRule(), r.rule);
        EXPECT_EQ(f.Validate("", 0, false), r.emptyValid) << r.options;
    }
    NqTextEditMaskFormatter& plain = *mask("AAA");
    EXPECT_FALSE(plain.HasFixedChars()) << "one class, no literal";
    EXPECT_FALSE(plain.HasNumeric());
    NqTextEditMaskFormatter& empty = *mask("");
    empty.SetOptions(4);
    EXPECT_TRUE(empty.Validate("", 0, false)) << "an empty mask takes the empty text";
    struct {
        const char* mask;
        uint32_t modes;
        bool upper, editable;
    } kModes[] = {
        {"A", 25, true, true},  {"a", 26, false, true}, {"N", 4, false, true},
        {"n", 20, false, true}, {"X", 29, true, true},  {"x", 30, false, true},
        {"M", 31, true, true},  {"m", 31, false, true}, {"\\-", 0, false, false},
    };
    for (auto& m : kModes) {
        NqTextEditMaskFormatter& g = *mask(m.mask);
        uint32_t modes = 99;
        bool upper = true, editable = true;
        EXPECT_TRUE(g.ModesAt(nullptr, 0, &modes, &upper, &editable));
        EXPECT_EQ(modes, m.modes) << m.mask;
        EXPECT_EQ(upper, m.upper) << m.mask;
        EXPECT_EQ(editable, m.editable) << m.mask;
        uint32_t beyond = 99;
        g.ModesAt(nullptr, 1, &beyond, nullptr, &editable);
        EXPECT_EQ(beyond, 0u) << "beyond the mask";
    }
}

// Masks and capitalisation on a field, typed into through the inputers' operations.
class Formatted : public ViewSuite {
  protected:
    void SetUp() override {
        ViewSuite::SetUp();
        launch();
        field = static_cast<NqTextEditView*>(NqTextEditView::Create(NqView::kVisible_Flag));
        field->setBoundsPixels(8, 40, 160, 24);
        field->setInputModes(0x1F);
        app_->adoptChild(field, -1);
        app_->setFocus(field, NqView::kDirectFocus);
    }
    // Each character as an inputer types it: inserted at the caret, the caret moved after it.
    void type(const char* chars) {
        for (const char* c = chars; *c; c++) {
            int32_t caret;
            field->getSelection(&caret);
            if (field->inputerInsert(caret, c, 1))
                field->inputerSetSelection(caret + 1, 0, caret + 1);
        }
    }
    std::string text() {
        NqString t;
        field->getText(0, -1, &t);
        return t.text();
    }
    int32_t caret() {
        int32_t at;
        field->getSelection(&at);
        return at;
    }
    NqTextEditView* field = nullptr;
};

TEST_F(Formatted, PhoneMaskFillsItsLiteralAndStopsAtItsEnd) {
    field->setFormat(3, "NNN\\-NNNN", 0);
    EXPECT_EQ(field->getInputModes(), 4u) << "digits at position 0";
    type("123");
    EXPECT_EQ(text(), "123-") << "the literal is filled when the text reaches it";
    EXPECT_EQ(caret(), 4);
    type("4567");
    EXPECT_EQ(text(), "123-4567");
    type("89");
    EXPECT_EQ(text(), "123-4567") << "further digits change nothing";
    EXPECT_EQ(field->getInputModes(), 0u) << "nothing is editable beyond the mask";
    int32_t max = 0;
    EXPECT_TRUE(field->getFormatMaxLength(&max));
    EXPECT_EQ(max, 8);
    EXPECT_TRUE(field->validate(true));
    // The back key: one digit, then the literal that is the last character with the digit
    // before it.
    field->backspace();
    EXPECT_EQ(text(), "123-456");
    field->setSelection(4, 0);
    field->backspace();
    EXPECT_EQ(text(), "12 -456") << "fixed positions keep their places";
    EXPECT_EQ(caret(), 2);
}

TEST_F(Formatted, MaskSteppingOverALiteral) {
    field->setFormat(3, "3A\\-2N", 0);
    EXPECT_EQ(field->getInputCase(), NqTextInputer::kUpper_Case);
    type("abc");
    EXPECT_EQ(text(), "ABC-");
    EXPECT_EQ(caret(), 4);
    type("1x2");
    EXPECT_EQ(text(), "ABC-12") << "a letter refused where a digit goes";
    // A caret moved onto the literal from the left passes it; from the right it steps back.
    field->inputerSetSelection(2, 0, 2);
    field->inputerSetSelection(3, 0, 3);
    EXPECT_EQ(caret(), 4);
    field->inputerSetSelection(3, 0, 3);
    EXPECT_EQ(caret(), 2);
    // Replacing in place keeps the length.
    field->inputerSetSelection(0, 0, 0);
    type("z");
    EXPECT_EQ(text(), "ZBC-12");
}

TEST_F(Formatted, CaseConversionAndRefusals) {
    struct {
        const char* mask;
        const char* typed;
        const char* text;
    } kCases[] = {
        {"A", "7b", "B"},          {"a", "B", "b"},
        {"*a", "AbC", "abc"},      {"*N", "12x3", "123"},
        {"A*a", "hELLO", "Hello"}, {"2Q", "any", "any"},
        {"*aA", "xY1", "xY1"},     {"", "ab", ""},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.mask);
        field->setFormat(0, nullptr, 0);
        field->setText("");
        field->setInputModes(0x1F);
        field->setFormat(3, c.mask, 0);
        type(c.typed);
        EXPECT_EQ(text(), c.text);
    }
}

TEST_F(Formatted, InsertingInsideAFullMaskIsRefused) {
    field->setFormat(3, "NN", 0);
    type("0");
    field->inputerSetSelection(0, 0, 0);
    type("12");
    EXPECT_EQ(text(), "10") << "the second digit would push the first past the mask";
    EXPECT_TRUE(field->validate(true));
}

TEST_F(Formatted, InsertingPastTheMaximumAndDetaching) {
    field->setMaxCharacters(3);
    field->setInputModes(0x3);
    field->setInputCase(NqTextInputer::kLower_Case);
    field->setFormat(3, "*M", 0);
    type("abcd");
    EXPECT_EQ(text(), "abc");
    field->setFormat(0, nullptr, 0);
    EXPECT_EQ(field->getInputModes(), 0x3u) << "detaching gives the modes back";
    EXPECT_EQ(field->getInputCase(), NqTextInputer::kLower_Case);
    // A mask that the field's limit cannot hold falls back to any text.
    field->setText("");
    field->setFormat(3, "5N", 0);
    type("ab");
    EXPECT_EQ(text(), "ab");
}

TEST_F(Formatted, WordAndSentenceCapitalisation) {
    field->setInputModes(0x3);
    struct {
        int32_t kind;
        const char* text;
        int32_t caret;
        int32_t wantCase;
    } kCases[] = {
        {2, "Hi. ", 4, NqTextInputer::kInitialCap_Case},
        {2, "Hi.", 3, NqTextInputer::kLower_Case},
        {2, "Hi!  ", 5, NqTextInputer::kInitialCap_Case},
        {2, "Hi there", 8, NqTextInputer::kLower_Case},
        {2, "  ", 2, NqTextInputer::kInitialCap_Case}, // only blanks back to the start
        {1, "ab ", 3, NqTextInputer::kInitialCap_Case},
        {1, "ab", 2, NqTextInputer::kLower_Case},
        {1, "ab", 0, NqTextInputer::kInitialCap_Case},
    };
    for (auto& c : kCases) {
        SCOPED_TRACE(c.text);
        field->setFormat(c.kind, nullptr, 0);
        field->setInputCase(NqTextInputer::kLower_Case);
        field->setText(c.text);
        field->setSelection(c.caret, 0);
        field->setSelection(c.caret == 0 ? 1 : 0, 0);
        field->setSelection(c.caret, 0);
        EXPECT_EQ(field->getInputCase(), c.wantCase);
        field->setFormat(0, nullptr, 0);
    }
    // Upper case stays upper.
    field->setFormat(2, nullptr, 0);
    field->setInputCase(NqTextInputer::kUpper_Case);
    field->setText("Hi.");
    EXPECT_EQ(field->getInputCase(), NqTextInputer::kUpper_Case);
}

} // namespace
