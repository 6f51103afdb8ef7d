// The members of the mix routine family (arguments: voice, loop flag, thread context; the fast
// members ignore the loop flag).
#pragma once

#include "sound/snd_engine.h"

void snd_mix8Mono(SndVoice* v, u32 loop, u32 context);
void snd_mix8MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mix8Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mix8StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mix16Mono(SndVoice* v, u32 loop, u32 context);
void snd_mix16MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mix16Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mix16StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf8Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf8MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf8Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf8StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf16Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf16Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixSend8Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixSend8MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixSend8Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixSend8StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixSend16Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixSend16MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixSend16Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixSend16StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend8Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend8MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend8Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend8StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend16Mono(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend16Stereo(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf16MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpf16StereoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend16MonoFast(SndVoice* v, u32 loop, u32 context);
void snd_mixLpfSend16StereoFast(SndVoice* v, u32 loop, u32 context);
