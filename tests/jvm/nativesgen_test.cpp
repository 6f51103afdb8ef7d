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

// A stand-in native gives way to the real one of the same name, in either order; two stand-ins
// of one name are still duplicates.
TEST(NativeTable, StandInGivesWayToTheRealNative) {
    for (bool standin_first : {true, false}) {
        std::vector<NativeRecord> records;
        std::string error;
        const char* standin = "a/B m ()V fake stack\nc/D n ()V other stack\n";
        const char* real = "a/B m ()V real jni\n";
        ASSERT_TRUE(parse_records(standin_first ? standin : real,
                                  standin_first ? "dir/x_standin.cpp" : "dir/real.cpp", &records,
                                  &error));
        ASSERT_TRUE(parse_records(standin_first ? real : standin,
                                  standin_first ? "dir/real.cpp" : "dir/x_standin.cpp", &records,
                                  &error));
        ASSERT_TRUE(build_table(&records, &error)) << error;
        ASSERT_EQ(records.size(), 2u);
        for (const NativeRecord& r : records) {
            if (r.method == "m") {
                EXPECT_EQ(r.function, "real");
            }
        }
    }
    std::vector<NativeRecord> records;
    std::string error;
    ASSERT_TRUE(parse_records("a/B m ()V f1 stack\n", "p_standin.cpp", &records, &error));
    ASSERT_TRUE(parse_records("a/B m ()V f2 stack\n", "q_standin.cpp", &records, &error));
    EXPECT_FALSE(build_table(&records, &error));
}

// The registration macros as the natives' sources use them: one per native, possibly wrapped
// over lines; the macros' own definitions and other text are not natives.
TEST(NativeSources, MacroUsesBecomeRecords) {
    const char* source = "#define NATIVE_METHOD(class_name, method, signature, function) \\\n"
                         "NATIVE_METHOD(\"java/lang/Object\", \"hashCode\", \"()I\", "
                         "object_hashCode) {\n"
                         "    return p; // NATIVE_METHOD(\"a/B\", \"x\", \"()V\", no)\n"
                         "}\n"
                         "  NATIVE_METHOD(\"java/lang/String\", \"regionMatches\",\n"
                         "                \"(ZILjava/lang/String;II)Z\", string_regionMatches) {\n"
                         "NATIVE_METHODS(\"a/B\", \"y\", \"()V\", not_a_use)\n"
                         "NATIVE_JNI(\"java/lang/Runtime\", \"gc\", \"()V\", runtime_gc);\n";
    {
        std::vector<NativeRecord> records;
        std::string error;
        ASSERT_TRUE(scan_source(source, "Object.cpp", &records, &error)) << error;
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].function, "object_hashCode");
        EXPECT_EQ(records[0].origin, "Object.cpp:2");
        EXPECT_EQ(records[1].class_name, "java/lang/String");
        EXPECT_EQ(records[1].signature, "(ZILjava/lang/String;II)Z");
        EXPECT_EQ(records[1].function, "string_regionMatches");
        EXPECT_EQ(records[1].origin, "Object.cpp:5");
        EXPECT_EQ(records[1].convention, Convention::kStack);
        EXPECT_EQ(records[2].method, "gc");
        EXPECT_EQ(records[2].function, "runtime_gc");
        EXPECT_EQ(records[2].convention, Convention::kJni);
    }
    const char* bad[] = {
        "NATIVE_METHOD(\"a/B\", \"m\", \"()V\")\n", "NATIVE_METHOD(\"a/B\", \"m\", \"V\", f)\n",
        "NATIVE_JNI(a_b, \"m\", \"()V\", f)\n", "NATIVE_METHOD(\"a/B\", \"m\", \"()V\", f\n",
        "\n  NATIVE_METHOD(\"\", \"m\", \"()V\", f)\n"};
    for (const char* text : bad) {
        std::vector<NativeRecord> records;
        std::string error;
        EXPECT_FALSE(scan_source(text, "z.cpp", &records, &error)) << text;
        EXPECT_NE(error.find("z.cpp:"), std::string::npos) << error;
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

// The natives that class files declare and no input defines: what a build checks to know that
// every native of the class library has a function in the table.
TEST(NativesGen, ListsDeclaredNativesWithoutFunctions) {
    std::string stem = ::testing::TempDir() + "/nativesgen_missing." + std::to_string(getpid());
    std::string in = stem + ".natives", out = stem + ".txt";
    std::ofstream(in) << "java/lang/Object hashCode ()I obj_hash stack\n";
    std::string cmd =
        std::string(NATIVESGEN) + " --missing " + JAVALIB_CLASSES_DIR + " " + in + " > " + out;
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    std::string listed = text.str();
    EXPECT_EQ(listed.find("java/lang/Object.hashCode ()I"), std::string::npos) << listed;
    EXPECT_NE(listed.find("java/lang/Object.getClass ()Ljava/lang/Class;\n"), std::string::npos)
        << listed;
    EXPECT_NE(listed.find("java/lang/System.arraycopy (Ljava/lang/Object;ILjava/lang/Object;II)V"),
              std::string::npos);
    std::string bad = stem + ".dir";
    ASSERT_EQ(system(("mkdir -p " + bad + " && printf 'CAFEBABE' > " + bad + "/X.class").c_str()),
              0);
    EXPECT_NE(
        system((std::string(NATIVESGEN) + " --missing " + bad + " " + in + " 2>/dev/null").c_str()),
        0);
    system(("rm -rf " + bad).c_str());
    remove(in.c_str());
    remove(out.c_str());
}

} // namespace
