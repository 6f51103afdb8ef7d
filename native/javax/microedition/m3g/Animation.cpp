// Natives of animation: KeyframeSequence, AnimationTrack, AnimationController and the animation
// tracks of every Object3D.
#include "native/javax/microedition/m3g/m3g_jni.h"
#include "native/stub_preamble.h"

namespace {

// The controller's sequence time at a world time.
float position_at(const M3gAnimationController* c, s32 world_time) {
    return c->ref_sequence_time + c->speed * float(double(world_time) - double(c->ref_world_time));
}

} // namespace

extern "C" s32 m3g_AnimationController_create(ExecEnv* e, JniRef) {
    return m3g_made(jni_env(e), [] { return m3g_create(M3G_ANIMATION_CONTROLLER); });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "create", "()I",
           m3g_AnimationController_create);

extern "C" s32 m3g_AnimationController_getActiveIntervalEnd(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationController, s32>(e, self, M3G_ANIMATION_CONTROLLER,
                                                [](auto* c) { return c->active_end; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getActiveIntervalEnd", "()I",
           m3g_AnimationController_getActiveIntervalEnd);

extern "C" s32 m3g_AnimationController_getActiveIntervalStart(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationController, s32>(e, self, M3G_ANIMATION_CONTROLLER,
                                                [](auto* c) { return c->active_start; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getActiveIntervalStart", "()I",
           m3g_AnimationController_getActiveIntervalStart);

extern "C" s32 m3g_AnimationController_getRefWorldTime(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationController, s32>(e, self, M3G_ANIMATION_CONTROLLER,
                                                [](auto* c) { return c->ref_world_time; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getRefWorldTime", "()I",
           m3g_AnimationController_getRefWorldTime);

extern "C" float m3g_AnimationController_getSpeed(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationController, float>(e, self, M3G_ANIMATION_CONTROLLER,
                                                  [](auto* c) { return c->speed; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getSpeed", "()F",
           m3g_AnimationController_getSpeed);

extern "C" float m3g_AnimationController_getWeight(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationController, float>(e, self, M3G_ANIMATION_CONTROLLER,
                                                  [](auto* c) { return c->weight; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getWeight", "()F",
           m3g_AnimationController_getWeight);

extern "C" float m3g_AnimationController_getPosition(ExecEnv* e, JniRef self, s32 world_time) {
    return m3g_get<M3gAnimationController, float>(
        e, self, M3G_ANIMATION_CONTROLLER, [&](auto* c) { return position_at(c, world_time); });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "getPosition", "(I)F",
           m3g_AnimationController_getPosition);

extern "C" void m3g_AnimationController_setWeight(ExecEnv* e, JniRef self, float weight) {
    m3g_set<M3gAnimationController>(e, self, M3G_ANIMATION_CONTROLLER, [&](auto* c) {
        if (!(weight >= 0)) return m3g_fail(M3G_E_ARGUMENT);
        c->weight = weight;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "setWeight", "(F)V",
           m3g_AnimationController_setWeight);

extern "C" void m3g_AnimationController_setActiveInterval(ExecEnv* e, JniRef self, s32 start,
                                                          s32 end) {
    m3g_set<M3gAnimationController>(e, self, M3G_ANIMATION_CONTROLLER, [&](auto* c) {
        if (start > end) return m3g_fail(M3G_E_ARGUMENT);
        c->active_start = start;
        c->active_end = end;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "setActiveInterval", "(II)V",
           m3g_AnimationController_setActiveInterval);

extern "C" void m3g_AnimationController_setPosition(ExecEnv* e, JniRef self, float sequence_time,
                                                    s32 world_time) {
    m3g_set<M3gAnimationController>(e, self, M3G_ANIMATION_CONTROLLER, [&](auto* c) {
        c->ref_sequence_time = sequence_time;
        c->ref_world_time = world_time;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "setPosition", "(FI)V",
           m3g_AnimationController_setPosition);

// A new speed from the world time on: the sequence time reached there stays continuous.
extern "C" void m3g_AnimationController_setSpeed(ExecEnv* e, JniRef self, float speed,
                                                 s32 world_time) {
    m3g_set<M3gAnimationController>(e, self, M3G_ANIMATION_CONTROLLER, [&](auto* c) {
        c->ref_sequence_time = position_at(c, world_time);
        c->ref_world_time = world_time;
        c->speed = speed;
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/AnimationController", "setSpeed", "(FI)V",
           m3g_AnimationController_setSpeed);

extern "C" s32 m3g_AnimationTrack_create(ExecEnv* e, JniRef, JniRef sequence, s32 property) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* s =
        m3g_peerAs<M3gKeyframeSequence>(env, sequence, kSlotObject3D, M3G_KEYFRAME_SEQUENCE, &ok);
    if (!ok) return 0;
    return m3g_made(env, [&] { return m3g_trackCreate(s, u32(property)); });
}
NATIVE_JNI("javax/microedition/m3g/AnimationTrack", "create",
           "(Ljavax/microedition/m3g/KeyframeSequence;I)I", m3g_AnimationTrack_create);

extern "C" s32 m3g_AnimationTrack_getController(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAnimationTrack>(e, self, M3G_ANIMATION_TRACK,
                                            [](auto* t) { return t->controller; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationTrack", "getControllerImpl", "()I",
           m3g_AnimationTrack_getController);

extern "C" s32 m3g_AnimationTrack_getKeyframeSequence(ExecEnv* e, JniRef self) {
    return m3g_getObject<M3gAnimationTrack>(e, self, M3G_ANIMATION_TRACK,
                                            [](auto* t) { return t->sequence; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationTrack", "getKeyframeSequenceImpl", "()I",
           m3g_AnimationTrack_getKeyframeSequence);

extern "C" s32 m3g_AnimationTrack_getTargetProperty(ExecEnv* e, JniRef self) {
    return m3g_get<M3gAnimationTrack, s32>(e, self, M3G_ANIMATION_TRACK,
                                           [](auto* t) { return s32(t->property); });
}
NATIVE_JNI("javax/microedition/m3g/AnimationTrack", "getTargetProperty", "()I",
           m3g_AnimationTrack_getTargetProperty);

extern "C" void m3g_AnimationTrack_setController(ExecEnv* e, JniRef self, JniRef controller) {
    m3g_setWith<M3gAnimationTrack, M3gAnimationController>(
        e, self, M3G_ANIMATION_TRACK, controller, M3G_ANIMATION_CONTROLLER,
        [](auto* t, auto* c) { return m3g_assign(&t->controller, c), true; });
}
NATIVE_JNI("javax/microedition/m3g/AnimationTrack", "setControllerImpl",
           "(Ljavax/microedition/m3g/AnimationController;)V", m3g_AnimationTrack_setController);

extern "C" s32 m3g_KeyframeSequence_create(ExecEnv* e, JniRef, s32 keyframes, s32 components,
                                           s32 interpolation) {
    return m3g_made(jni_env(e), [&]() -> M3gObject* {
        if (keyframes < 1 || components < 1) return m3g_fail(M3G_E_ARGUMENT), nullptr;
        return m3g_sequenceCreate(u32(keyframes), u32(components), u32(interpolation));
    });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "create", "(III)I",
           m3g_KeyframeSequence_create);

extern "C" s32 m3g_KeyframeSequence_getComponentCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gKeyframeSequence, s32>(e, self, M3G_KEYFRAME_SEQUENCE,
                                             [](auto* s) { return s32(s->component_count); });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "getComponentCount", "()I",
           m3g_KeyframeSequence_getComponentCount);

extern "C" s32 m3g_KeyframeSequence_getKeyframeCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gKeyframeSequence, s32>(e, self, M3G_KEYFRAME_SEQUENCE,
                                             [](auto* s) { return s32(s->keyframe_count); });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "getKeyframeCount", "()I",
           m3g_KeyframeSequence_getKeyframeCount);

extern "C" void m3g_KeyframeSequence_setDuration(ExecEnv* e, JniRef self, s32 duration) {
    m3g_set<M3gKeyframeSequence>(e, self, M3G_KEYFRAME_SEQUENCE, [&](auto* s) {
        if (duration <= 0) return m3g_fail(M3G_E_ARGUMENT);
        s->duration = u32(duration);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "setDuration", "(I)V",
           m3g_KeyframeSequence_setDuration);

extern "C" void m3g_KeyframeSequence_setRepeatMode(ExecEnv* e, JniRef self, s32 mode) {
    m3g_set<M3gKeyframeSequence>(e, self, M3G_KEYFRAME_SEQUENCE, [&](auto* s) {
        if (mode != s32(M3G_REPEAT_CONSTANT) && mode != s32(M3G_REPEAT_LOOP))
            return m3g_fail(M3G_E_ARGUMENT);
        s->repeat_mode = u32(mode);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "setRepeatMode", "(I)V",
           m3g_KeyframeSequence_setRepeatMode);

// One keyframe: its time and the first component-count values of the array.
extern "C" void m3g_KeyframeSequence_setKeyframe(ExecEnv* e, JniRef self, s32 index, s32 time,
                                                 JniRef value) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* s = m3g_self<M3gKeyframeSequence>(env, self, kSlotObject3D, M3G_KEYFRAME_SEQUENCE, &ok);
    if (!ok) return;
    if (!value) {
        m3g_raiseKind(env, M3G_E_NULL);
        return;
    }
    M3gPin pin;
    if (!m3g_pin(env, value, 4, s32(s->component_count), &pin)) return;
    m3g_call(env, [&] {
        if (index < 0 || u32(index) >= s->keyframe_count) return m3g_fail(M3G_E_INDEX);
        if (time < 0 || pin.count < s->component_count) return m3g_fail(M3G_E_ARGUMENT);
        s->times[index] = time;
        const float* v = static_cast<const float*>(pin.data);
        for (u32 c = 0; c < s->component_count; c++)
            s->values[u32(index) * s->component_count + c] = v[c];
        return true;
    });
    m3g_unpin(env, &pin);
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "setKeyframe", "(II[F)V",
           m3g_KeyframeSequence_setKeyframe);

extern "C" void m3g_KeyframeSequence_setValidRange(ExecEnv* e, JniRef self, s32 first, s32 last) {
    m3g_set<M3gKeyframeSequence>(e, self, M3G_KEYFRAME_SEQUENCE, [&](auto* s) {
        if (first < 0 || last < 0 || u32(first) >= s->keyframe_count ||
            u32(last) >= s->keyframe_count)
            return m3g_fail(M3G_E_INDEX);
        s->valid_first = u32(first);
        s->valid_last = u32(last);
        return true;
    });
}
NATIVE_JNI("javax/microedition/m3g/KeyframeSequence", "setValidRange", "(II)V",
           m3g_KeyframeSequence_setValidRange);

extern "C" s32 m3g_Object3D_getAnimationTrackCount(ExecEnv* e, JniRef self) {
    return m3g_get<M3gObject, s32>(e, self, M3G_OBJECT3D_BASE,
                                   [](M3gObject* o) { return s32(o->track_count); });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "getAnimationTrackCount", "()I",
           m3g_Object3D_getAnimationTrackCount);

extern "C" s32 m3g_Object3D_getAnimationTrack(ExecEnv* e, JniRef self, s32 index) {
    JNIEnv* env = jni_env(e);
    bool ok = true;
    auto* o = m3g_self<M3gObject>(env, self, kSlotObject3D, M3G_OBJECT3D_BASE, &ok);
    M3gAnimationTrack* t = nullptr;
    if (!ok || !m3g_call(env, [&] {
            if (index < 0 || u32(index) >= o->track_count) return m3g_fail(M3G_E_INDEX);
            t = o->tracks[index];
            m3g_ref(t);
            return true;
        }))
        return 0;
    return s32(m3g_handle(t));
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "getAnimationTrackImpl", "(I)I",
           m3g_Object3D_getAnimationTrack);

extern "C" void m3g_Object3D_addAnimationTrack(ExecEnv* e, JniRef self, JniRef track) {
    m3g_setWith<M3gObject, M3gAnimationTrack>(
        e, self, M3G_OBJECT3D_BASE, track, M3G_ANIMATION_TRACK, [](M3gObject* o, auto* t) {
            // A sequence of another width than the
            // tracks of the same property cannot be
            // blended with them.
            for (u32 i = 0; t && i < o->track_count; i++) {
                M3gAnimationTrack* u = o->tracks[i];
                if (u->property == t->property &&
                    u->sequence->component_count != t->sequence->component_count)
                    return m3g_fail(M3G_E_ARGUMENT);
            }
            return m3g_objectAddTrack(o, t);
        });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "addAnimationTrackImpl",
           "(Ljavax/microedition/m3g/AnimationTrack;)V", m3g_Object3D_addAnimationTrack);

extern "C" void m3g_Object3D_removeAnimationTrack(ExecEnv* e, JniRef self, JniRef track) {
    m3g_setWith<M3gObject, M3gAnimationTrack>(e, self, M3G_OBJECT3D_BASE, track,
                                              M3G_ANIMATION_TRACK, [](M3gObject* o, auto* t) {
                                                  for (u32 i = 0; i < o->track_count; i++) {
                                                      if (o->tracks[i] != t) continue;
                                                      for (u32 j = i + 1; j < o->track_count; j++)
                                                          o->tracks[j - 1] = o->tracks[j];
                                                      o->track_count--;
                                                      m3g_unref(t);
                                                      break;
                                                  }
                                                  return true;
                                              });
}
NATIVE_JNI("javax/microedition/m3g/Object3D", "removeAnimationTrackImpl",
           "(Ljavax/microedition/m3g/AnimationTrack;)V", m3g_Object3D_removeAnimationTrack);
