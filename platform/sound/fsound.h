// The sound library the kernel's sound layer calls, built on Allegro 4's
// digital sound.
//
// CHANNELS
// FSOUND_Init opens Allegro's sound driver with one Allegro voice per
// channel. A sample plays on a channel (FSOUND_FREE picks the lowest free one
// that is not reserved); a channel is free again once its sound has played
// to its end. Volumes are 0..255; values outside are clamped.
//
// SAMPLES AND STREAMS
// Every file is read through the file callbacks (FSOUND_File_SetCallbacks),
// so a caller decides where names are looked up; until callbacks are set,
// names are plain paths. The format comes from the file's first bytes: WAVE
// (PCM, 8 or 16 bits, mono or stereo), Ogg Vorbis or MP3. A sample is
// decoded whole at load time; a stream is decoded while it plays, into an
// Allegro audio stream refilled by the layer's own thread, so music never
// waits for the caller. Stream lengths and positions count frames (one value
// per channel) at the file's rate; once a stream has played to its end its
// position equals its length, whatever its header claimed.
//
// THREADS
// Every call takes the layer's lock; the refill thread takes it too, so the
// file callbacks are never called twice at once. They may be called from the
// refill thread. FSOUND_Close is safe at any time, also from inside a file
// callback of this layer (a fatal stop raised there): it then only stops the
// sound and leaves the rest to the process's end.
#pragma once

struct FSOUND_SAMPLE;
struct FSOUND_STREAM;

// File callbacks. A handle is an unsigned 32-bit number chosen by the open
// callback (0 means the file could not be opened). seek's mode is 0 (from
// the start), 1 (from the current position) or 2 (from the end).
using FSOUND_OPENCALLBACK = unsigned int (*)(const char *name);
using FSOUND_CLOSECALLBACK = void (*)(unsigned int handle);
using FSOUND_READCALLBACK = int (*)(void *buffer, int size, unsigned int handle);
using FSOUND_SEEKCALLBACK = int (*)(unsigned int handle, int position, signed char mode);
using FSOUND_TELLCALLBACK = int (*)(unsigned int handle);

// Channel argument: any free channel.
constexpr int FSOUND_FREE = -1;

// Most channels one FSOUND_Init opens (Allegro's mixer has 64 voices).
constexpr int FSOUND_MAX_CHANNELS = 64;

// Error codes of FSOUND_GetError.
enum {
  FSOUND_ERR_NONE = 0,
  FSOUND_ERR_INIT,           // sound driver could not start, or not started
  FSOUND_ERR_FILE_NOTFOUND,  // the open callback gave no handle
  FSOUND_ERR_FILE_FORMAT,    // nothing playable in the file
  FSOUND_ERR_CHANNEL_ALLOC,  // no free channel or voice
  FSOUND_ERR_INVALID_PARAM,
};

// Starts Allegro's sound driver (and Allegro itself if nothing started it)
// mixing at mixrate Hz with maxchannels channels (1..64). flags are
// accepted for callers' sake and change nothing. 1 on success (also when
// already started), 0 when no driver could start (FSOUND_GetError and
// fsound_error_text tell why).
int FSOUND_Init(int mixrate, int maxchannels, unsigned int flags);

// Stops every sound, frees every sample and stream, closes the driver.
void FSOUND_Close();

// Sets all five callbacks (1), or goes back to plain paths when any is null
// (0). Takes effect for files opened afterwards.
int FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK open, FSOUND_CLOSECALLBACK close, FSOUND_READCALLBACK read,
                             FSOUND_SEEKCALLBACK seek, FSOUND_TELLCALLBACK tell);

// A reserved channel is skipped by FSOUND_FREE; it plays only what is played
// on it by number. 1, or 0 for a channel that does not exist.
int FSOUND_SetReserved(int channel, int reserved);

// Loads a whole sound file into a new sample (index: -1, or a slot number
// whose sample is replaced). mode and memlength are accepted and change
// nothing. Null when the file cannot be opened or holds nothing playable.
FSOUND_SAMPLE *FSOUND_Sample_Load(int index, const char *name, unsigned int mode, int memlength);

// Frees a sample, stopping the channels that play it.
void FSOUND_Sample_Free(FSOUND_SAMPLE *sample);

// Plays the sample from its start at volume 255 on the channel (FSOUND_FREE:
// a free one). The channel used, or -1.
int FSOUND_PlaySound(int channel, FSOUND_SAMPLE *sample);

// Sets a channel's volume (0..255), now and for what it plays next. 1, or 0
// for a channel that does not exist. The layer mixes linearly, so both
// calls do the same.
int FSOUND_SetVolume(int channel, int volume);
int FSOUND_SetVolumeAbsolute(int channel, int volume);

// A channel's volume, 0 for a channel that does not exist.
int FSOUND_GetVolume(int channel);

// 1 while something plays on the channel.
int FSOUND_IsPlaying(int channel);

// Channels on which something plays.
int FSOUND_GetChannelsPlaying();

// Opens a sound file as a stream (mode and memlength as for samples). Null
// when it cannot be opened or holds nothing playable (also a file whose
// header says it holds no sound).
FSOUND_STREAM *FSOUND_Stream_OpenFile(const char *name, unsigned int mode, int memlength);

// Starts the stream from its start on the channel (FSOUND_FREE: a free one),
// stopping what played there. The channel used, or -1.
int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream);

// Stops the stream; it can be played again from its start. 1, or 0 for null.
int FSOUND_Stream_Stop(FSOUND_STREAM *stream);

// Stops and frees the stream and closes its file. 1, or 0 for null.
int FSOUND_Stream_Close(FSOUND_STREAM *stream);

// Length in frames (INT_MAX when the file does not tell), 0 for null.
int FSOUND_Stream_GetLength(FSOUND_STREAM *stream);

// Frames heard so far: a lower bound while playing, the length once the
// stream has played to its end, 0 before it plays.
int FSOUND_Stream_GetPosition(FSOUND_STREAM *stream);

// Length in milliseconds (0 when unknown or for null).
int FSOUND_Stream_GetLengthMs(FSOUND_STREAM *stream);

// The code of the last failure (FSOUND_ERR_*), and a text for people naming it
// with the driver's own reason where there is one.
int FSOUND_GetError();
const char *fsound_error_text();
