// Local variables of every type at breakpoints, and the class, method and field operations; the
// line and variable tables and signatures beside what javap prints for the same class file.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/jdwp/agent_fixture.h"

namespace {

using namespace jdwptest;
using vmtest::run;

ObjHandle* g_object;

// At the breakpoint in locals(): the first time (location 0) sets the arguments, the second
// (its dreturn) reads every local.
struct LocalsSeen {
    u32 errors[16];
    s32 i;
    s64 j;
    float f;
    double d, r;
    u32 o;
    s32 s, b, c, z;
} g_locals;

void at_locals(ExecEnv* env, JvmdiEvent* e) {
    record(env, e);
    if (e->kind != kEventBreakpoint) return;
    JavaFrame* frame;
    KCHECK(GetCurrentFrame(thread_ref(), &frame) == 0);
    u32* err = g_locals.errors;
    if (e->location == 0) {
        err[0] = SetLocalInt(frame, 0, 5);
        err[1] = SetLocalLong(frame, 1, 2000);
        err[2] = SetLocalFloat(frame, 3, 1.5f);
        err[3] = SetLocalDouble(frame, 4, 0.125);
        err[4] = SetLocalObject(frame, 6, nullptr);
        // The slot past the maximum, and a long whose second word would be past it.
        err[5] = SetLocalInt(frame, 13, 1);
        err[6] = SetLocalLong(frame, 12, 1);
        err[7] = SetLocalDouble(frame, 12, 1);
        err[8] = SetLocalInt(frame, -1, 1);
        u32 bogus = 77;
        err[9] = SetLocalObject(frame, 6, &bogus);
        return;
    }
    JRef o;
    err[0] = GetLocalInt(frame, 0, &g_locals.i);
    err[1] = GetLocalLong(frame, 1, &g_locals.j);
    err[2] = GetLocalFloat(frame, 3, &g_locals.f);
    err[3] = GetLocalDouble(frame, 4, &g_locals.d);
    err[4] = GetLocalObject(frame, 6, &o);
    g_locals.o = handle(o);
    err[5] = GetLocalInt(frame, 7, &g_locals.s);
    err[6] = GetLocalInt(frame, 8, &g_locals.b);
    err[7] = GetLocalInt(frame, 9, &g_locals.c);
    err[8] = GetLocalInt(frame, 10, &g_locals.z);
    err[9] = GetLocalDouble(frame, 11, &g_locals.r);
    // An int is no object; slots past the end; no output; no frame.
    err[10] = GetLocalObject(frame, 0, &o);
    err[11] = GetLocalInt(frame, 13, &g_locals.i);
    err[12] = GetLocalDouble(frame, 12, &g_locals.d);
    err[13] = GetLocalInt(frame, 0, nullptr);
    err[14] = GetLocalInt(nullptr, 0, &g_locals.i);
    JavaFrame* caller;
    err[15] = GetCallerFrame(frame, &caller);
}

TEST(Locals, EveryTypeReadAndWrittenWithTheirErrors) {
    run([] {
        start_agent();
        ObjHandle* c = test_class("d/Targets");
        VmMethod* locals = method_of(c, "locals", "(IJFDLjava/lang/Object;)D");
        KCHECK(locals->max_locals == 13);
        g_object = gc_newObject(vm_objectClass);
        SetEventHook(at_locals);
        KCHECK(SetBreakpoint(nullptr, locals, 0) == 0);
        KCHECK(SetBreakpoint(nullptr, locals, locals->code_length - 1) == 0);
        u32 args[7] = {3, 1000, 0, 0x3F000000, 0, 0, ptr_word(g_object)};
        double quarter = 0.25;
        memcpy(&args[4], &quarter, 8);
        u64 bits = vm_invokeMethodWide(nullptr, c, "locals", "(IJFDLjava/lang/Object;)D",
                                       nullptr, true, args);
        double result;
        memcpy(&result, &bits, 8);
        KCHECK(count(kEventBreakpoint) == 2 && !vm_exceptionPending());
        // What the setters stored: 5 + 2000 + 1.5 + 0.125 + 5 + 5 + 'x' + 1 + 0.
        KCHECK(result == 2137.625);
        const u32* e = g_locals.errors;
        for (u32 i = 0; i < 10; i++)
            if (e[i]) sim::testing::fail("get %u: %u", i, e[i]);
        KCHECK(g_locals.i == 5 && g_locals.j == 2000 && g_locals.f == 1.5f &&
               g_locals.d == 0.125 && g_locals.o == 0);
        KCHECK(g_locals.s == 5 && g_locals.b == 5 && g_locals.c == 'x' && g_locals.z == 1);
        KCHECK(g_locals.r == result);
        KCHECK(e[10] == kJdwpTypeMismatch && e[11] == kJdwpInvalidSlot &&
               e[12] == kJdwpInvalidSlot && e[13] == kJdwpNullPointer &&
               e[14] == kJdwpInvalidFrameId && e[15] == kJdwpNoMoreFrames);
    });
}

TEST(Locals, SetterErrors) {
    run([] {
        start_agent();
        ObjHandle* c = test_class("d/Targets");
        VmMethod* locals = method_of(c, "locals", "(IJFDLjava/lang/Object;)D");
        SetEventHook(at_locals);
        KCHECK(SetBreakpoint(nullptr, locals, 0) == 0);
        u32 args[7] = {3, 0, 0, 0, 0, 0, 0};
        vm_invokeMethodWide(nullptr, c, "locals", "(IJFDLjava/lang/Object;)D", nullptr, true,
                            args);
        const u32* e = g_locals.errors;
        KCHECK(e[5] == kJdwpInvalidSlot && e[6] == kJdwpInvalidSlot && e[7] == kJdwpInvalidSlot &&
               e[8] == kJdwpInvalidSlot && e[9] == kJdwpInvalidObject);
    });
}

// javap's view of one method.
struct JavapMethod {
    std::string name, descriptor;
    std::vector<std::pair<u32, u32>> lines;                    // line, pc
    std::vector<std::tuple<u32, u32, u32, std::string, std::string>> locals; // start, length, slot, name, sig
};

std::map<std::string, JavapMethod> read_javap(const std::string& path) {
    std::ifstream in(path);
    std::map<std::string, JavapMethod> methods;
    std::string line;
    JavapMethod* m = nullptr;
    int section = 0;
    while (std::getline(in, line)) {
        std::string t = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (line.size() > 2 && line[2] != ' ' && t.find('(') != std::string::npos &&
            t.back() == ';') {
            std::string head = t.substr(0, t.find('('));
            std::string name = head.substr(head.rfind(' ') + 1);
            if (name == "d.Targets") name = "<init>";
            m = &methods[name + "#pending"];
            m->name = name;
            section = 0;
        } else if (line.size() > 2 && line[2] != ' ') {
            m = nullptr;
        } else if (m && t.rfind("descriptor: ", 0) == 0) {
            m->descriptor = t.substr(12);
        } else if (m && t == "LineNumberTable:") {
            section = 1;
        } else if (m && t == "LocalVariableTable:") {
            section = 2;
        } else if (m && section == 1 && t.rfind("line ", 0) == 0) {
            u32 number, pc;
            sscanf(t.c_str(), "line %u: %u", &number, &pc);
            m->lines.push_back({number, pc});
        } else if (m && section == 2 && t.rfind("Start", 0) != 0) {
            std::istringstream f(t);
            u32 start, length, slot;
            std::string name, sig;
            if (f >> start >> length >> slot >> name >> sig)
                m->locals.push_back({start, length, slot, name, sig});
        }
    }
    std::map<std::string, JavapMethod> keyed;
    for (auto& [k, v] : methods)
        keyed[v.name + v.descriptor] = v;
    return keyed;
}

TEST(Classes, TablesAndSignaturesAsJavapPrintsThem) {
    run([] {
        start_agent();
        ObjHandle* c = test_class("d/Targets");
        auto javap = read_javap(std::string(JDWP_CLASSES) + "/Targets.javap");
        if (javap.size() < 7) sim::testing::fail("javap: %zu methods", javap.size());
        VmClass* k = class_of_handle(c);
        u32* pool = class_pool(k);
        u32 compared = 0;
        for (u32 i = 0; i < k->method_count; i++) {
            VmMethod* m = &class_methods(k)[i];
            char *name, *signature;
            KCHECK(GetMethodName(nullptr, m, &name, &signature) == 0);
            auto it = javap.find(std::string(name) + signature);
            if (it == javap.end()) sim::testing::fail("javap has no %s%s", name, signature);
            const JavapMethod& j = it->second;
            s32 n;
            JvmdiLineEntry* table;
            KCHECK(GetLineNumberTable(nullptr, m, &n, &table) == 0);
            KCHECK(u32(n) == j.lines.size());
            for (s32 l = 0; l < n; l++)
                if (u32(table[l].line) != j.lines[l].first ||
                    u64(table[l].start_location) != j.lines[l].second)
                    sim::testing::fail("%s line entry %d", name, l);
            Deallocate(table);
            KCHECK(m->local_variable_count == j.locals.size());
            auto* vars = word_ptr<VmLocalVariable>(m->local_variables);
            for (u32 v = 0; v < m->local_variable_count; v++) {
                auto [start, length, slot, vname, vsig] = j.locals[v];
                KCHECK(vars[v].start_pc == start && vars[v].length == length &&
                       vars[v].slot == slot);
                KCHECK(vname == word_ptr<const char>(pool[vars[v].name_index]));
                KCHECK(vsig == word_ptr<const char>(pool[vars[v].descriptor_index]));
            }
            s64 start, end;
            KCHECK(GetMethodLocation(nullptr, m, &start, &end) == 0 && start == 0 &&
                   end == s64(m->code_length) - 1);
            Deallocate(name);
            Deallocate(signature);
            compared++;
        }
        KCHECK(compared == javap.size());
        // Fields, class signature and status.
        for (u32 i = 0; i < k->field_count; i++) {
            char *name, *signature;
            KCHECK(GetFieldName(nullptr, &class_fields(k)[i], &name, &signature) == 0);
            KCHECK(!strcmp(name, word_ptr<const char>(class_fields(k)[i].name)));
            Deallocate(name);
            Deallocate(signature);
        }
        u32 slot = ptr_word(c), status;
        KCHECK(GetClassStatus(&slot, &status) == 0);
        KCHECK(status == (kClassStatusVerified | kClassStatusPrepared) ||
               status == (kClassStatusVerified | kClassStatusPrepared | kClassStatusInitialized));
        char* signature;
        KCHECK(GetClassSignature(&slot, &signature) == 0 && !strcmp(signature, "Ld/Targets;"));
        Deallocate(signature);
        ObjHandle* array = vm_findClass("[Ljava/lang/String;", false, true, nullptr, true, nullptr);
        u32 array_slot = ptr_word(array);
        KCHECK(GetClassSignature(&array_slot, &signature) == 0 &&
               !strcmp(signature, "[Ljava/lang/String;"));
        Deallocate(signature);
        // IDs that are none: not a class object, not a method or field block.
        u32 object_slot = ptr_word(gc_newObject(vm_objectClass)), junk = 0x12345670;
        KCHECK(GetClassSignature(&object_slot, &signature) == kJdwpInvalidClass);
        KCHECK(GetClassSignature(&junk, &signature) == kJdwpInvalidClass);
        KCHECK(GetClassStatus(nullptr, &status) == kJdwpInvalidClass);
        char *a, *b;
        KCHECK(GetMethodName(nullptr, nullptr, &a, &b) == kJdwpInvalidMethodId);
        KCHECK(GetMethodName(nullptr, reinterpret_cast<VmMethod*>(class_fields(k)), &a, &b) ==
               kJdwpInvalidMethodId);
        KCHECK(GetFieldName(nullptr, nullptr, &a, &b) == kJdwpInvalidFieldId);
        KCHECK(GetFieldName(nullptr, reinterpret_cast<VmField*>(class_methods(k)), &a, &b) ==
               kJdwpInvalidFieldId);
        // A method without a line table (a class defined by the boot loader keeps none).
        ObjHandle* object = vm_objectClass;
        VmMethod* hash = method_of(object, "hashCode", "()I");
        s32 n;
        JvmdiLineEntry* table;
        KCHECK(GetLineNumberTable(nullptr, hash, &n, &table) == kJdwpAbsentInformation);
        // Loaded classes: Targets among them, each once; by initiating loader: the test loader's.
        s32 loaded;
        JRef* classes;
        KCHECK(GetLoadedClasses(&loaded, &classes) == 0);
        u32 found = 0;
        for (s32 i = 0; i < loaded; i++)
            found += handle(classes[i]) == ptr_word(c);
        if (found != 1 || loaded < 20) sim::testing::fail("%u of %d", found, loaded);
        Deallocate(classes);
        u32 loader_slot = ptr_word(test_loader()->object);
        KCHECK(GetClassLoaderClasses(&loader_slot, &loaded, &classes) == 0);
        found = 0;
        for (s32 i = 0; i < loaded; i++) {
            found += handle(classes[i]) == ptr_word(c);
            KCHECK(class_loader(ref_handle(classes[i])) == test_loader()->object ||
                   !class_loader(ref_handle(classes[i])));
        }
        KCHECK(found == 1);
        Deallocate(classes);
        JvmdiCapabilities caps;
        KCHECK(GetCapabilities(&caps) == 0 && caps.can_get_monitor_info &&
               !caps.can_suspend_resume_thread_lists && !caps.can_get_synthetic_attribute);
        void* p;
        KCHECK(Allocate(16, &p) == 0 && Deallocate(p) == 0);
        KCHECK(Allocate(16, nullptr) == kJdwpNullPointer && Deallocate(nullptr) == kJdwpNullPointer);
        jdwp_failAllocations = 1;
        KCHECK(Allocate(16, &p) == kJdwpOutOfMemory);
    });
}

} // namespace
