// The peer of the folder benchmarks: python3 timing a snippet over a host folder of `files`
// one-byte files named by `name`, made for the run and removed after it. The snippet sees the
// folder as `d` and runs `runs` times (`quick` under HANDSET_BENCH_QUICK); its body is one
// statement ending in a name list or row list whose length is checked against `files`.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

// The mean nanoseconds of one run of `statement` (0 when python3 could not run it).
template <typename Name>
double python_folder_ns(int files, Name name, const char* statement, const char* result, int runs,
                        int quick) {
    char dir[] = "/tmp/bench_ui_folder_XXXXXX";
    if (!mkdtemp(dir)) return 0;
    for (int i = 0; i < files; i++) {
        std::string path = std::string(dir) + "/" + name(i);
        if (FILE* f = fopen(path.c_str(), "wb")) {
            fputc('x', f);
            fclose(f);
        }
    }
    std::string command = std::string("python3 -c '") + "import os,sys,time\n" + "d=sys.argv[1]\n" +
                          "n=" + std::to_string(runs) + " if not os.environ.get(\"HANDSET_BENCH_QUICK\") else " +
                          std::to_string(quick) + "\n" + "t=time.perf_counter()\n" + "for _ in range(n):\n" +
                          "    " + statement + "\n" + "assert len(" + result + ")==" + std::to_string(files) +
                          "\n" + "print((time.perf_counter()-t)/n*1e9)\n' " + dir;
    double ns = 0;
    if (FILE* p = popen(command.c_str(), "r")) {
        if (fscanf(p, "%lf", &ns) != 1) ns = 0;
        pclose(p);
    }
    for (int i = 0; i < files; i++)
        remove((std::string(dir) + "/" + name(i)).c_str());
    rmdir(dir);
    return ns;
}
