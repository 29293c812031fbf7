// Sound and music: the kernel's sound layer over the sound library of
// platform/sound.
//
// S_Init starts the library with the file layer as its file access, so
// sounds and music may come from the project's data archives; channel 0 is
// kept for music. S_Load checks the MUSIC section's files and loads every
// effect of the SOUNDS section (a missing or undecodable effect is fatal, a
// missing song is only logged and never plays). Effects and songs are then
// played by their project names, compared without regard to case. While
// sound is off (S_Init failed or was never called, or after S_Term) every
// operation returns at once and reports nothing.
//
// Only one song plays at a time: starting another closes the first. The
// editor never starts sound; it only stops it, also on its fatal paths.
#pragma once

// The effects volume last set (stored only; effects take their own volume).
extern int sf_volume;

// The music volume, applied to the music channel (0..255, 255 at start).
extern int mu_volume;

// Starts sound: 1 when it is available (also when it already was), 0 when
// the sound library could not start; sound then stays off.
int S_Init();

// Stops sound if it is on; safe at any time, also on the fatal paths.
void S_Term();

// 1 while sound is on.
int S_Available();

// Checks the music files, then loads every effect. Fatal: an effect whose
// file cannot be found ("LoadWavs: Cannot open WAV file") or does not decode
// ("LoadWavs: Invalid WAV file").
void S_Load();

// Plays the first effect called name at twice volume on a free channel.
// Unknown names are reported with Bug.
void S_PlaySample(const char *name, int volume);

// Starts the first song called name, replacing the current one. An unknown
// name, a file that cannot be found or one that does not play is reported
// with Bug; a song whose file was missing at load time does nothing.
void S_PlayMusic(const char *name);

// Stops the current song; 0 when there was none.
int S_StopMusic();

// 1 while a song plays, 0 once it has played to its end or without one.
int S_IsPlaying();

// Stores the effects volume.
void S_SoundVolume(int volume);

// Stores the music volume and applies it to the music channel.
void S_MusicVolume(int volume);

// Streams the file (a located project name) on channel 0 at mu_volume after
// closing the current song: 1 when it plays, 0 when it could not start.
int StreamSong_start(const char *path);

// Stops and closes the current song; 0 when there was none.
int StreamSong_stop();
