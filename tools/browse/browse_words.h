// A line of a browse script: its text without a trailing CR, split at blanks. A line without
// words, or whose first word begins with '#', is passed over.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> browse_words(std::string* text) {
    if (!text->empty() && text->back() == '\r') text->pop_back();
    std::vector<std::string> words;
    size_t at = 0;
    while ((at = text->find_first_not_of(' ', at)) != std::string::npos) {
        size_t end = text->find(' ', at);
        words.push_back(text->substr(at, end - at));
        at = end;
    }
    return words;
}

inline bool browse_passed_over(const std::vector<std::string>& words) {
    return words.empty() || words[0][0] == '#';
}

// The lines of a script file; false, said on the error output, when it cannot be read.
inline bool browse_read_script(const char* path, std::vector<std::string>* lines) {
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "browse: cannot read %s\n", path);
        return false;
    }
    for (std::string line; std::getline(in, line);)
        lines->push_back(line);
    if (in.bad()) {
        fprintf(stderr, "browse: cannot read %s\n", path);
        return false;
    }
    return true;
}
