// A Java drawing surface for the video output outside a virtual machine: an off-screen 16-bit
// image of the whole screen with one renderer, behind its monitor word, and two screen
// components (a top-level one and the target inside it) over it. The screen update copies what
// is drawn to the LCD once the screen target is set.
#pragma once

#include "ruda/grl/region.h"
#include "ruda/grl/screen_component.h"

constexpr u32 SW = 176, SH = 220;

// The Java side's drawing surface: an off-screen 16-bit image with one renderer, behind its
// monitor word, and the screen components around it.
struct Surface {
    u32 monitor;
    GrlImage image;
};
inline u16 g_pixels[SW * SH];
inline s16 g_whole[11] = {11, 0, 0, 0, s16(SW), s16(SH), 0, s16(SH), 1, 0, s16(SW)};
inline GrlRef g_whole_ref, g_pixels_ref, g_fbr_ref, g_renderers_ref, g_damage_ref, g_image_ref;
inline u32 g_renderers[1];
inline Fbr g_fbr;
inline GrlDamage g_damage;
inline Surface g_surface;
inline ScreenComponent g_top, g_target;
inline GrlRef g_top_ref, g_target_ref, g_surface_ref;

inline void make_surface() {
    g_whole_ref = {ptr_word(g_whole), 11u << 5};
    g_pixels_ref = {ptr_word(g_pixels), 0};
    g_surface.image = {};
    g_surface.image.width = SW;
    g_surface.image.height = SH;
    g_surface.image.scanline = SW;
    g_surface.image.bounds = ptr_word(&g_whole_ref);
    g_surface.image.format = 6;
    g_surface.image.pixels = ptr_word(&g_pixels_ref);
    g_image_ref = {ptr_word(&g_surface.image), 0};
    damage_reset(&g_damage);
    g_damage_ref = {ptr_word(&g_damage), 0};
    g_fbr = {};
    g_fbr.clip = ptr_word(&g_whole_ref);
    g_fbr.damage = ptr_word(&g_damage_ref);
    g_fbr.target = ptr_word(&g_image_ref);
    g_fbr.base = ptr_word(g_pixels);
    g_fbr.stride = SW;
    g_fbr_ref = {ptr_word(&g_fbr), 0};
    g_renderers[0] = ptr_word(&g_fbr_ref);
    g_renderers_ref = {ptr_word(g_renderers), 1u << 5};
    g_surface.image.renderers = ptr_word(&g_renderers_ref);
    g_surface_ref = {ptr_word(&g_surface.image), 0};
    g_top = {};
    g_top.width = SW;
    g_top.height = SH;
    g_top.shown[0] = g_top.shown[1] = g_top.shown[2] = 1;
    g_top_ref = {ptr_word(&g_top), 0};
    g_target = g_top;
    g_target.parent = ptr_word(&g_top_ref);
    g_target.top = ptr_word(&g_top_ref);
    g_target.surface = ptr_word(&g_surface_ref);
    g_target_ref = {ptr_word(&g_target), 0};
}
