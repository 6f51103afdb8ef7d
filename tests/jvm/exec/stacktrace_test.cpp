// Line numbers of a pc and the text of one stack frame.
#include <cstring>
#include <string>

#include "jvm/runtime/exec/stacktrace.h"
#include "tests/jvm/vm_boot.h"

namespace {

using vmtest::run;

VmMethod traced_method(ObjHandle* clazz, const VmLineNumber* lines, u32 count) {
    VmMethod m;
    memset(&m, 0, sizeof m);
    m.clazz = ptr_word(clazz);
    m.name = ptr_word("run");
    m.line_numbers = ptr_word(lines);
    m.line_number_count = count;
    return m;
}

std::string frame_text(u32 pc, const VmMethod* m, u32 size = 128) {
    char buffer[128];
    char* end = vm_formatStackFrame(pc, m, buffer, buffer + size);
    std::string text = buffer;
    KCHECK(end == buffer + text.size());
    return text;
}

TEST(StackTrace, LineNumbersOfPcs) {
    run([] {
        static const VmLineNumber lines[] = {{3, 10}, {5, 12}, {9, 20}};
        ObjHandle* clazz = vmtest::plain_class("t/Traced", nullptr);
        KCHECK(clazz);
        VmMethod m = traced_method(clazz, lines, 3);
        struct {
            u32 pc;
            s32 line;
        } cases[] = {{0, -1}, {2, -1}, {3, 10}, {4, 10}, {5, 12}, {8, 12}, {9, 20}, {500, 20}};
        for (auto c : cases)
            KCHECK(vm_lineNumberForPc(&m, c.pc) == c.line);
        VmMethod none = traced_method(clazz, nullptr, 0);
        KCHECK(vm_lineNumberForPc(&none, 4) == -1);
    });
}

TEST(StackTrace, FrameText) {
    run([] {
        static const VmLineNumber lines[] = {{3, 10}, {5, 12}};
        ObjHandle* clazz = vmtest::plain_class("t/Traced", nullptr);
        KCHECK(clazz);
        VmMethod m = traced_method(clazz, lines, 2);
        KCHECK(frame_text(6, &m) == "t.Traced.run([unknown]:12)");
        KCHECK(frame_text(1, &m) == "t.Traced.run([unknown]:pc=1)");
        m.access = kAccNative;
        KCHECK(frame_text(1, &m) == "t.Traced.run(Native Method)");
        KCHECK(frame_text(1, &m, 9) == "t.Traced"); // cut at the buffer's end
        KCHECK(frame_text(1, nullptr) == "");
    });
}

} // namespace
