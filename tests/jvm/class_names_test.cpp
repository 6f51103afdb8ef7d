// Names in class files: their syntax, dots to slashes, modified UTF-8 characters, and the
// classification of Java identifier characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "jvm/runtime/classcheck.h"
#include "jvm/runtime/javaid.h"

namespace {

TEST(ClassNames, Syntax) {
    struct Case {
        const char* name;
        bool allow_array;
        bool legal;
    } cases[] = {
        {"java/lang/Object", false, true},
        {"Object", false, true},
        {"", false, false},
        {"a//b", false, false},
        {"/a", false, false},
        {"a/b/", false, true},
        {"a.b", false, false},
        {"a$b_c9", false, true},
        {"9a", false, false},
        {"[I", false, false},
        {"[I", true, true},
        {"[V", true, false},
        {"[La/b;", true, true},
        {"[La/b", true, false},
        {"[[I;", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vm_checkClassNameSyntax(c.name, c.allow_array), c.legal) << c.name;
}

TEST(ClassNames, DotsToSlashes) {
    char a[] = "java.lang.Object";
    EXPECT_FALSE(vm_dotsToSlashes(a));
    EXPECT_STREQ(a, "java/lang/Object");
    char b[] = "a/b.c";
    EXPECT_TRUE(vm_dotsToSlashes(b));
    EXPECT_STREQ(b, "a/b/c");
    // the continuation bytes of a multi-byte character are stepped over whole
    char c[] = "\xe2\x80\x2e.x";
    vm_dotsToSlashes(c);
    EXPECT_STREQ(c, "\xe2\x80//x");
    char d[] = "\xe2"; // a lead byte at the end: never read past the terminator
    EXPECT_FALSE(vm_dotsToSlashes(d));
}

TEST(ClassNames, NextChar) {
    struct Case {
        const char* bytes;
        u16 ch;
        int advance;
    } cases[] = {
        {"A", 'A', 1},
        {"\xc0\x80", 0, 2},
        {"\xc3\xa9", 0xE9, 2},
        {"\xe2\x82\xac", 0x20AC, 3},
        {"\x80", 0x80, 1},
        {"\xff", 0x80, 1},
        {"\xc3"
         "A",
         0x80, 1},
        {"\xe2"
         "A",
         0x80, 1},
        {"\xe2\x82"
         "A",
         0x80, 2},
        {"\xe2\x82", 0x80, 2},
    };
    for (const Case& c : cases) {
        const u8* p = reinterpret_cast<const u8*>(c.bytes);
        EXPECT_EQ(utf8_nextChar(&p), c.ch) << c.bytes;
        EXPECT_EQ(p - reinterpret_cast<const u8*>(c.bytes), c.advance) << c.bytes;
    }
}

TEST(JavaIdentifiers, Classification) {
    struct Case {
        u16 ch;
        bool start, part;
    } cases[] = {
        {'a', true, true},      {'Z', true, true},     {'_', true, true},
        {'$', true, true},      {'0', false, true},    {' ', false, false},
        {'/', false, false},    {0x00, false, true},   {0x7F, false, true},
        {0xE9, true, true},     {0x20AC, true, true},  {0x0660, false, true},
        {0x0301, false, true},  {0x4E00, true, true},  {0xD800, false, false},
        {0x2028, false, false}, {0x200B, false, true}, {0xFFFF, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(javaid_is_start(c.ch), c.start) << std::hex << c.ch;
        EXPECT_EQ(javaid_is_part(c.ch), c.part) << std::hex << c.ch;
    }
}

} // namespace
