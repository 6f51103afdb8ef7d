// The native method table: the key rule, the sorted table and refused duplicates.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tools/nativesgen/nativetable.h"

using namespace nativesgen;

namespace {

TEST(NativeKeys, KnownMethods) {
    struct Case {
        const char *cls, *method, *signature;
        uint32_t key;
    } cases[] = {
        {"java/lang/Object", "hashCode", "()I", 0x6126dc62},
        {"java/lang/Object", "getClass", "()Ljava/lang/Class;", 0x1b5a6d22},
        {"java/lang/System", "currentTimeMillis", "()J", 0x6258036f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(native_key(c.cls, c.method, c.signature), c.key) << c.method;
    // only the concatenation counts, not where the parts are split
    EXPECT_EQ(native_key("java/lang/Object", "hashCode", "()I"),
              native_key("java/lang/", "ObjecthashCode", "()I"));
}

TEST(NativeTable, SortedByUnsignedKeyWithTheConventionBit) {
    std::vector<NativeRecord> records;
    std::string error;
    ASSERT_TRUE(parse_records("# core natives\n"
                              "java/lang/System currentTimeMillis ()J sys_time jni\n"
                              "java/lang/Object hashCode ()I obj_hash stack  # identity\n"
                              "\n"
                              "java/lang/Object getClass ()Ljava/lang/Class; obj_class stack\n",
                              "core.natives", &records, &error))
        << error;
    ASSERT_TRUE(build_table(&records, &error)) << error;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].key, 0x1b5a6d22u);
    EXPECT_EQ(records[1].key, 0x6126dc62u);
    EXPECT_EQ(records[2].key, 0x6258036fu);
    std::string s = emit_assembly(records);
    size_t k0 = s.find(".long 0x1b5a6d22"), k2 = s.find(".long 0x6258036f");
    size_t f0 = s.find(".long obj_class "), f2 = s.find(".long sys_time + 1");
    ASSERT_NE(k0, std::string::npos);
    ASSERT_NE(f2, std::string::npos);
    EXPECT_LT(k0, k2);
    EXPECT_LT(k2, f0); // all keys, then all functions
    EXPECT_LT(f0, f2);
    EXPECT_NE(s.find(".section .nativemethods"), std::string::npos);
}

TEST(NativeTable, RefusesDuplicatesAndBadLines) {
    std::vector<NativeRecord> records;
    std::string error;
    ASSERT_TRUE(parse_records("a/B m ()V f1 stack\na/B m ()V f2 jni\n", "x", &records, &error));
    EXPECT_FALSE(build_table(&records, &error));
    EXPECT_NE(error.find("duplicate key"), std::string::npos) << error;
    EXPECT_NE(error.find("x:1"), std::string::npos) << error;
    EXPECT_NE(error.find("x:2"), std::string::npos) << error;

    const char* bad[] = {"a/B m ()V f1\n", "a/B m ()V f1 fast\n", "a/B m V f1 stack\n",
                         "a/B m ()V f1 stack extra\n"};
    for (const char* line : bad) {
        records.clear();
        EXPECT_FALSE(parse_records(line, "y", &records, &error)) << line;
        EXPECT_NE(error.find("y:1"), std::string::npos) << error;
    }
}

TEST(NativesGen, ToolWritesTheSectionAndRefusesDuplicates) {
    std::string dir = ::testing::TempDir();
    std::string stem = dir + "/nativesgen_test." + std::to_string(getpid());
    std::string in = stem + ".natives", out = stem + ".S";
    std::ofstream(in) << "java/lang/Object hashCode ()I obj_hash stack\n";
    std::string cmd = std::string(NATIVESGEN) + " -o " + out + " " + in;
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    EXPECT_NE(text.str().find(".long 0x6126dc62"), std::string::npos);
    std::ofstream(in, std::ios::app) << "java/lang/Object hashCode ()I again stack\n";
    EXPECT_NE(system((cmd + " 2>/dev/null").c_str()), 0);
    EXPECT_EQ(system((std::string(NATIVESGEN) + " --help >/dev/null").c_str()), 0);
    remove(in.c_str());
    remove(out.c_str());
}

} // namespace
