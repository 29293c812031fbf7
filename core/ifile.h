// The file layer: every project file is found and opened through here.
//
// A name used by the engine is always relative ("resource.txt", a map name,
// "gfx/hero.cel"). It resolves against, in this order: the archive index
// (members of mounted RAR archives, stored uncompressed and read in place),
// ifile_prefix + name (the project directory) and the name as written. A
// handle's positions always count from the start of the file, even when the
// file is a member lying somewhere inside an archive, and reads never leave
// the member.
//
// Fixed sizes: a resolved path holds at most IFILE_PATHMAX - 1 characters and
// an archive member name at most IFILE_NAMEMAX - 1 bytes; longer ones are
// refused with a fatal report naming the file, never cut or overflowed.
// Lengths and offsets are 32-bit, as in the file formats built on them.
//
// Numbers on disk go through the byte-order functions one field at a time:
// "native" is little-endian (the machine's order), "reverse" is big-endian.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct RLE_SPRITE;
struct DATAFILE;

constexpr int IFILE_PATHMAX = 1024;      // buffer size for resolved paths
constexpr int IFILE_NAMEMAX = 2048;      // buffer size for archive member names
constexpr int IFILE_MAXFILES = 8192;     // capacity of the archive index
constexpr int IFILE_MAXDATAFILES = 32;   // capacity of the datafile list

// An open project file.
struct IHANDLE {
  int32_t length;   // bytes in the file (member length; 0 when opened for writing)
  int32_t base;     // offset of the file's first byte in the stream (0 for a plain file)
  char *name;       // owned copy of the name opened (an archive member: the archive path)
  FILE *stream;     // the open underlying file
  int writing;      // opened by iopen_write: reads are not limited to length
};

// The project directory followed by "/"; null until start-up sets it.
extern char *ifile_prefix;

// Developer mode: loose files newer than their archive replace its members.
extern int quil_devmode;

// Set when checkdatafiles finds a problem with a registered archive.
extern unsigned char datafile_warning;

// ---------------------------------------------------------------- opening

// Opens a project file for reading: index (prefixed name, then bare name),
// then ifile_prefix + name, then name. Never null; failure is fatal.
IHANDLE *iopen(const char *name);

// Opens a disk file for reading, bypassing the index: ifile_prefix + name,
// then name. Never null; failure is fatal.
IHANDLE *iopen_readfile(const char *name);

// Creates (or truncates) path exactly as written, for reading and writing.
// Never null; failure is fatal.
IHANDLE *iopen_write(const char *path);

// Closes the stream and frees the handle; null is ignored.
void iclose(IHANDLE *h);

// Reads up to count bytes, never outside the file (before its start or past
// its end); returns bytes read.
int iread(void *buffer, int count, IHANDLE *h);

// Writes count bytes; returns bytes written.
int iwrite(const void *buffer, int count, IHANDLE *h);

// Current position counted from the file's first byte.
int itell(IHANDLE *h);

// Origin 0: from the start; 2: from the end; other: from the current position.
// A null handle is ignored.
void iseek(IHANDLE *h, int position, int origin);

// The handle's length.
int ifilelength(IHANDLE *h);

// 1 once the position has reached the file's end, else 0.
int ieof(IHANDLE *h);

// ---------------------------------------------------------------- numbers

// One byte 0..255, or -1 at the end of the file.
int igetc(IHANDLE *h);
void iputc(int value, IHANDLE *h);

// Multi-byte readers: bytes missing at the end of the file read as 0.
unsigned short igetsh_native(IHANDLE *h);    // 16 bits, little-endian
unsigned short igetsh_reverse(IHANDLE *h);   // 16 bits, big-endian
int32_t igetl_native(IHANDLE *h);            // 32 bits, little-endian
int32_t igetl_reverse(IHANDLE *h);           // 32 bits, big-endian
int64_t igetll_native(IHANDLE *h);           // 64 bits, little-endian
int64_t igetll_reverse(IHANDLE *h);          // 64 bits, big-endian

void iputsh_native(int value, IHANDLE *h);
void iputsh_reverse(int value, IHANDLE *h);
void iputl_native(int32_t value, IHANDLE *h);
void iputl_reverse(int32_t value, IHANDLE *h);
void iputll_native(int64_t value, IHANDLE *h);
void iputll_reverse(int64_t value, IHANDLE *h);

// ---------------------------------------------------------------- names and directories

// 3: in the index; 2: exists as written; 1: exists under ifile_prefix; 0: absent.
int iexist(const char *name);

// Modification time in seconds (index entry, as written, under the prefix); 0 if absent.
long igettime(const char *name);

// Copies name into buffer (IFILE_PATHMAX bytes) in lower case with slashes;
// returns buffer when iexist finds the result, else null. Overlong is fatal.
char *loadfile(const char *name, char *buffer);

// iexist(name); a null name is fatal.
int fileexists(const char *name);

// Size in bytes of the open file descriptor fd.
long filelength(int fd);

// "$HOME/.zar/" (HOME unset: "./.zar/"), created 0700 if missing, copied into
// buffer (IFILE_PATHMAX bytes) and returned.
char *ihome(char *buffer);

// Copies srcdir+name to destdir+name when the source is readable and the
// destination does not exist. 0 after a copy or when the destination
// existed; non-zero when the source is not readable or the copy failed.
int cpfile(const char *destdir, const char *srcdir, const char *name);

// Creates every directory on the way to the file at path (0700); errors ignored.
void makepath(const char *path);

// Cuts path (in place) down to what follows "/<projectname>/" in it and
// returns it; null and unchanged when the project directory is not in it.
char *clean_path(char *path);

// "<projectname><mapno:04><ext>" for slot 0, else the slot's saved-game
// directory before it; a rotating buffer. Null when there is no saved-game
// directory.
char *makemapname(int mapno, int slot, const char *ext);

// "$HOME/.zarsaves/<projectname>/slotNN/" in a rotating buffer; null when HOME is unset.
char *getsavegamedir(int slot);

// Creates the slot's directory chain and empties the slot; 1, or 0 when HOME is unset.
int makesavegamedir(int slot);

// Copies every regular file of one slot's directory into another's.
void copysavegamedir(int srcslot, int destslot);

// ---------------------------------------------------------------- data archives

// Registers an archive path; a 33rd one ends the process (status 1).
void adddatafile(const char *path);

// 0 usable; -1 unreadable; -2 not a proper RAR file; -3 a member is compressed.
int check_rar_file(const char *path);

// Checks every registered archive and logs the outcome.
void checkdatafiles();

// Adds the archive's members to the index and returns 0 (a file that is not
// a RAR archive adds nothing); non-zero when the path is unreadable or the
// archive is damaged, and then nothing is added.
int scan_rar_file(const char *path);

// Scans every registered archive (the first registered wins) and sorts the index.
void mountdatafiles();

// Adds or replaces an index entry; 0 when the container does not exist, else 1.
int ifile_attach(const char *name, const char *container, int length, int offset);

// Sorts the index by name, case-insensitively.
void ifile_hash();

// Empties the archive index and gives its memory back; the datafile list stays.
void ifile_clear_index();

// Forgets every registered archive and every index entry.
void ifile_reset();

// Number of index entries.
int ifile_count();

// Name of index entry i (0 <= i < ifile_count()) in index order; null for
// any other i. Valid until the index changes.
const char *ifile_entryname(int i);

// ---------------------------------------------------------------- WAD container

// One directory entry to write: where the entry's data begins and its name
// (at most 8 characters). A list ends with a null name whose position is the
// end of the last entry's data.
struct WADENTRY {
  int position;
  const char *name;
};

// Writes the WAD header ("PWAD", 0, 0); the handle stands at file offset 40.
void StartWad(IHANDLE *h);

// Writes the directory of list, patches the header and closes the handle.
void FinishWad(IHANDLE *h, const WADENTRY *list);

// 1 with the handle at the entry's data when name is in the WAD, else 0.
int GetWadEntry(IHANDLE *h, const char *name);

// In-memory forms of the same layout, for a file that is built whole and
// then written in one piece (save_atomic), or read whole and checked before
// any of it is used. out holds the caller's 40 header bytes; wad_append adds
// the WAD header, the count blocks' data in order and the directory (each
// block's size is the distance to the next, the last one's to the
// directory). A name longer than 8 characters is fatal, as in FinishWad.
void wad_append(std::string *out, const char *const *names, const std::string *blocks, int count);

// Looks name up in the WAD of file (size bytes, the caller's header
// included). WAD_FOUND with the entry's data at file + *offset, *size bytes
// long, all inside the file; WAD_ABSENT when the directory has no such
// entry; WAD_OUTSIDE when the entry's data would reach outside the file;
// WAD_DAMAGED when the header or the directory cannot be read (a short
// file, no "PWAD", a directory outside the file).
enum WadLookup { WAD_FOUND = 1, WAD_ABSENT = 0, WAD_OUTSIDE = -1, WAD_DAMAGED = -2 };
WadLookup wad_find(const unsigned char *file, size_t size, const char *name, size_t *offset, size_t *length);

// ---------------------------------------------------------------- sprite cache, temporary copies

// Writes a sprite cache file at path (making directories); 1 on success, 0 on failure.
int save_rle_sprite(const RLE_SPRITE *sprite, const char *path, int extra);

// The same file as bytes, for a writer of its own: the size (0 for a
// sprite without data), the bytes themselves, and writing them at path
// (making directories; 1 on success, 0 on failure with nothing left behind).
size_t rle_sprite_file_size(const RLE_SPRITE *sprite);
void rle_sprite_file(const RLE_SPRITE *sprite, int extra, unsigned char *out);
int save_rle_file(const char *path, const unsigned char *data, size_t size);

// The sprite of a cache file, or null (missing, damaged or short of memory).
// extra, when not null, receives the stored extra value.
RLE_SPRITE *load_rle_sprite(const char *path, int *extra);

// Copies the named project file into a new file under /tmp and puts its path
// into out (IFILE_PATHMAX bytes); 1, or 0 when the file or the copy failed.
int iload_tempfile(const char *name, char *out);

// An Allegro datafile loaded from a temporary copy of the named file.
DATAFILE *iload_datafile(const char *name);
