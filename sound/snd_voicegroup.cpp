// Groups of sample voices that start together, position markers and volume fades of sample
// voices.
#include "ruda/arm/cpu.h"
#include "sound/snd_voice.h"

SndGroupNode* snd_newGroupNode(s32 voice) {
    if (!snd_sampleVoiceAt(voice)) return nullptr;
    auto* node = static_cast<SndGroupNode*>(snd_alloc(sizeof(SndGroupNode)));
    if (node) *node = SndGroupNode{voice, nullptr};
    return node;
}

void snd_freeGroup(SndGroupNode* list) {
    while (list) {
        SndGroupNode* next = list->next;
        snd_free(list);
        list = next;
    }
}

SndGroupNode* snd_appendGroup(SndGroupNode* list, SndGroupNode* other) {
    if (!list) return other;
    SndGroupNode* n = list;
    while (n->next)
        n = n->next;
    n->next = other;
    return list;
}

SndGroupNode* snd_removeGroupNode(SndGroupNode* list, SndGroupNode* node) {
    if (!list || !node) return list;
    if (list == node) return list->next;
    for (SndGroupNode* n = list; n->next; n = n->next) {
        if (n->next == node) {
            n->next = node->next;
            break;
        }
    }
    return list;
}

s32 snd_groupNodeVoice(const SndGroupNode* node) {
    return node && snd_sampleVoiceAt(node->voice) ? node->voice : -1;
}

s32 snd_startGroup(SndGroupNode* list) {
    SndMixer* m = snd_mixer;
    if (!m) return SND_NOT_READY;
    if (!list) return SND_OK;
    s32 result = SND_OK;
    for (SndGroupNode* n = list; n; n = n->next)
        result = snd_setVoiceSyncGroup(n->voice, ptr_word(list));
    if (result != SND_OK) return result;
    mon_enter(&m->monitor);
    for (SndGroupNode* n = list; n; n = n->next)
        result = snd_armVoice(n->voice);
    mon_exit(&m->monitor);
    return result;
}

void snd_stopGroup(SndGroupNode* list) {
    for (SndGroupNode* n = list; n; n = n->next)
        snd_voiceStop(n->voice);
}

void snd_setGroupVolume(SndGroupNode* list, s32 volume) {
    for (SndGroupNode* n = list; n; n = n->next)
        snd_setVoiceVolume(n->voice, volume);
}

void snd_setGroupRate(SndGroupNode* list, u32 rate) {
    for (SndGroupNode* n = list; n; n = n->next)
        snd_setVoiceRate(n->voice, rate);
}

void snd_setGroupPan(SndGroupNode* list, s32 pan) {
    for (SndGroupNode* n = list; n; n = n->next)
        snd_setVoicePan(n->voice, pan);
}

// --- Position markers ---------------------------------------------------------------------------

void snd_setVoiceMarkers(s32 voice, SndMarker* list) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (v && list) v->position_callbacks = ptr_word(list);
}

void snd_addVoiceMarker(s32 voice, SndMarker* node) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v || !node) return;
    node->next = nullptr;
    auto* n = word_ptr<SndMarker>(v->position_callbacks);
    if (!n) {
        v->position_callbacks = ptr_word(node);
        return;
    }
    while (n->next)
        n = n->next;
    n->next = node;
}

void snd_removeVoiceMarker(s32 voice, SndMarker* node) {
    SndVoice* v = snd_sampleVoiceAt(voice);
    if (!v || !node) return;
    auto* n = word_ptr<SndMarker>(v->position_callbacks);
    if (n == node) {
        v->position_callbacks = ptr_word(node->next);
        return;
    }
    for (; n && n->next; n = n->next) {
        if (n->next == node) {
            n->next = node->next;
            return;
        }
    }
}

namespace {

// Source frames the voice moves in one slice.
u32 frames_per_slice(const SndVoice* v) {
    SndMixer* m = snd_mixer;
    if (v->source_frames > 0) return u32(v->source_frames);
    return u32((u64(snd_outputStep(v->pitch)) * m->mix_frames) >> 12) + 1;
}

} // namespace

void snd_runVoiceMarkers(u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    for (s32 i = s32(m->song_voices) + m->sample_voices - 1; i >= m->song_voices; i--) {
        SndVoice* v = snd_sampleVoiceAt(i);
        if (!v || !v->position_callbacks) continue;
        u32 p = v->position >> 12, s = frames_per_slice(v);
        for (auto* n = word_ptr<SndMarker>(v->position_callbacks); n; n = n->next) {
            if (n->callback && n->frame >= p && n->frame < p + s) {
                n->callback(context, n->user, p);
                break;
            }
        }
    }
}

void snd_runVoiceFades(u32 context) {
    SndMixer* m = snd_mixer;
    if (!m) return;
    for (s32 i = s32(m->song_voices) + m->sample_voices - 1; i >= m->song_voices; i--) {
        SndVoice* v = snd_sampleVoiceAt(i);
        if (!v || v->fade_step == 0) continue;
        v->fade_volume -= v->fade_step;
        s32 level = v->fade_volume / 0x10000;
        bool ended = false;
        if (level > v->fade_upper) {
            level = v->fade_upper;
            ended = true;
        } else if (level < v->fade_lower) {
            level = v->fade_lower;
            ended = true;
        }
        v->volume = level;
        v->note_volume = level;
        if (!ended) continue;
        v->fade_step = 0;
        if (v->fade_stop_at_end) snd_finishVoice(i, context);
    }
}

void snd_sampleVoiceService(u32 context) {
    snd_runVoiceFades(context);
    snd_runVoiceMarkers(context);
}
