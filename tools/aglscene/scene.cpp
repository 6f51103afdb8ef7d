// The scene parser: path and matrix commands applied to one path and one matrix.
#include "tools/aglscene/scene.h"

#include "tools/aglscene/render.h"

#include <cstring>
#include <vector>

#include "browser/framework/agl/utils/path/hsPath.h"
#include "browser/framework/core/nq_exceptions.h"
#include "tools/aglscene/guarded.h"

const char kAglSceneCommands[] =
    "Path commands:\n"
    "  newpath                       start again with an empty path\n"
    "  move X Y   line X Y   quad X1 Y1 X2 Y2   cubic X1 Y1 X2 Y2 X3 Y3   close\n"
    "  rect L T R B [ccw]            oval L T R B [ccw]      circle CX CY R\n"
    "  roundrect L T R B RX RY       arc L T R B START SWEEP [centre]\n"
    "  poly X Y X Y ... [close]\n"
    "Matrix commands (each post-multiplies the scene's matrix, which is applied to the\n"
    "whole path at the end):\n"
    "  identity   translate DX DY   scale SX SY   rotate DEG [PX PY]   skew KX KY\n"
    "Numbers are pixels (2.5, -3; rounded to 16.16) or raw 16.16 units with a 'u' suffix\n"
    "(9u); angles are degrees in the same form.\n";

bool agl_scene_number(const std::string& word, hsGFixed* value) {
    size_t i = 0, n = word.size();
    bool raw = n > 0 && word[n - 1] == 'u';
    if (raw) n--;
    bool negative = false;
    if (i < n && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    // The magnitude as whole units and a decimal fraction, exactly.
    uint64_t whole = 0;
    size_t digits = 0;
    for (; i < n && word[i] >= '0' && word[i] <= '9'; i++, digits++) {
        whole = whole * 10 + uint64_t(word[i] - '0');
        if (whole > (uint64_t(1) << 40)) return false;
    }
    // fraction = num / den with den a power of ten (at most 10^18).
    uint64_t num = 0, den = 1;
    if (!raw && i < n && word[i] == '.') {
        i++;
        for (; i < n && word[i] >= '0' && word[i] <= '9'; i++, digits++) {
            if (den < 1000000000000000000ull) {
                num = num * 10 + uint64_t(word[i] - '0');
                den *= 10;
            }
        }
    }
    if (i != n || digits == 0) return false;
    uint64_t mag;
    if (raw) {
        mag = whole;
    } else {
        // round(fraction * 65536), half away from zero.
        unsigned __int128 f = ((unsigned __int128)num * 65536 * 2 + den) / (2 * den);
        mag = (whole << 16) + uint64_t(f);
    }
    if (mag > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    *value = hsGFixed(negative ? -int64_t(mag) : int64_t(mag));
    return true;
}

namespace {

// Words split at blanks; a word that starts with a double quote runs to the closing quote that
// no backslash escapes, blanks included, and keeps its quotes and escapes.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            i++;
        size_t start = i;
        if (i < line.size() && line[i] == '"') {
            for (i++; i < line.size() && line[i] != '"'; i++)
                if (line[i] == '\\' && i + 1 < line.size()) i++;
            if (i < line.size()) i++;
        }
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The line up to a '#' that is not inside a quoted word.
std::string without_comment(const std::string& line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); i++) {
        if (quoted && line[i] == '\\') {
            i++;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == '#' && !quoted) {
            return line.substr(0, i);
        }
    }
    return line;
}

struct Command {
    const char* name;
    int numbers;      // required numbers (-1: pairs, for poly)
    int extra;        // optional numbers after them
    const char* flag; // an optional trailing word
};

const Command kCommands[] = {
    {"newpath", 0, 0, nullptr},   {"move", 2, 0, nullptr},      {"line", 2, 0, nullptr},
    {"quad", 4, 0, nullptr},      {"cubic", 6, 0, nullptr},     {"close", 0, 0, nullptr},
    {"rect", 4, 0, "ccw"},        {"oval", 4, 0, "ccw"},        {"circle", 3, 0, nullptr},
    {"roundrect", 6, 0, nullptr}, {"arc", 6, 0, "centre"},      {"poly", -1, 0, "close"},
    {"identity", 0, 0, nullptr},  {"translate", 2, 0, nullptr}, {"scale", 2, 0, nullptr},
    {"rotate", 1, 2, nullptr},    {"skew", 2, 0, nullptr},
};

// Runs one command; false with a message.
// It runs under a try frame: nothing in it may own memory of the C++ library.
void run(const Command& c, const hsGFixed* v, size_t count, const hsGPoint* pts, bool flag,
         hsPath* path, hsGMatrix* m) {
    auto is = [&](const char* name) { return strcmp(c.name, name) == 0; };
    hsGRect r = {0, 0, 0, 0};
    if (count >= 4) r.Set(v[0], v[1], v[2], v[3]);
    if (is("newpath")) {
        path->Reset();
    } else if (is("move")) {
        path->MoveTo(v[0], v[1]);
    } else if (is("line")) {
        path->LineTo(v[0], v[1]);
    } else if (is("quad")) {
        path->QuadTo(v[0], v[1], v[2], v[3]);
    } else if (is("cubic")) {
        path->CubicTo(v[0], v[1], v[2], v[3], v[4], v[5]);
    } else if (is("close")) {
        path->Close();
    } else if (is("rect")) {
        path->AddRect(r, flag);
    } else if (is("oval")) {
        path->AddOval(r, flag);
    } else if (is("circle")) {
        path->AddCircle(v[0], v[1], v[2]);
    } else if (is("roundrect")) {
        path->AddRoundRect(r, v[4], v[5]);
    } else if (is("arc")) {
        path->AddArc(r, v[4], v[5], flag);
    } else if (is("poly")) {
        path->AddPoly(int32_t(count / 2), pts, flag);
    } else if (is("identity")) {
        m->Reset();
    } else if (is("translate")) {
        m->PostTranslate(v[0], v[1]);
    } else if (is("scale")) {
        m->PostScale(v[0], v[1], 0, 0);
    } else if (is("rotate")) {
        m->PostRotate(v[0], count > 1 ? v[1] : 0, count > 1 ? v[2] : 0);
    } else if (is("skew")) {
        m->PostSkew(v[0], v[1], 0, 0);
    }
}

// Parses and runs one line; an empty message when it is fine.
std::string line_command(const std::string& line, hsPath* path, hsGMatrix* m, AglRender* render) {
    std::string text = without_comment(line);
    std::vector<std::string> words = words_of(text);
    if (words.empty()) return "";
    // "line X Y" extends the path; "line X0 Y0 X1 Y1" draws a line through the device.
    bool pathLine = words[0] == "line" && words.size() != 5;
    if (!pathLine && agl_render_is_command(words[0])) {
        if (!render) return "\"" + words[0] + "\" is a render command (aglscene render)";
        return agl_render_command(render, words, *path, *m);
    }
    const Command* c = nullptr;
    for (const Command& k : kCommands)
        if (words[0] == k.name) c = &k;
    if (!c) return "unknown command \"" + words[0] + "\"";
    size_t count = words.size() - 1;
    bool flag = false;
    if (c->flag && count > 0 && words.back() == c->flag) {
        flag = true;
        count--;
    }
    std::vector<hsGFixed> v;
    for (size_t i = 1; i <= count; i++) {
        hsGFixed x;
        const std::string& w = words[i];
        bool numeric = !w.empty() &&
                       (w[0] == '-' || w[0] == '+' || w[0] == '.' || (w[0] >= '0' && w[0] <= '9'));
        if (!numeric)
            return std::string("wrong arguments: ") + c->name + " does not take \"" + w + "\"";
        if (!agl_scene_number(w, &x)) return "number out of range or malformed: \"" + w + "\"";
        v.push_back(x);
    }
    bool ok = c->numbers < 0 ? (count >= 2 && count % 2 == 0)
                             : (count == size_t(c->numbers) ||
                                (c->extra && count == size_t(c->numbers + c->extra)));
    if (!ok) return std::string("wrong arguments for ") + c->name;
    std::vector<hsGPoint> pts;
    for (size_t i = 0; i + 1 < v.size(); i += 2)
        pts.push_back(hsGPoint{v[i], v[i + 1]});
    // The engine throws when a path would pass its points' count or memory runs out.
    int32_t thrown =
        aglscene_guarded([&] { run(*c, v.data(), v.size(), pts.data(), flag, path, m); });
    if (thrown == kAglErrBadState) return "the path cannot hold more points";
    if (thrown == kNqErrOutOfMemory) return "out of memory";
    if (thrown) return "the engine failed (" + std::to_string(thrown) + ")";
    return "";
}

} // namespace

bool agl_scene_build(const char* text, size_t length, hsPath* path, hsGMatrix* matrix,
                     std::string* error, AglRender* render) {
    path->Reset();
    matrix->Reset();
    size_t start = 0, number = 0;
    while (start < length) {
        const char* nl = static_cast<const char*>(memchr(text + start, '\n', length - start));
        size_t end = nl ? size_t(nl - text) : length;
        number++;
        std::string line(text + start, end - start);
        if (line.find('\0') != std::string::npos) {
            *error = std::to_string(number) + ": a NUL byte in the line";
            return false;
        }
        std::string message = line_command(line, path, matrix, render);
        if (!message.empty()) {
            *error = std::to_string(number) + ": " + message;
            return false;
        }
        start = end + 1;
    }
    return true;
}

void agl_scene_print(const hsPath& path, std::string* out) {
    static const int kPoints[] = {0, 1, 1, 2, 3, 0};
    static const char* const kNames[] = {"done", "move", "line", "quad", "cubic", "close"};
    int32_t at = 0;
    char buf[32];
    for (int32_t i = 0; i < path.CountVerbs(); i++) {
        uint8_t verb = path.Verbs()[i];
        if (verb > hsPath::kClose_Verb) verb = 0;
        *out += kNames[verb];
        for (int k = 0; k < kPoints[verb]; k++) {
            hsGPoint p = {0, 0};
            path.GetPoint(at++, &p);
            snprintf(buf, sizeof buf, " %d %d", p.x, p.y);
            *out += buf;
        }
        *out += '\n';
    }
    hsGRect b;
    path.ComputeBounds(&b, true);
    snprintf(buf, sizeof buf, "bounds %d %d", b.left, b.top);
    *out += buf;
    snprintf(buf, sizeof buf, " %d %d\n", b.right, b.bottom);
    *out += buf;
}
