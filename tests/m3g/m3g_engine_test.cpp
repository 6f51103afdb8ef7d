// The engine's objects and reference counts, error kinds, transforms, animation and picking.
#include <gtest/gtest.h>

#include <cmath>

#include "kits/m3g/m3g_engine.h"
#include "nlib/swerve2/swerveglue.h"

namespace {

class Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        m3g_start(swerveglue_services());
        m3g_clearError();
        baseline = m3g_liveObjects();
    }
    void TearDown() override { EXPECT_EQ(m3g_liveObjects(), baseline) << "objects leaked"; }
    u32 baseline = 0;
};

M3gVertexBuffer* quad_buffer() {
    M3gVertexArray* pa = m3g_vertexArrayCreate(4, 3, 2);
    const s16 p[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    EXPECT_TRUE(m3g_vertexArraySet(pa, 0, 4, p, 2));
    M3gVertexArray* tc = m3g_vertexArrayCreate(4, 2, 1);
    const s8 t[] = {0, 1, 1, 1, 0, 0, 1, 0};
    EXPECT_TRUE(m3g_vertexArraySet(tc, 0, 4, t, 1));
    M3gVertexBuffer* vb = m3g_vertexBufferCreate();
    EXPECT_TRUE(m3g_vertexBufferSetPositions(vb, pa, 1, 0, nullptr));
    m3g_assign(&vb->texcoords[0], tc);
    m3g_unref(pa);
    m3g_unref(tc);
    return vb;
}

M3gMesh* quad_mesh() {
    M3gVertexBuffer* vb = quad_buffer();
    const u32 strip[] = {4};
    M3gTriangleStripArray* ib = m3g_stripsCreate(nullptr, 0, 0, strip, 1);
    auto* app = static_cast<M3gAppearance*>(m3g_create(M3G_APPEARANCE));
    M3gMesh* m = m3g_meshCreate(M3G_MESH, vb, 1, &ib, &app);
    m3g_unref(vb);
    m3g_unref(ib);
    m3g_unref(app);
    return m;
}

TEST_F(Engine, ReferencesKeepObjectsAliveUntilTheLastGoes) {
    M3gVertexBuffer* vb = quad_buffer();
    M3gVertexArray* positions = vb->positions;
    u32 positions_handle = m3g_handle(positions);
    EXPECT_EQ(m3g_refCount(positions), 1u); // only the buffer holds it now
    M3gMesh* mesh = nullptr;
    {
        const u32 strip[] = {4};
        M3gTriangleStripArray* ib = m3g_stripsCreate(nullptr, 0, 0, strip, 1);
        mesh = m3g_meshCreate(M3G_MESH, vb, 1, &ib, nullptr);
        EXPECT_EQ(m3g_refCount(ib), 2u);
        m3g_unref(ib);
    }
    EXPECT_EQ(m3g_refCount(vb), 2u);
    m3g_unref(vb);
    EXPECT_EQ(m3g_objectType(m3g_handle(vb)), u32(M3G_VERTEX_BUFFER)); // the mesh holds it
    m3g_unref(mesh);
    // Everything below the mesh went with it, and its handles name nothing now.
    EXPECT_EQ(m3g_objectType(positions_handle), u32(M3G_CLASS_NONE));
    EXPECT_EQ(m3g_object(positions_handle), nullptr);
}

TEST_F(Engine, HandlesAreCheckedForLifeAndClass) {
    M3gObject* group = m3g_create(M3G_GROUP);
    u32 h = m3g_handle(group);
    EXPECT_EQ(m3g_objectType(h), u32(M3G_GROUP));
    EXPECT_EQ(m3g_objectOf(h, M3G_NODE_BASE), group);
    EXPECT_EQ(m3g_objectOf(h, M3G_OBJECT3D_BASE), group);
    EXPECT_EQ(m3g_objectOf(h, M3G_MESH), nullptr);
    EXPECT_EQ(m3g_objectOf(h, M3G_TRANSFORM), nullptr);
    // Addresses inside an object, beside it, or small numbers are no handles.
    for (u32 bad : {0u, 1u, 16u, h + 4, h - 16, 0xFFFFFFF0u})
        EXPECT_EQ(m3g_objectType(bad), u32(M3G_CLASS_NONE)) << bad;
    m3g_unref(group);
    EXPECT_EQ(m3g_objectType(h), u32(M3G_CLASS_NONE));
}

TEST_F(Engine, ClassesDeriveAsTheApiSays) {
    struct Case {
        u32 cls, base;
        bool is;
    } cases[] = {
        {M3G_WORLD, M3G_GROUP, true},
        {M3G_WORLD, M3G_NODE_BASE, true},
        {M3G_MORPHING_MESH, M3G_MESH, true},
        {M3G_SKINNED_MESH, M3G_NODE_BASE, true},
        {M3G_TEXTURE2D, M3G_TRANSFORMABLE_BASE, true},
        {M3G_TEXTURE2D, M3G_NODE_BASE, false},
        {M3G_MATERIAL, M3G_OBJECT3D_BASE, true},
        {M3G_TRANSFORM, M3G_OBJECT3D_BASE, false},
        {M3G_GROUP, M3G_WORLD, false},
        {M3G_SPRITE3D, M3G_MESH, false},
    };
    for (const Case& c : cases) {
        M3gObject probe{};
        probe.class_code = c.cls;
        EXPECT_EQ(m3g_isA(&probe, c.base), c.is) << c.cls << " " << c.base;
    }
}

TEST_F(Engine, ErrorKindsOfFailedOperations) {
    M3gVertexArray* va = m3g_vertexArrayCreate(4, 3, 2);
    s16 values[12] = {};
    struct Case {
        const char* what;
        bool (*call)(M3gVertexArray* va, s16* values);
        u32 kind;
    } cases[] = {
        {"a range past the end",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArraySet(v, 2, 3, x, 2); }, M3G_E_INDEX},
        {"a first vertex past the end",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArraySet(v, 5, 0, x, 2); }, M3G_E_INDEX},
        {"a first vertex that wraps the sum",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArraySet(v, 0xFFFFFFFFu, 2, x, 2); },
         M3G_E_INDEX},
        {"bytes for a 16-bit array",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArraySet(v, 0, 1, x, 1); }, M3G_E_STATE},
        {"bytes out of a 16-bit array",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArrayGet(v, 0, 1, x, 1); }, M3G_E_STATE},
        {"a range read past the end",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArrayGet(v, 3, 2, x, 2); }, M3G_E_INDEX},
        {"a first vertex read that wraps the sum",
         [](M3gVertexArray* v, s16* x) { return m3g_vertexArrayGet(v, 0xFFFFFFFFu, 2, x, 2); },
         M3G_E_INDEX},
        {"a read into nothing",
         [](M3gVertexArray* v, s16*) { return m3g_vertexArrayGet(v, 0, 1, nullptr, 2); },
         M3G_E_NULL},
        {"no array",
         [](M3gVertexArray*, s16* x) { return m3g_vertexArraySet(nullptr, 0, 1, x, 2); },
         M3G_E_NULL},
        {"no vertices",
         [](M3gVertexArray*, s16*) { return m3g_vertexArrayCreate(0, 3, 2) != nullptr; },
         M3G_E_ARGUMENT},
        {"slerp of three components",
         [](M3gVertexArray*, s16*) {
             return m3g_sequenceCreate(2, 3, M3G_INTERP_SLERP) != nullptr;
         },
         M3G_E_ARGUMENT},
        {"squad of five components",
         [](M3gVertexArray*, s16*) {
             return m3g_sequenceCreate(2, 5, M3G_INTERP_SQUAD) != nullptr;
         },
         M3G_E_ARGUMENT},
        {"an image format beyond RGBA",
         [](M3gVertexArray*, s16*) { return m3g_imageCreate(101, 4, 4, true) != nullptr; },
         M3G_E_ARGUMENT},
        {"no group", [](M3gVertexArray*, s16*) { return m3g_groupAddChild(nullptr, nullptr); },
         M3G_E_NULL},
    };
    for (const Case& c : cases) {
        m3g_clearError();
        EXPECT_FALSE(c.call(va, values)) << c.what;
        EXPECT_EQ(m3g_lastError(), c.kind) << c.what;
    }
    // A group cannot take its own ancestor, nor a child twice.
    auto* a = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    auto* b = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    EXPECT_TRUE(m3g_groupAddChild(a, b));
    EXPECT_FALSE(m3g_groupAddChild(b, a));
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_ARGUMENT));
    EXPECT_FALSE(m3g_groupAddChild(a, b));
    m3g_unref(b);
    m3g_unref(a);
    m3g_unref(va);
}

TEST_F(Engine, ExceptionClassOfEveryKind) {
    const char* expected[] = {nullptr,
                              "java/lang/RuntimeException",
                              "java/lang/OutOfMemoryError",
                              "java/lang/ArithmeticException",
                              "java/lang/RuntimeException",
                              "java/lang/ArithmeticException",
                              "java/lang/ArithmeticException",
                              "java/lang/ArithmeticException",
                              "java/lang/IndexOutOfBoundsException",
                              "java/io/IOException",
                              "java/io/IOException",
                              "java/io/IOException",
                              "java/io/IOException",
                              "java/io/IOException",
                              "java/lang/IllegalStateException",
                              "java/lang/IllegalArgumentException",
                              "java/lang/NullPointerException",
                              nullptr,
                              nullptr};
    for (u32 k = 0; k < sizeof expected / sizeof expected[0]; k++) {
        const char* got = m3g_exceptionClass(k);
        if (!expected[k])
            EXPECT_EQ(got, nullptr) << k;
        else
            EXPECT_STREQ(got, expected[k]) << k;
    }
    EXPECT_EQ(m3g_exceptionClass(0xFFFFFFFFu), nullptr);
}

TEST_F(Engine, CompositeIsTranslationRotationScaleThenMatrix) {
    auto* g = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    g->translation[0] = 5;
    g->scale[0] = 2;
    m3g_quatFromAxisAngle(g->orientation, 90, 0, 0, 1);
    float m[16];
    m3g_composite(g, m);
    float p[4] = {1, 0, 0, 1}, out[4];
    m3g_matApply(m, p, out);
    // Scaled to (2, 0, 0), turned to (0, 2, 0), moved to (5, 2, 0).
    EXPECT_NEAR(out[0], 5, 1e-5);
    EXPECT_NEAR(out[1], 2, 1e-5);
    EXPECT_NEAR(out[2], 0, 1e-5);
    // A child's transform to its parent is its composite; back again is the inverse.
    auto* child = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    child->translation[1] = 3;
    ASSERT_TRUE(m3g_groupAddChild(g, child));
    float to[16];
    ASSERT_TRUE(m3g_nodeTransformTo(child, g, to));
    float o[4] = {0, 0, 0, 1};
    m3g_matApply(to, o, out);
    EXPECT_NEAR(out[1], 3, 1e-5);
    ASSERT_TRUE(m3g_nodeTransformTo(g, child, to));
    m3g_matApply(to, o, out);
    EXPECT_NEAR(out[1], -3, 1e-5);
    auto* stranger = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    EXPECT_FALSE(m3g_nodeTransformTo(child, stranger, to));
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_ARGUMENT));
    float singular[16] = {};
    EXPECT_FALSE(m3g_matInvert(to, singular));
    m3g_unref(stranger);
    m3g_unref(child);
    m3g_unref(g);
}

TEST_F(Engine, KeyframesInterpolateStepAndLoop) {
    struct Case {
        u32 interpolation, repeat;
        s32 time;
        float expected;
    } cases[] = {
        {M3G_INTERP_LINEAR, M3G_REPEAT_CONSTANT, 0, 10},
        {M3G_INTERP_LINEAR, M3G_REPEAT_CONSTANT, 50, 15},
        {M3G_INTERP_LINEAR, M3G_REPEAT_CONSTANT, 150, 25},
        {M3G_INTERP_LINEAR, M3G_REPEAT_CONSTANT, 5000, 30}, // past the end: the last value
        {M3G_INTERP_STEP, M3G_REPEAT_CONSTANT, 150, 20},
        {M3G_INTERP_LINEAR, M3G_REPEAT_LOOP, 450, 15}, // 450 in a 400 loop is 50
        {M3G_INTERP_LINEAR, M3G_REPEAT_LOOP, 300, 20}, // from the last keyframe back to the first
        {M3G_INTERP_STEP, M3G_REPEAT_LOOP, 300, 30},
    };
    for (const Case& c : cases) {
        M3gKeyframeSequence* s = m3g_sequenceCreate(3, 1, c.interpolation);
        s->repeat_mode = c.repeat;
        s->duration = 400;
        s32 times[] = {0, 100, 200};
        float values[] = {10, 20, 30};
        for (int i = 0; i < 3; i++) {
            s->times[i] = times[i];
            s->values[i] = values[i];
        }
        M3gAnimationTrack* t = m3g_trackCreate(s, M3G_ANIM_INTENSITY);
        auto* ctl = static_cast<M3gAnimationController*>(m3g_create(M3G_ANIMATION_CONTROLLER));
        m3g_assign(&t->controller, ctl);
        auto* light = static_cast<M3gLight*>(m3g_create(M3G_LIGHT));
        ASSERT_TRUE(m3g_objectAddTrack(light, t));
        ASSERT_TRUE(m3g_animate(light, c.time));
        EXPECT_NEAR(light->intensity, c.expected, 1e-4) << c.interpolation << " " << c.time;
        m3g_unref(light);
        m3g_unref(ctl);
        m3g_unref(t);
        m3g_unref(s);
    }
}

TEST_F(Engine, PickingFindsTheNearestQuadWithItsTextureCoordinates) {
    auto* g = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    M3gMesh* nearer = quad_mesh();
    nearer->translation[2] = -2;
    M3gMesh* farther = quad_mesh();
    farther->translation[2] = -5;
    ASSERT_TRUE(m3g_groupAddChild(g, farther));
    ASSERT_TRUE(m3g_groupAddChild(g, nearer));
    auto* ri = static_cast<M3gRayIntersection*>(m3g_create(M3G_RAY_INTERSECTION));
    float origin[3] = {0.5f, 0.5f, 0}, dir[3] = {0, 0, -1};
    ASSERT_TRUE(m3g_pickRay(g, 0xFFFFFFFFu, origin, dir, ri));
    EXPECT_EQ(ri->intersected, nearer);
    EXPECT_NEAR(ri->distance, 2, 1e-5);
    EXPECT_NEAR(ri->s[0], 0.75, 1e-5); // x 0.5 of -1..1
    EXPECT_NEAR(ri->t[0], 0.25, 1e-5); // y 0.5, t running downwards
    // Out of scope, or not pickable: the other one, or nothing.
    nearer->picking = false;
    ASSERT_TRUE(m3g_pickRay(g, 0xFFFFFFFFu, origin, dir, ri));
    EXPECT_EQ(ri->intersected, farther);
    farther->scope = 2;
    EXPECT_FALSE(m3g_pickRay(g, 1, origin, dir, ri));
    float beside[3] = {3, 0, 0};
    EXPECT_FALSE(m3g_pickRay(g, 0xFFFFFFFFu, beside, dir, ri));
    m3g_unref(ri);
    m3g_unref(nearer);
    m3g_unref(farther);
    m3g_unref(g);
}

TEST_F(Engine, RenderingNeedsATargetAndACamera) {
    M3gContext* c = m3g_contextCreate();
    M3gMesh* mesh = quad_mesh();
    EXPECT_FALSE(m3g_renderNode(c, mesh, nullptr));
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_STATE));
    u16 pixels[16 * 8];
    EXPECT_FALSE(m3g_contextBindPixels(c, 16, 8, 30, pixels)); // stride under the width
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_ARGUMENT));
    ASSERT_TRUE(m3g_contextBindPixels(c, 16, 8, 32, pixels));
    EXPECT_FALSE(m3g_renderNode(c, mesh, nullptr)); // no camera yet
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_STATE));
    // An index buffer naming vertices the buffer lacks is refused, not read past.
    const u32 strip[] = {3};
    const u32 indices[] = {0, 1, 9};
    M3gTriangleStripArray* bad = m3g_stripsCreate(indices, 3, 0, strip, 1);
    auto* cam = static_cast<M3gCamera*>(m3g_create(M3G_CAMERA));
    ASSERT_TRUE(m3g_contextSetCamera(c, cam, nullptr));
    EXPECT_FALSE(m3g_renderSubmesh(c, mesh->vertices, bad, mesh->appearances[0], nullptr, ~0u));
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_INDEX));
    m3g_unref(bad);
    m3g_unref(cam);
    m3g_unref(mesh);
    m3g_unref(m3g_contextAsObject(c));
}

// A duplicated group copies its descendants, shares everything else (each share counted), and
// every copy and count goes again when the copy is released; an image's planes are its own.
TEST_F(Engine, DuplicatesCopyDescendantsAndShareTheRest) {
    auto* g = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    auto* inner = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    M3gMesh* mesh = quad_mesh();
    ASSERT_TRUE(m3g_groupAddChild(inner, mesh));
    ASSERT_TRUE(m3g_groupAddChild(g, inner));
    m3g_unref(mesh); // the groups hold them now
    m3g_unref(inner);
    M3gAnimationTrack* track =
        m3g_trackCreate(m3g_sequenceCreate(2, 3, M3G_INTERP_LINEAR), M3G_ANIM_TRANSLATION);
    m3g_unref(track->sequence); // the track holds it
    ASSERT_TRUE(m3g_objectAddTrack(mesh, track));
    mesh->user_id = 7;
    u32 vb_refs = m3g_refCount(mesh->vertices), track_refs = m3g_refCount(track);
    u32 before = m3g_liveObjects();

    auto* copy = static_cast<M3gGroup*>(m3g_duplicate(g));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m3g_liveObjects(), before + 3); // the group, its child group and the mesh
    ASSERT_EQ(copy->child_count, 1u);
    auto* inner_copy = static_cast<M3gGroup*>(copy->children[0]);
    EXPECT_NE(inner_copy, inner);
    EXPECT_EQ(inner_copy->parent, copy);
    EXPECT_EQ(copy->parent, nullptr);
    auto* mesh_copy = static_cast<M3gMesh*>(inner_copy->children[0]);
    EXPECT_NE(mesh_copy, mesh);
    EXPECT_EQ(mesh_copy->user_id, 7u);
    EXPECT_EQ(mesh_copy->vertices, mesh->vertices);
    EXPECT_EQ(m3g_refCount(mesh->vertices), vb_refs + 1);
    EXPECT_EQ(m3g_refCount(track), track_refs + 1);
    EXPECT_EQ(m3g_find(copy, 7), mesh_copy);
    EXPECT_EQ(m3g_find(g, 7), mesh);
    EXPECT_EQ(m3g_find(g, 99), nullptr);
    M3gObject* refs[4];
    EXPECT_EQ(m3g_references(mesh_copy, refs, 4), 4u); // track, vertices, strips, appearance
    EXPECT_EQ(refs[0], track);
    EXPECT_EQ(refs[1], mesh->vertices);
    m3g_unref(copy);
    EXPECT_EQ(m3g_liveObjects(), before);
    EXPECT_EQ(m3g_refCount(mesh->vertices), vb_refs);
    EXPECT_EQ(m3g_refCount(track), track_refs);

    M3gImage2D* img = m3g_imageCreate(M3G_RGBA, 2, 2, true);
    auto* img_copy = static_cast<M3gImage2D*>(m3g_duplicate(img));
    ASSERT_NE(img_copy, nullptr);
    EXPECT_NE(img_copy->colour, img->colour);
    img->colour[0] = 0x1234;
    EXPECT_EQ(img_copy->colour[0], 0xFFFF);
    m3g_unref(img_copy);
    m3g_unref(img);
    m3g_unref(track);
    m3g_unref(g);
}

// References into a duplicated tree name the copies: the world's active camera, the bones.
TEST_F(Engine, DuplicatedWorldAndSkinNameTheirOwnCopies) {
    auto* world = static_cast<M3gWorld*>(m3g_create(M3G_WORLD));
    auto* cam = static_cast<M3gCamera*>(m3g_create(M3G_CAMERA));
    ASSERT_TRUE(m3g_groupAddChild(world, cam));
    m3g_assign(&world->active_camera, cam);
    m3g_unref(cam);
    M3gVertexBuffer* vb = quad_buffer();
    const u32 strip[] = {4};
    M3gTriangleStripArray* ib = m3g_stripsCreate(nullptr, 0, 0, strip, 1);
    auto* app = static_cast<M3gAppearance*>(m3g_create(M3G_APPEARANCE));
    auto* skin = static_cast<M3gSkinnedMesh*>(m3g_meshCreate(M3G_SKINNED_MESH, vb, 1, &ib, &app));
    m3g_unref(vb);
    m3g_unref(ib);
    m3g_unref(app);
    auto* skeleton = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    auto* bone = static_cast<M3gGroup*>(m3g_create(M3G_GROUP));
    ASSERT_TRUE(m3g_groupAddChild(skeleton, bone));
    m3g_unref(bone);
    m3g_assign(&skin->skeleton, skeleton);
    skeleton->parent = skin;
    m3g_unref(skeleton);
    ASSERT_TRUE(m3g_skinAddBone(skin, bone, 1, 0, 4));
    ASSERT_TRUE(m3g_groupAddChild(world, skin));
    m3g_unref(skin);
    u32 before = m3g_liveObjects();

    auto* copy = static_cast<M3gWorld*>(m3g_duplicate(world));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->child_count, 2u);
    EXPECT_EQ(copy->active_camera, copy->children[0]);
    EXPECT_NE(copy->active_camera, cam);
    auto* skin_copy = static_cast<M3gSkinnedMesh*>(copy->children[1]);
    ASSERT_NE(skin_copy->skeleton, nullptr);
    ASSERT_EQ(skin_copy->bone_count, 1u);
    EXPECT_EQ(skin_copy->bones[0].node, skin_copy->skeleton->children[0]);
    EXPECT_NE(skin_copy->bones[0].node, bone);
    EXPECT_EQ(world->active_camera, cam);
    EXPECT_EQ(skin->bones[0].node, bone);
    m3g_unref(copy);
    EXPECT_EQ(m3g_liveObjects(), before);
    m3g_unref(world);
}

// Classes outside the scene graph are not copied.
TEST_F(Engine, ContextsAndLoadersAreNotDuplicated) {
    M3gContext* c = m3g_contextCreate();
    m3g_clearError();
    EXPECT_EQ(m3g_duplicate(m3g_contextAsObject(c)), nullptr);
    EXPECT_EQ(m3g_lastError(), u32(M3G_E_STATE));
    m3g_unref(m3g_contextAsObject(c));
}

} // namespace
