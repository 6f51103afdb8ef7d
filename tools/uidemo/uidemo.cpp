// uidemo: runs a toolkit scene in the host build on the fake millisecond clock into a
// 176x208 RGB565 frame buffer, driven by a key script; prints what the device sees and
// writes frames as PNG files.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/prov/config/nq_config.h"
#include "browser/framework/view/NqAppContainer.h"
#include "browser/framework/view/skin/NqUISkin.h"
#include "tools/uidemo/ui_harness.h"
#include "tools/uidemo/ui_scenes.h"
#include "tools/uidemo/ui_script.h"

namespace {

void usage(FILE* f) {
    fputs("usage: uidemo SCENE [--skin FILE] [--keys SCRIPT] [--out DIR] [--items N]\n"
          "                    [--style WORD] [--mask FORMAT] [--lines N]\n"
          "                    [--kind move|bounds|fade|wipe] [--ease linear|in|out|inout]\n"
          "                    [--file PATH] [--fit 0|1] [--initial K] [--url URL]\n"
          "                    [--add-image FILE] [--add-sound FILE] [--config KEY=VALUE]...\n"
          "                    [--text TEXT] [--wrap 0|1]\n"
          "       uidemo skin FILE\n"
          "       uidemo --list | --help\n"
          "Runs SCENE's application in a 176x208 RGB565 frame buffer on a fake millisecond\n"
          "clock. SCRIPT holds one step a line:\n"
          "  press K | release K | key K (press, 100 ms, release) | wait MS\n"
          "  pen down|move|up X Y | frame NAME (DIR/NAME.png, 8-bit RGB) | # comment\n"
          "K is 0-9, *, #, up down left right select soft1 soft2 clear back menu, or a key code.\n"
          "Output, one line per report, fake milliseconds first:\n"
          "  T repaint X Y W H   (each rectangle handed to the device)\n"
          "  T key VIEW CODE REPEAT LONG   T keyup VIEW CODE   T focus VIEW\n"
          "  T label POSITION TEXT   T softkey TEXT   T popup open   T popup close REASON\n"
          "  T select VIEW INDEX TOP (a menu's selection changed; INDEX -1 for none)\n"
          "--items N (0-1000, default 10) and --style WORD (none wrap oem4 roll oem2 dial oem1\n"
          "oem1a oem3, default wrap) set the menu scene's rows and scroll style. In a script\n"
          "a word starting with # is a comment: the # key is its code, 35.\n"
          "--mask FORMAT (a WML format mask) and --lines N (1-8) make the textedit scene's\n"
          "\"edit\" field a masked or an N-line field. --kind and --ease choose the animate\n"
          "scene's animation and its timing:\n"
          "  T apply ELAPSED X Y W H ALPHA (a step, the box in pixels)   T done\n"
          "  T text VIEW \"TEXT\" START LEN (a text field changed)   T caret VIEW OFFSET LINE\n"
          "  T dialog ID show|dismiss   T dialog ID action NAME   T widget VIEW KIND INDEX\n"
          "  T pick TEXT (T pick -1: none)\n"
          "--file PATH makes the image scene show the picture PATH (copied into the suite's\n"
          "files, read through a file content and the image service), stretched to the screen\n"
          "with --fit 1 (default 0: its own size, centred):\n"
          "  T frame INDEX (an animation shows another frame)   T no picture\n"
          "--text TEXT and --wrap 0|1 set the textview scene's text and line breaking:\n"
          "  T emot CODEPOINT X Y W H (an emoticon drawn, hexadecimal code point, pixels)\n"
          "For the inflate scene --file LAYOUT.xml is its mark-up; --initial K (-1000-1000) is\n"
          "the picker scene's first row:\n"
          "  T view ID TYPE X Y W H (each view built, document order)   T listen FROM TO\n"
          "  T problems N FIRST   T inflate failed   T tab INDEX ROWS\n"
          "  T picked ROW   T cancelled\n"
          "The finder scene opens --url URL (else the picture of --file as a file: URL);\n"
          "--add-image FILE and --add-sound FILE copy FILE into /Photos and /Sounds first;\n"
          "--config KEY=VALUE sets the configuration text KEY before the scene starts (as\n"
          "provisioning would, e.g. a category's views under \"app:files.categories..N\"):\n"
          "  T layer push KIND URL (image, sound or view)   T layer pop\n"
          "  T zoom INDEX SCALE (a zoom of the image viewer ended, or the fit)\n"
          "A bad step prints its line number and exits with 2.\n"
          "\"uidemo skin FILE\" reads a skin document with the pictures beside it and prints\n"
          "\"skin ok NAME\" (exit 0) or \"skin refused\" (exit 1). --skin makes FILE the current\n"
          "skin of the scene; a refused one stops with 1.\n",
          f);
}

bool parse_number(const char* s, long lo, long hi, long* out) {
    if (!s || !*s) return false;
    char* end;
    errno = 0;
    long v = strtol(s, &end, 10);
    if (*end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool known_style(const char* word) {
    static const char* const kStyles[] = {"none", "wrap", "oem4",  "roll", "oem2",
                                          "dial", "oem1", "oem1a", "oem3"};
    for (const char* s : kStyles)
        if (!strcmp(s, word)) return true;
    return false;
}

const char kPicturePath[] = "/sys/scene-picture";
// The picture's path in the suite's files: kPicturePath with the host file's extension.
std::string gPicturePath = kPicturePath;

// Copies a host file to a path of the suite's files.
bool copy_in(const char* hostPath, const std::string& suitePath);

bool copy_picture(const char* hostPath) {
    const char* slash = strrchr(hostPath, '/');
    const char* dot = strrchr(slash ? slash : hostPath, '.');
    gPicturePath = std::string(kPicturePath) + (dot && strlen(dot) <= 5 ? dot : "");
    return copy_in(hostPath, gPicturePath);
}

// The finder's --add-image and --add-sound files: into the first folder of the picture or
// sound category under their own names.
std::vector<std::pair<const char*, const char*>> gAddedFiles; // (host path, category folder)
std::vector<std::pair<std::string, std::string>> gConfig;     // --config KEY=VALUE

bool copy_added(const char* hostPath, const char* folder) {
    const char* slash = strrchr(hostPath, '/');
    std::string name = slash ? slash + 1 : hostPath;
    if (name.empty() || name == "." || name == "..") return false;
    return copy_in(hostPath, std::string(folder) + "/" + name);
}

bool copy_in(const char* hostPath, const std::string& suitePath) {
    FILE* f = fopen(hostPath, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) return false;
    NqFsDelete(suitePath.c_str());
    int32_t fd = NqFsOpen(suitePath.c_str(), 770);
    if (fd < 0) return false;
    ok = bytes.empty() || NqFsWrite(fd, bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    NqFsClose(fd);
    return ok;
}

void flush_log() {
    for (const std::string& line : uidemo::harness_log())
        printf("%s\n", line.c_str());
    uidemo::harness_log().clear();
    fflush(stdout);
}

// One step of the script; false with a message for a bad one.
bool run_step(const std::vector<std::string>& w, const std::string& outDir, std::string* error) {
    using namespace uidemo;
    const std::string& op = w[0];
    uint16_t code;
    long a, b;
    if ((op == "press" || op == "release" || op == "key") && w.size() == 2) {
        if (!script_key_code(w[1].c_str(), &code)) {
            *error = "bad key " + w[1];
            return false;
        }
        if (op == "release") {
            harness_key(code, false);
        } else {
            harness_key(code, true);
            if (op == "key") {
                harness_run(100);
                harness_key(code, false);
            }
        }
        return true;
    }
    if (op == "wait" && w.size() == 2) {
        if (!parse_number(w[1].c_str(), 0, 100000000, &a)) {
            *error = "bad time " + w[1];
            return false;
        }
        harness_run(int32_t(a));
        return true;
    }
    if (op == "pen" && w.size() == 4) {
        static const char* const kStates[] = {"down", "move", "up"};
        int32_t state = -1;
        for (int32_t i = 0; i < 3; i++)
            if (w[1] == kStates[i]) state = i;
        if (state < 0 || !parse_number(w[2].c_str(), -4096, 4095, &a) ||
            !parse_number(w[3].c_str(), -4096, 4095, &b)) {
            *error = "bad pen step";
            return false;
        }
        harness_pen(uint16_t(state), int32_t(a), int32_t(b));
        return true;
    }
    if (op == "frame" && w.size() == 2) {
        if (!script_frame_name_ok(w[1])) {
            *error = "bad frame name " + w[1];
            return false;
        }
        harness_run(0);
        if (!script_write_png(outDir + "/" + w[1] + ".png")) {
            *error = "cannot write " + outDir + "/" + w[1] + ".png";
            return false;
        }
        return true;
    }
    *error = "unknown step " + op;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc == 2 && !strcmp(argv[1], "--list")) {
        int32_t n;
        const uidemo::Scene* s = uidemo::scenes(&n);
        for (int32_t i = 0; i < n; i++)
            printf("%s\t%s\n", s[i].name, s[i].description);
        return 0;
    }
    if (argc == 3 && !strcmp(argv[1], "skin")) {
        uidemo::harness_start();
        NqUISkin* skin = uidemo::load_skin_file(argv[2]);
        if (skin)
            printf("skin ok %s\n", skin->getName());
        else
            printf("skin refused\n");
        if (skin) skin->Release();
        uidemo::harness_stop();
        return skin ? 0 : 1;
    }
    const char* sceneName = nullptr;
    const char* pictureFile = nullptr;
    const char* keys = nullptr;
    const char* skin = nullptr;
    std::string outDir = ".";
    static std::string markup; // the inflate scene's layout, alive while the scene runs
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--keys") && i + 1 < argc)
            keys = argv[++i];
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            outDir = argv[++i];
        else if (!strcmp(argv[i], "--skin") && i + 1 < argc)
            skin = argv[++i];
        else if (!strcmp(argv[i], "--items") && i + 1 < argc) {
            long n;
            if (!parse_number(argv[++i], 0, 1000, &n)) {
                fprintf(stderr, "uidemo: --items takes 0-1000\n");
                return 2;
            }
            uidemo::scene_options().items = int32_t(n);
        } else if (!strcmp(argv[i], "--style") && i + 1 < argc) {
            const char* word = argv[++i];
            if (!known_style(word)) {
                fprintf(stderr, "uidemo: unknown scroll style %s\n", word);
                return 2;
            }
            uidemo::scene_options().style = word;
        } else if (!strcmp(argv[i], "--text") && i + 1 < argc) {
            uidemo::scene_options().text = argv[++i];
        } else if (!strcmp(argv[i], "--wrap") && i + 1 < argc) {
            long n;
            if (!parse_number(argv[++i], 0, 1, &n)) {
                fprintf(stderr, "uidemo: --wrap takes 0 or 1\n");
                return 2;
            }
            uidemo::scene_options().wrap = n != 0;
        } else if (!strcmp(argv[i], "--initial") && i + 1 < argc) {
            long n;
            if (!parse_number(argv[++i], -1000, 1000, &n)) {
                fprintf(stderr, "uidemo: --initial takes -1000-1000\n");
                return 2;
            }
            uidemo::scene_options().initial = int32_t(n);
        } else if (!strcmp(argv[i], "--file") && i + 1 < argc && !strcmp(argv[1], "inflate")) {
            const char* path = argv[++i];
            FILE* f = fopen(path, "rb");
            if (!f) {
                fprintf(stderr, "uidemo: cannot read %s\n", path);
                return 2;
            }
            char buffer[4096];
            size_t got;
            while ((got = fread(buffer, 1, sizeof buffer, f)) > 0 && markup.size() < (1u << 20))
                markup.append(buffer, got);
            fclose(f);
            if (markup.size() >= (1u << 20)) {
                fprintf(stderr, "uidemo: %s is larger than 1 MB\n", path);
                return 2;
            }
            uidemo::scene_options().markup = markup.c_str();
            uidemo::scene_options().markupLength = int32_t(markup.size());
        } else if (!strcmp(argv[i], "--mask") && i + 1 < argc) {
            uidemo::scene_options().mask = argv[++i];
        } else if (!strcmp(argv[i], "--lines") && i + 1 < argc) {
            long n;
            if (!parse_number(argv[++i], 1, 8, &n)) {
                fprintf(stderr, "uidemo: --lines takes 1-8\n");
                return 2;
            }
            uidemo::scene_options().lines = int32_t(n);
        } else if (!strcmp(argv[i], "--kind") && i + 1 < argc) {
            const char* word = argv[++i];
            if (!uidemo::known_animation(word)) {
                fprintf(stderr, "uidemo: --kind takes move, bounds, fade or wipe\n");
                return 2;
            }
            uidemo::scene_options().kind = word;
        } else if (!strcmp(argv[i], "--file") && i + 1 < argc) {
            pictureFile = argv[++i];
        } else if (!strcmp(argv[i], "--add-image") && i + 1 < argc) {
            gAddedFiles.emplace_back(argv[++i], "/Photos");
        } else if (!strcmp(argv[i], "--add-sound") && i + 1 < argc) {
            gAddedFiles.emplace_back(argv[++i], "/Sounds");
        } else if (!strcmp(argv[i], "--config") && i + 1 < argc) {
            const char* pair = argv[++i];
            const char* eq = strchr(pair, '=');
            if (!eq || eq == pair) {
                fprintf(stderr, "uidemo: --config takes KEY=VALUE\n");
                return 2;
            }
            gConfig.emplace_back(std::string(pair, size_t(eq - pair)), std::string(eq + 1));
        } else if (!strcmp(argv[i], "--url") && i + 1 < argc) {
            uidemo::scene_options().url = argv[++i];
        } else if (!strcmp(argv[i], "--fit") && i + 1 < argc) {
            long n;
            if (!parse_number(argv[++i], 0, 1, &n)) {
                fprintf(stderr, "uidemo: --fit takes 0 or 1\n");
                return 2;
            }
            uidemo::scene_options().fit = int32_t(n);
        } else if (!strcmp(argv[i], "--ease") && i + 1 < argc) {
            const char* word = argv[++i];
            if (!uidemo::known_ease(word)) {
                fprintf(stderr, "uidemo: --ease takes linear, in, out or inout\n");
                return 2;
            }
            uidemo::scene_options().ease = word;
        } else if (argv[i][0] != '-' && !sceneName)
            sceneName = argv[i];
        else {
            usage(stderr);
            return 2;
        }
    }
    const uidemo::Scene* scene = sceneName ? uidemo::find_scene(sceneName) : nullptr;
    if (!scene) {
        fprintf(stderr, "uidemo: %s\n",
                sceneName ? "no such scene (see --list)" : "no scene given");
        return 2;
    }
    // Read the whole script first, so that a bad step stops before anything runs.
    std::vector<std::pair<int, std::vector<std::string>>> steps;
    if (keys) {
        FILE* f = fopen(keys, "r");
        if (!f) {
            fprintf(stderr, "uidemo: cannot read %s\n", keys);
            return 2;
        }
        char line[512];
        int number = 0;
        while (fgets(line, sizeof line, f)) {
            number++;
            if (!strchr(line, '\n') && !feof(f)) {
                fprintf(stderr, "uidemo: %s:%d: line too long\n", keys, number);
                fclose(f);
                return 2;
            }
            std::vector<std::string> words;
            char* save = nullptr;
            for (char* t = strtok_r(line, " \t\r\n", &save); t;
                 t = strtok_r(nullptr, " \t\r\n", &save)) {
                if (t[0] == '#') break;
                words.push_back(t);
            }
            if (!words.empty()) steps.push_back({number, words});
        }
        fclose(f);
    }
    uidemo::harness_start();
    if (skin) {
        NqUISkin* s = uidemo::load_skin_file(skin);
        if (!s) {
            fprintf(stderr, "uidemo: skin %s refused\n", skin);
            uidemo::harness_stop();
            return 1;
        }
        NqUISkin::SetCurrent(s);
        s->Release();
    }
    if (pictureFile) {
        // The picture goes into the suite's files, where the scene reads it as a file content.
        if (!copy_picture(pictureFile)) {
            fprintf(stderr, "uidemo: cannot read %s\n", pictureFile);
            uidemo::harness_stop();
            return 2;
        }
        uidemo::scene_options().file = gPicturePath.c_str();
    }
    for (const auto& [key, value] : gConfig) {
        if (!NqConfigSetString(key.c_str(), value.c_str())) {
            fprintf(stderr, "uidemo: cannot set %s\n", key.c_str());
            uidemo::harness_stop();
            return 2;
        }
    }
    for (const auto& [hostPath, folder] : gAddedFiles) {
        if (!copy_added(hostPath, folder)) {
            fprintf(stderr, "uidemo: cannot read %s\n", hostPath);
            uidemo::harness_stop();
            return 2;
        }
    }
    NqApplication* app = scene->build();
    NqAppContainer* ac = uidemo::harness_launch(app);
    if (scene->setup) scene->setup(ac);
    uidemo::harness_run(0);
    flush_log();
    int status = 0;
    for (const auto& [number, words] : steps) {
        std::string error;
        bool ok = run_step(words, outDir, &error);
        flush_log();
        if (!ok) {
            fprintf(stderr, "uidemo: %s:%d: %s\n", keys, number, error.c_str());
            status = 2;
            break;
        }
    }
    uidemo::harness_stop();
    return status;
}
