// Natives of what surfaces look like: the getters and remaining setters of Appearance,
// Material, Texture2D, Light and Background.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

bool power_of_two(u32 v) {
    return v && !(v & (v - 1));
}

} // namespace

extern "C" s32 m3g_Appearance_getCompositingMode(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAppearance>(e, self, M3G_APPEARANCE,
                                        [](M3gAppearance* a) { return a->compositing; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getCompositingModeImpl", "()I",
           m3g_Appearance_getCompositingMode);

extern "C" s32 m3g_Appearance_getFog(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAppearance>(e, self, M3G_APPEARANCE,
                                        [](M3gAppearance* a) { return a->fog; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getFogImpl", "()I", m3g_Appearance_getFog);

extern "C" s32 m3g_Appearance_getLayer(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAppearance, s32>(e, self, M3G_APPEARANCE,
                                       [](M3gAppearance* a) { return a->layer; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getLayer", "()I", m3g_Appearance_getLayer);

extern "C" s32 m3g_Appearance_getMaterial(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAppearance>(e, self, M3G_APPEARANCE,
                                        [](M3gAppearance* a) { return a->material; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getMaterialImpl", "()I",
           m3g_Appearance_getMaterial);

extern "C" s32 m3g_Appearance_getPolygonMode(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAppearance>(e, self, M3G_APPEARANCE,
                                        [](M3gAppearance* a) { return a->polygon; });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getPolygonModeImpl", "()I",
           m3g_Appearance_getPolygonMode);

// The texture of a unit; a unit outside the engine's raises IndexOutOfBoundsException.
extern "C" s32 m3g_Appearance_getTexture(ExecEnv* e, JniRef self, s32 unit) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* a = m3g_self<M3gAppearance>(env, self, kSlotObject3D, M3G_APPEARANCE, &ok);
    if (!ok) return 0;
    if (unit < 0 || u32(unit) >= kM3gTextureUnits) {
        m3g_raiseKind(env, M3G_E_INDEX);
        return 0;
    }
    m3g_lockEngine(env);
    M3gTexture2D* t = a->textures[unit];
    if (t) m3g_ref(t);
    m3g_unlockEngine(env);
    return s32(m3g_handle(t));
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "getTextureImpl", "(I)I",
           m3g_Appearance_getTexture);

extern "C" void m3g_Appearance_setLayer(ExecEnv* e, JniRef self, s32 layer) {
    m3g_set<M3gAppearance>(e, self, M3G_APPEARANCE, [&](M3gAppearance* a) {
        if (layer < -63 || layer > 63) return m3g_fail(M3G_E_INDEX);
        a->layer = layer;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Appearance", "setLayer", "(I)V", m3g_Appearance_setLayer);

extern "C" float m3g_Material_getShininess(ExecEnv* e, JniRef self) {
    return m3g_get<M3gMaterial, float>(e, self, M3G_MATERIAL,
                                       [](M3gMaterial* m) { return m->shininess; });
}
NATIVE_JNI("javax/microedition/m3g/Material", "getShininess", "()F", m3g_Material_getShininess);

extern "C" u8 m3g_Material_isVertexColorTrackingEnabled(ExecEnv* e, JniRef self) {
    return m3g_get<M3gMaterial, u8>(e, self, M3G_MATERIAL,
                                    [](M3gMaterial* m) { return u8(m->vertex_color_tracking); });
}
NATIVE_JNI("javax/microedition/m3g/Material", "isVertexColorTrackingEnabled", "()Z",
           m3g_Material_isVertexColorTrackingEnabled);

// One colour by its target bit; anything but exactly one bit raises IllegalArgumentException.
extern "C" s32 m3g_Material_getColor(ExecEnv* e, JniRef self, s32 target) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* m = m3g_self<M3gMaterial>(env, self, kSlotObject3D, M3G_MATERIAL, &ok);
    u32 argb = 0;
    if (!ok || !m3g_call(env, [&] {
            switch (u32(target)) {
            case M3G_COLOR_AMBIENT:
                argb = m->ambient;
                break;
            case M3G_COLOR_DIFFUSE:
                argb = m->diffuse;
                break;
            case M3G_COLOR_EMISSIVE:
                argb = m->emissive;
                break;
            case M3G_COLOR_SPECULAR:
                argb = m->specular;
                break;
            default:
                return m3g_fail(M3G_E_ARGUMENT);
            }
            return true;
        }))
        return 0;
    return s32(argb);
}
NATIVE_JNI("javax/microedition/m3g/Material", "getColor", "(I)I", m3g_Material_getColor);

extern "C" void m3g_Material_setVertexColorTrackingEnable(ExecEnv* e, JniRef self, u8 enable) {
    m3g_set<M3gMaterial>(e, self, M3G_MATERIAL,
                         [&](M3gMaterial* m) { return (m->vertex_color_tracking = enable), true; });
}
NATIVE_JNI("javax/microedition/m3g/Material", "setVertexColorTrackingEnable", "(Z)V",
           m3g_Material_setVertexColorTrackingEnable);

extern "C" void m3g_Material_setShininess(ExecEnv* e, JniRef self, float shininess) {
    m3g_set<M3gMaterial>(e, self, M3G_MATERIAL, [&](M3gMaterial* m) {
        if (!(shininess >= 0 && shininess <= 128)) return m3g_fail(M3G_E_ARGUMENT);
        m->shininess = shininess;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Material", "setShininess", "(F)V", m3g_Material_setShininess);

extern "C" s32 m3g_Texture2D_getBlendColor(ExecEnv* e, JniRef self) {
    return m3g_get<M3gTexture2D, s32>(e, self, M3G_TEXTURE2D,
                                      [](M3gTexture2D* t) { return s32(t->blend_color); });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "getBlendColor", "()I", m3g_Texture2D_getBlendColor);

extern "C" s32 m3g_Texture2D_getBlending(ExecEnv* e, JniRef self) {
    return m3g_get<M3gTexture2D, s32>(e, self, M3G_TEXTURE2D,
                                      [](M3gTexture2D* t) { return s32(t->blending); });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "getBlending", "()I", m3g_Texture2D_getBlending);

extern "C" s32 m3g_Texture2D_getImage(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gTexture2D>(e, self, M3G_TEXTURE2D,
                                       [](M3gTexture2D* t) { return t->image; });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "getImageImpl", "()I", m3g_Texture2D_getImage);

extern "C" s32 m3g_Texture2D_getWrappingS(ExecEnv* e, JniRef self) {
    return m3g_get<M3gTexture2D, s32>(e, self, M3G_TEXTURE2D,
                                      [](M3gTexture2D* t) { return s32(t->wrap_s); });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "getWrappingS", "()I", m3g_Texture2D_getWrappingS);

extern "C" s32 m3g_Texture2D_getWrappingT(ExecEnv* e, JniRef self) {
    return m3g_get<M3gTexture2D, s32>(e, self, M3G_TEXTURE2D,
                                      [](M3gTexture2D* t) { return s32(t->wrap_t); });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "getWrappingT", "()I", m3g_Texture2D_getWrappingT);

// The image must have sides that are powers of two.
extern "C" void m3g_Texture2D_setImage(ExecEnv* e, JniRef self, JniRef image) {
    m3g_setWith<M3gTexture2D, M3gImage2D>(
        e, self, M3G_TEXTURE2D, image, M3G_IMAGE2D, [](M3gTexture2D* t, M3gImage2D* img) {
            if (!img) return m3g_fail(M3G_E_NULL);
            if (!power_of_two(img->width) || !power_of_two(img->height))
                return m3g_fail(M3G_E_ARGUMENT);
            m3g_assign(&t->image, img);
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "setImageImpl",
           "(Ljavax/microedition/m3g/Image2D;)V", m3g_Texture2D_setImage);

extern "C" void m3g_Texture2D_setBlending(ExecEnv* e, JniRef self, s32 function) {
    m3g_set<M3gTexture2D>(e, self, M3G_TEXTURE2D, [&](M3gTexture2D* t) {
        if (function < s32(M3G_FUNC_ADD) || function > s32(M3G_FUNC_REPLACE))
            return m3g_fail(M3G_E_ARGUMENT);
        t->blending = u32(function);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "setBlending", "(I)V", m3g_Texture2D_setBlending);

extern "C" void m3g_Texture2D_setBlendColor(ExecEnv* e, JniRef self, s32 rgb) {
    m3g_set<M3gTexture2D>(e, self, M3G_TEXTURE2D, [&](M3gTexture2D* t) {
        return (t->blend_color = u32(rgb) & 0xFFFFFF), true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "setBlendColor", "(I)V",
           m3g_Texture2D_setBlendColor);

extern "C" void m3g_Texture2D_setFiltering(ExecEnv* e, JniRef self, s32 level, s32 image) {
    m3g_set<M3gTexture2D>(e, self, M3G_TEXTURE2D, [&](M3gTexture2D* t) {
        auto valid = [](s32 f) {
            return f >= s32(M3G_FILTER_BASE_LEVEL) && f <= s32(M3G_FILTER_NEAREST);
        };
        if (!valid(level) || !valid(image) || image == s32(M3G_FILTER_BASE_LEVEL))
            return m3g_fail(M3G_E_ARGUMENT);
        t->level_filter = u32(level);
        t->image_filter = u32(image);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "setFiltering", "(II)V", m3g_Texture2D_setFiltering);

extern "C" void m3g_Texture2D_setWrapping(ExecEnv* e, JniRef self, s32 wrap_s, s32 wrap_t) {
    m3g_set<M3gTexture2D>(e, self, M3G_TEXTURE2D, [&](M3gTexture2D* t) {
        auto valid = [](s32 w) { return w == s32(M3G_WRAP_CLAMP) || w == s32(M3G_WRAP_REPEAT); };
        if (!valid(wrap_s) || !valid(wrap_t)) return m3g_fail(M3G_E_ARGUMENT);
        t->wrap_s = u32(wrap_s);
        t->wrap_t = u32(wrap_t);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Texture2D", "setWrapping", "(II)V", m3g_Texture2D_setWrapping);

// Light.
extern "C" s32 m3g_Light_getColor(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, s32>(e, self, M3G_LIGHT, [](M3gLight* l) { return s32(l->color); });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getColor", "()I", m3g_Light_getColor);

extern "C" float m3g_Light_getConstantAttenuation(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT,
                                    [](M3gLight* l) { return l->attenuation[0]; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getConstantAttenuation", "()F",
           m3g_Light_getConstantAttenuation);

extern "C" float m3g_Light_getIntensity(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT, [](M3gLight* l) { return l->intensity; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getIntensity", "()F", m3g_Light_getIntensity);

extern "C" float m3g_Light_getLinearAttenuation(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT,
                                    [](M3gLight* l) { return l->attenuation[1]; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getLinearAttenuation", "()F",
           m3g_Light_getLinearAttenuation);

extern "C" s32 m3g_Light_getMode(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, s32>(e, self, M3G_LIGHT, [](M3gLight* l) { return s32(l->mode); });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getMode", "()I", m3g_Light_getMode);

extern "C" float m3g_Light_getQuadraticAttenuation(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT,
                                    [](M3gLight* l) { return l->attenuation[2]; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getQuadraticAttenuation", "()F",
           m3g_Light_getQuadraticAttenuation);

extern "C" float m3g_Light_getSpotAngle(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT, [](M3gLight* l) { return l->spot_angle; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getSpotAngle", "()F", m3g_Light_getSpotAngle);

extern "C" float m3g_Light_getSpotExponent(ExecEnv* e, JniRef self) {
    return m3g_get<M3gLight, float>(e, self, M3G_LIGHT,
                                    [](M3gLight* l) { return l->spot_exponent; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "getSpotExponent", "()F", m3g_Light_getSpotExponent);

extern "C" void m3g_Light_setIntensity(ExecEnv* e, JniRef self, float intensity) {
    m3g_set<M3gLight>(e, self, M3G_LIGHT,
                      [&](M3gLight* l) { return (l->intensity = intensity), true; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setIntensity", "(F)V", m3g_Light_setIntensity);

extern "C" void m3g_Light_setColor(ExecEnv* e, JniRef self, s32 rgb) {
    m3g_set<M3gLight>(e, self, M3G_LIGHT,
                      [&](M3gLight* l) { return (l->color = u32(rgb) & 0xFFFFFF), true; });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setColor", "(I)V", m3g_Light_setColor);

extern "C" void m3g_Light_setSpotAngle(ExecEnv* e, JniRef self, float angle) {
    m3g_set<M3gLight>(e, self, M3G_LIGHT, [&](M3gLight* l) {
        if (!(angle >= 0 && angle <= 90)) return m3g_fail(M3G_E_ARGUMENT);
        l->spot_angle = angle;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setSpotAngle", "(F)V", m3g_Light_setSpotAngle);

extern "C" void m3g_Light_setSpotExponent(ExecEnv* e, JniRef self, float exponent) {
    m3g_set<M3gLight>(e, self, M3G_LIGHT, [&](M3gLight* l) {
        if (!(exponent >= 0 && exponent <= 128)) return m3g_fail(M3G_E_ARGUMENT);
        l->spot_exponent = exponent;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setSpotExponent", "(F)V", m3g_Light_setSpotExponent);

extern "C" void m3g_Light_setAttenuation(ExecEnv* e, JniRef self, float constant, float linear,
                                         float quadratic) {
    m3g_set<M3gLight>(e, self, M3G_LIGHT, [&](M3gLight* l) {
        if (!(constant >= 0 && linear >= 0 && quadratic >= 0) ||
            (constant == 0 && linear == 0 && quadratic == 0))
            return m3g_fail(M3G_E_ARGUMENT);
        l->attenuation[0] = constant;
        l->attenuation[1] = linear;
        l->attenuation[2] = quadratic;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Light", "setAttenuation", "(FFF)V", m3g_Light_setAttenuation);

// Background.
namespace {

constexpr u32 kBorder = 32, kRepeat = 33;

template <typename R, typename F> R bg_get(ExecEnv* e, JniRef self, F read) {
    return m3g_get<M3gBackground, R>(e, self, M3G_BACKGROUND, read);
}

} // namespace

extern "C" s32 m3g_Background_getColor(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return s32(b->color); });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getColor", "()I", m3g_Background_getColor);

extern "C" s32 m3g_Background_getCropHeight(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return b->crop[3]; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getCropHeight", "()I",
           m3g_Background_getCropHeight);

extern "C" s32 m3g_Background_getCropWidth(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return b->crop[2]; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getCropWidth", "()I", m3g_Background_getCropWidth);

extern "C" s32 m3g_Background_getCropX(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return b->crop[0]; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getCropX", "()I", m3g_Background_getCropX);

extern "C" s32 m3g_Background_getCropY(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return b->crop[1]; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getCropY", "()I", m3g_Background_getCropY);

extern "C" s32 m3g_Background_getImage(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gBackground>(e, self, M3G_BACKGROUND,
                                        [](M3gBackground* b) { return b->image; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getImageImpl", "()I", m3g_Background_getImage);

extern "C" s32 m3g_Background_getImageModeX(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return s32(b->mode_x); });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getImageModeX", "()I",
           m3g_Background_getImageModeX);

extern "C" s32 m3g_Background_getImageModeY(ExecEnv* e, JniRef self) {
    return bg_get<s32>(e, self, [](M3gBackground* b) { return s32(b->mode_y); });
}
NATIVE_JNI("javax/microedition/m3g/Background", "getImageModeY", "()I",
           m3g_Background_getImageModeY);

extern "C" u8 m3g_Background_isColorClearEnabled(ExecEnv* e, JniRef self) {
    return bg_get<u8>(e, self, [](M3gBackground* b) { return u8(b->color_clear); });
}
NATIVE_JNI("javax/microedition/m3g/Background", "isColorClearEnabled", "()Z",
           m3g_Background_isColorClearEnabled);

extern "C" u8 m3g_Background_isDepthClearEnabled(ExecEnv* e, JniRef self) {
    return bg_get<u8>(e, self, [](M3gBackground* b) { return u8(b->depth_clear); });
}
NATIVE_JNI("javax/microedition/m3g/Background", "isDepthClearEnabled", "()Z",
           m3g_Background_isDepthClearEnabled);

// An RGB or RGBA image (null for none); a new image's crop is the whole of it.
extern "C" void m3g_Background_setImage(ExecEnv* e, JniRef self, JniRef image) {
    m3g_setWith<M3gBackground, M3gImage2D>(
        e, self, M3G_BACKGROUND, image, M3G_IMAGE2D, [](M3gBackground* b, M3gImage2D* img) {
            if (img && img->format != M3G_RGB && img->format != M3G_RGBA)
                return m3g_fail(M3G_E_ARGUMENT);
            m3g_assign(&b->image, img);
            b->crop[0] = b->crop[1] = 0;
            b->crop[2] = img ? s32(img->width) : 0;
            b->crop[3] = img ? s32(img->height) : 0;
            return true;
        });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setImageImpl",
           "(Ljavax/microedition/m3g/Image2D;)V", m3g_Background_setImage);

extern "C" void m3g_Background_setColorClearEnable(ExecEnv* e, JniRef self, u8 enable) {
    m3g_set<M3gBackground>(e, self, M3G_BACKGROUND,
                           [&](M3gBackground* b) { return (b->color_clear = enable), true; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setColorClearEnable", "(Z)V",
           m3g_Background_setColorClearEnable);

extern "C" void m3g_Background_setDepthClearEnable(ExecEnv* e, JniRef self, u8 enable) {
    m3g_set<M3gBackground>(e, self, M3G_BACKGROUND,
                           [&](M3gBackground* b) { return (b->depth_clear = enable), true; });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setDepthClearEnable", "(Z)V",
           m3g_Background_setDepthClearEnable);

extern "C" void m3g_Background_setImageMode(ExecEnv* e, JniRef self, s32 mode_x, s32 mode_y) {
    m3g_set<M3gBackground>(e, self, M3G_BACKGROUND, [&](M3gBackground* b) {
        auto valid = [](s32 m) { return m == s32(kBorder) || m == s32(kRepeat); };
        if (!valid(mode_x) || !valid(mode_y)) return m3g_fail(M3G_E_ARGUMENT);
        b->mode_x = u32(mode_x);
        b->mode_y = u32(mode_y);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setImageMode", "(II)V",
           m3g_Background_setImageMode);

extern "C" void m3g_Background_setCrop(ExecEnv* e, JniRef self, s32 x, s32 y, s32 width,
                                       s32 height) {
    m3g_set<M3gBackground>(e, self, M3G_BACKGROUND, [&](M3gBackground* b) {
        if (width < 0 || height < 0 || width > 1024 || height > 1024)
            return m3g_fail(M3G_E_ARGUMENT);
        b->crop[0] = x;
        b->crop[1] = y;
        b->crop[2] = width;
        b->crop[3] = height;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/Background", "setCrop", "(IIII)V", m3g_Background_setCrop);
