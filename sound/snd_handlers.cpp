// Songs' MIDI handler chains: the nodes through which a playing song's channel events reach the
// engine's synthesiser or a client.
#include "sound/snd_hooks.h"
#include "sound/snd_midi.h"
#include "sound/snd_util.h"

namespace {

void fill_synth(SndMidiHandler* n, u32 client) {
    n->client = client;
    n->program = snd_programChange;
    n->note_off = snd_noteOff;
    n->note_on = snd_noteOn;
    n->pitch_bend = snd_pitchBend;
    n->controller = snd_controller;
    n->silence = snd_releaseSongNotes;
    n->next = nullptr;
}

} // namespace

void snd_initHandlers(SndSong* s) {
    fill_synth(&s->synth_node, 0);
    s->handlers = &s->synth_node;
    s->current_handler = nullptr;
}

SndMidiHandler* snd_addSynthHandler(SndSong* s, SndMidiHandler* node, u32 client) {
    if (!s) return nullptr;
    if (!node) {
        node = static_cast<SndMidiHandler*>(snd_alloc(sizeof(SndMidiHandler)));
        if (!node) return nullptr;
        fill_synth(node, client);
    }
    node->next = nullptr;
    SndMidiHandler** at = &s->handlers;
    while (*at)
        at = &(*at)->next;
    *at = node;
    return node;
}

void snd_removeHandler(SndSong* s, SndMidiHandler* node) {
    if (!s || !node) return;
    for (SndMidiHandler** at = &s->handlers; *at; at = &(*at)->next)
        if (*at == node) {
            *at = node->next;
            if (s->current_handler == node) s->current_handler = nullptr;
            if (node != &s->synth_node) snd_free(node);
            return;
        }
}

SndMidiHandler* snd_nextHandler(const SndSong* s, const SndMidiHandler* node) {
    if (!s) return nullptr;
    return node ? node->next : s->handlers;
}

void snd_callSongHandlers(SndSong* s) {
    if (!s) return;
    for (SndMidiHandler* n = s->handlers; n;) {
        SndMidiHandler* next = n->next;
        s->current_handler = n;
        if (n->silence) n->silence(s);
        n = next;
    }
    s->current_handler = nullptr;
}

void snd_deliverToHandlers(SndSong* s, s32 channel, s32 track, u8 status, u8 a, u8 b) {
    for (SndMidiHandler* n = s->handlers; n;) {
        SndMidiHandler* next = n->next;
        s->current_handler = n;
        switch (status & 0xF0) {
        case 0x80:
            if (n->note_off) n->note_off(s, channel, track, a, b);
            break;
        case 0x90:
            if (n->note_on) n->note_on(s, channel, track, a, b);
            break;
        case 0xB0:
            if (n->controller) n->controller(s, channel, track, a, b);
            break;
        case 0xC0:
            if (n->program) n->program(s, channel, track, a);
            break;
        case 0xE0:
            if (n->pitch_bend) n->pitch_bend(s, channel, track, b, a);
            break;
        default:
            break;
        }
        n = next;
    }
    s->current_handler = nullptr;
}

void snd_freeHandlers(SndSong* s) {
    for (SndMidiHandler* n = s->handlers; n;) {
        SndMidiHandler* next = n->next;
        if (n != &s->synth_node) snd_free(n);
        n = next;
    }
    s->handlers = nullptr;
}
