// aglscene: the graphics engine's scene tool. "path" builds a scene's path and prints it;
// "math" evaluates the engine's arithmetic functions line by line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/init_object.h"
#include "browser/framework/graphics/NqCanvas.h"
#include "browser/framework/core/nq_exceptions.h"
#include "browser/framework/memory/nq_heap.h"
#include "tools/aglscene/render.h"
#include "tools/aglscene/scene.h"
#include "tools/common/host_files.h"

namespace {

void usage(FILE* to) {
    fprintf(to,
            "usage: aglscene path SCENE...  build each scene's path and print it\n"
            "       aglscene render SCENE OUT.png [--raw OUT.bin] [SCENE OUT.png ...]\n"
            "                               draw each scene into its canvas and write it\n"
            "       aglscene math           evaluate arithmetic lines from standard input\n"
            "       aglscene measure sans|serif|mono SIZE TEXT\n"
            "                               the text's advance and each character's width\n"
            "       aglscene color TEXT     the colour value of TEXT (0xAARRGGBB) or null\n"
            "       aglscene linebreak WIDTH SIZE TEXT\n"
            "                               the lines of TEXT in WIDTH pixels at SIZE (sans)\n"
            "       aglscene --help         this text\n"
            "\n"
            "path prints the stored path, one verb a line (move X Y, line X Y, quad X1 Y1 X2 Y2,\n"
            "cubic X1 Y1 X2 Y2 X3 Y3, close) in raw 16.16 integers after the scene's matrix has\n"
            "been applied, then \"bounds L T R B\" (the exact bounds). A scene is text, one\n"
            "command a line, '#' starting a comment; a bad line gets \"LINE: message\" on\n"
            "standard error and exit status 1. With several scenes, each one's output follows\n"
            "a line \"scene FILE\", and messages begin \"FILE:\".\n\n%s\n"
            "render runs the scene's render commands as well and writes the canvas as an 8-bit\n"
            "PNG: RGBA for rgb32, argb32 (premultiplied, as stored) and index8 (the palette's\n"
            "entries), RGB for 565 (each field widened by repeating its top bits), grey for a8;\n"
            "--raw also writes the canvas bytes as stored, rowBytes a row.\n\n%s\n%s\n%s\n%s\n"
            "math reads lines \"FUNCTION ARG...\" (raw decimal integers; 64-bit arguments of the\n"
            "s64_ functions as one signed number) and prints one decimal result a line (sincos:\n"
            "sine and cosine). Functions: fixed_mul fixed_div fract_mul fract_div muldiv\n"
            "fixed_length sincos sin cos asin acos isqrt fixed_sqrt fract_sqrt icbrt fract_cbrt\n"
            "s64_mul s64_mul_s32 s64_div_s32 s64_div s64_fixed_div s64_fract_div s64_sqrt\n"
            "s64_cbrt.\n\n"
            "measure prints the advance of the UTF-8 TEXT (escapes \\\", \\\\ and \\u{HEX}) at SIZE\n"
            "pixels in raw 16.16, then one width a character, one number a line.\n\n"
            "linebreak prints one line \"LINE SKIP FIT\" a line of the text (bytes of the line, of\n"
            "the white space and terminator after it, and of the raw fit before word breaking);\n"
            "a first character wider than WIDTH makes a line alone.\n",
            kAglSceneCommands, kAglRenderCommands, kAglDeviceCommands, kAglImageCommands, kAglTextCommands);
}

// The scene file's text, or false after "aglscene: FILE: reason" on standard error.
bool read_scene(const char* file, std::string* text) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!hostfiles::read_all(file, &bytes, &why)) {
        fprintf(stderr, "aglscene: %s\n", why.c_str());
        return false;
    }
    text->assign(bytes.begin(), bytes.end());
    return true;
}

int run_path(const char* file, bool named) {
    std::string text;
    if (!read_scene(file, &text)) return 1;
    int status = 0;
    {
        hsPathTemp path;
        hsGMatrix m;
        std::string error, out;
        if (named) printf("scene %s\n", file);
        if (!agl_scene_build(text.data(), text.size(), &path.path, &m, &error)) {
            fprintf(stderr, "%s%s%s\n", named ? file : "", named ? ":" : "", error.c_str());
            status = 1;
        } else {
            path.path.Transform(&m);
            agl_scene_print(path.path, &out);
            fputs(out.c_str(), stdout);
        }
    }
    return status;
}

int run_render(const char* scene, const char* png, const char* raw, bool named) {
    std::string text;
    if (!read_scene(scene, &text)) return 1;
    int status = 0;
    {
        AglRender render(4096);
        hsPathTemp path;
        hsGMatrix m;
        std::string error;
        bool built = agl_scene_build(text.data(), text.size(), &path.path, &m, &error, &render);
        fputs(render.output.c_str(), stdout);
        if (!built) {
            fprintf(stderr, "%s%s%s\n", named ? scene : "", named ? ":" : "", error.c_str());
            status = 1;
        } else if (!agl_render_write_png(render, png, &error) ||
                   (raw && !agl_render_write_raw(render, raw, &error))) {
            fprintf(stderr, "aglscene: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

int run_math() {
    std::string line, result, error, out;
    size_t number = 0;
    while (std::getline(std::cin, line)) {
        number++;
        std::string t = line.substr(0, line.find('#'));
        if (t.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!agl_math_line(t, &result, &error)) {
            fputs(out.c_str(), stdout);
            fprintf(stderr, "%zu: %s\n", number, error.c_str());
            return 1;
        }
        out += result;
        out += '\n';
        if (out.size() > 1 << 16) {
            fputs(out.c_str(), stdout);
            out.clear();
        }
    }
    fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    bool pathMode = argc >= 3 && !strcmp(argv[1], "path");
    bool mathMode = argc == 2 && !strcmp(argv[1], "math");
    bool measureMode = argc == 5 && !strcmp(argv[1], "measure");
    bool colorMode = argc == 3 && !strcmp(argv[1], "color");
    bool linebreakMode = argc == 5 && !strcmp(argv[1], "linebreak");
    // render: SCENE OUT.png [--raw OUT.bin], repeated.
    struct Job {
        const char* scene;
        const char* png;
        const char* raw;
    };
    std::vector<Job> jobs;
    bool renderMode = argc >= 4 && !strcmp(argv[1], "render");
    for (int i = 2; renderMode && i < argc;) {
        if (i + 1 >= argc) {
            renderMode = false;
            break;
        }
        Job j = {argv[i], argv[i + 1], nullptr};
        i += 2;
        if (i < argc && !strcmp(argv[i], "--raw")) {
            if (i + 1 >= argc) {
                renderMode = false;
                break;
            }
            j.raw = argv[i + 1];
            i += 2;
        }
        jobs.push_back(j);
    }
    if (!pathMode && !mathMode && !renderMode && !measureMode && !colorMode && !linebreakMode) {
        usage(stderr);
        return 2;
    }
    if (mathMode) return run_math();
    NqInitObject::InitToLevel(1001);
    NqExceptions_Init();
    NqMemoryManager_Init();
    int status = 0;
    if (colorMode)
        status = agl_color(argv[2]);
    else if (linebreakMode)
        status = agl_linebreak(argv[2], argv[3], argv[4]);
    else if (measureMode)
        status = agl_measure(argv[2], argv[3], argv[4]);
    else if (renderMode)
        for (const Job& j : jobs)
            status |= run_render(j.scene, j.png, j.raw, jobs.size() > 1);
    else
        for (int i = 2; i < argc; i++)
            status |= run_path(argv[i], argc > 3);
    nq_canvas_Stop();
    NqMemoryManager_Term();
    NqExceptions_Term();
    return status;
}
