// Rendering scenes: a canvas bitmap, the attribute, the clip and the fill rule that the render
// commands of a scene change and draw with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browser/framework/agl/impulse/hsGAttribute.h"
#include "browser/framework/agl/impulse/hsGBitmap.h"
#include "browser/framework/agl/impulse/hsGRegion.h"

class hsPath;
class NqPaint;
class hsGRasterDevice;
class hsGSpriteBlitter;
struct hsGMatrix;

// A named bitmap of a scene with its pixels and the rows given so far.
struct AglBitmap {
    ~AglBitmap();
    std::string name;
    hsGBitmap bitmap;
    std::vector<uint8_t> pixels;
    int32_t rows = 0;
};

struct AglRender {
    explicit AglRender(int32_t maxSide) : maxSide(maxSide) {}
    ~AglRender();
    int32_t maxSide;
    hsGBitmap bitmap;
    std::vector<uint8_t>* pixels = nullptr; // host memory of the canvas
    hsGAttribute* attr = nullptr;
    hsGRegion clip; // the user clip (within the canvas)
    bool clipped = false;
    hsGRegion work, work2; // a command's regions (kept here, so a passing exception frees nothing)
    bool evenOdd = false;
    hsGRasterDevice* device = nullptr; // draws into the canvas
    std::string output;                // what commands print (scroll's repaint region)
    std::vector<AglBitmap*> bitmaps;   // the scene's bitmaps (images, sprites, shaders)
    // The sprite blitter held from sprite to sprite (given each new source, as the raster
    // device does), with the paint alpha and transfer mode it was made for.
    hsGSpriteBlitter* sprite = nullptr;
    int32_t spriteAlpha = -1;
    const void* spriteXfer = nullptr;
    // The paint of the text commands (made on first use) and the anchor bits of text.
    NqPaint* textPaint = nullptr;
    uint32_t textAnchor = 0;
};

// True when words[0] names a render command.
bool agl_render_is_command(const std::string& word);
// Runs one render command; an empty message when it is fine. Engine exceptions come back as
// messages.
std::string agl_render_command(AglRender* r, const std::vector<std::string>& words, const hsPath& path,
                               const hsGMatrix& matrix);
// The canvas as an 8-bit PNG (RGBA for 32-bit and indexed canvases, RGB for 565, grey for A8).
bool agl_render_write_png(const AglRender& r, const char* file, std::string* error);
bool agl_render_write_raw(const AglRender& r, const char* file, std::string* error);

extern const char kAglRenderCommands[];

// A colour word 0xAARRGGBB.
bool agl_render_colour(const std::string& word, uint32_t* out);

// The commands that draw through the raster device (render_draw.cpp).
bool agl_render_is_device_command(const std::string& word);
std::string agl_render_device_command(AglRender* r, const std::vector<std::string>& words, const hsPath& path,
                                      const hsGMatrix& matrix);
void agl_render_make_device(AglRender* r);
void agl_render_free_device(AglRender* r);
extern const char kAglDeviceCommands[];
// Makes the device's matrix the scene's.
void agl_render_sync_matrix(hsGRasterDevice* d, const hsGMatrix& scene);

// The image commands: bitmaps, sprites, images, filtering and bitmap shaders (render_image.cpp).
bool agl_render_is_image_command(const std::vector<std::string>& words);
std::string agl_render_image_command(AglRender* r, const std::vector<std::string>& words, const hsGMatrix& matrix);
void agl_render_free_bitmaps(AglRender* r);
extern const char kAglImageCommands[];

// Text: the scene's text escapes (\", \\, \u{HEX}) turned into UTF-8; the device font id of
// sans, serif or mono; the measure mode.
// Frees the paint of the text commands.
void agl_render_free_text(AglRender* r);
bool agl_text_unescape(const std::string& in, std::string* out, std::string* error);
int32_t agl_font_id(const char* family, bool bold, bool italic);
int agl_measure(const char* font, const char* size, const char* text);
// The line-break mode: for each line of the text at the width, its bytes, skip and raw fit.
int agl_linebreak(const char* width, const char* size, const char* text);
// The colour mode: 0xAARRGGBB or null.
int agl_color(const char* text);
// The text commands (render_text.cpp).
bool agl_render_is_text_command(const std::string& word);
std::string agl_render_text_command(AglRender* r, const std::vector<std::string>& words, const hsGMatrix& matrix);
extern const char kAglTextCommands[];
