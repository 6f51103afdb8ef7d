// Scenes of the engine's scene tool: text, one command a line, '#' starting a comment. Numbers
// are pixels (2.5, -3: rounded to 16.16) or raw 16.16 units with a 'u' suffix (9u).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "browser/framework/agl/utils/hsGMatrix.h"

class hsPath;
struct AglRender;

// Builds the scene's path and its matrix (the matrix commands post-multiply it); with a
// render, also runs the render commands. False with "LINE: message" in error for a bad scene.
bool agl_scene_build(const char* text, size_t length, hsPath* path, hsGMatrix* matrix,
                     std::string* error, AglRender* render = nullptr);
// The stored path, one verb a line in raw 16.16 units, then its exact bounds.
void agl_scene_print(const hsPath& path, std::string* out);
// A number of a scene: false when it is malformed or does not fit 16.16.
bool agl_scene_number(const std::string& word, hsGFixed* value);

// One line "FUNCTION ARG..." of the arithmetic functions' names without "nq_math_", raw
// decimal integers; the decimal result (two for sincos). False with a message.
bool agl_math_line(const std::string& line, std::string* result, std::string* error);

extern const char kAglSceneCommands[];
