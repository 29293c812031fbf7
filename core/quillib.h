// quillib: the core services every other subsystem stands on.
//
// LOGGING AND FATAL ERRORS
// One boot log in the per-user directory, reopened for every message so that
// everything reported before a crash is on disk. Progress goes through the
// printer pointer ilog_printf, which the text console redirects while it is on
// screen. Fatal errors never return: quil_panic prints a framed report, copies
// it to the log and exits with status 1; quil_safepanic is the plain form for
// use before the log and the screen exist. Bug() is the one non-fatal report.
//
// MEMORY AND WORDS
// M_get never returns null and always leaves one zeroed spare element behind
// the requested ones. The word functions are the vocabulary of every parser:
// a line is words separated by blanks (bytes 1..32); a missing word is the
// distinguished pointer NOTHING, which callers test by identity.
#pragma once

#include <cstdarg>
#include <cstddef>

// ---------------------------------------------------------------- logging

typedef int (*ilog_printer)(const char *fmt, ...);

// The current progress printer: ilog_text after ilog_start, the console's
// printer while the console is on screen.
extern ilog_printer ilog_printf;

// Rotates the logs (deletes oldpath, renames newpath to oldpath) and makes
// ilog_text the printer. Returns the library's copy of newpath. Fatal if the
// log is already started.
const char *ilog_start(const char *newpath, const char *oldpath);

// Prints on standard output and appends to the log. Fatal before ilog_start.
int ilog_text(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Appends to the log only; does nothing before ilog_start.
int ilog_quiet(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Forgets the log path; later ilog_quiet calls do nothing.
void ilog_stop();

// The log path held, or null when the log is not started.
const char *ilog_path();

// Set by every Bug() report; read at exit to tell the user to search the log.
extern int buggy;

// Called by quil_panic before it prints, to put the screen back into text
// mode, close the console and stop sound. The media layer installs it; null
// means there is nothing to undo.
extern void (*quil_userexitfunction)();

// Called by Bug() with the formatted message so that the console (when there
// is one) can show "BUG: " and the text in dark red. Null until the media
// layer installs it; until then a Bug() report goes to the log only.
extern void (*quil_bugconsole)(const char *message);

// How a fatal stop is reported (see quil_fatal).
enum class QuilReport {
  panic,      // "(!)" and the PANIC frame on stdout; "PANIC:", message and detail in the log
  safepanic,  // the SAFEPANIC frame on stdout (before the log and the screen exist)
  plain,      // message, then detail, exactly as given, on stdout and in the log
  shown,      // nothing more: the caller has already shown what went wrong
};

// The one way a fatal stop ends the program, always with status 1; every
// fatal path of the kernel ends here. With userexit, the user exit hook runs
// first (screen back to text mode, console closed, sound stopped, script
// trace logged); paths that have already put the screen right themselves, or
// that run before there is one, pass false. A panic raised while a panic is
// being reported prints "Panic Panic" and its message, and ends at once.
[[noreturn]] void quil_fatal(QuilReport report, bool userexit, const char *message, const char *detail);

// Told of every fatal stop before anything is reported, so that a checking
// tool can keep the message; it must not return to the failed code (the
// stop goes on as usual when it returns). Null: nothing is told.
extern void (*quil_fatalhook)(QuilReport report, const char *message, const char *detail);

// Fatal error with the full framed report; exit status 1. detail may be null.
[[noreturn]] void quil_panic(const char *message, const char *detail);

// Fatal error with the plain report, for use before the log and screen exist.
[[noreturn]] void quil_safepanic(const char *message, const char *detail);

// Prints "Causing an exception...\n" on stderr and raises SIGTRAP.
void quil_superpanic();

// Prints text, a newline and "Press enter to continue.\n", reads one byte.
void quil_complain(const char *text);

// "V1.21 (built <date> at <time>)" with the build's date and time.
const char *quil_get_version();

// Non-fatal internal error: logged as "BUG: ..." and shown on the console.
void Bug(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- memory

// Deletes a stale "fortify.out" in the current directory.
void M_init();
void M_term();

// count*size zeroed bytes plus one zeroed spare element; never null.
void *M_get(long count, long size);

// One zeroed record of `size` bytes without the spare element; never null.
// For fixed-size records that hold no open-ended text and are made in large
// numbers (every object's own records): the spare would double their memory.
// Freed with M_free like memory from M_get.
void *M_get_record(long size);

// Frees memory from M_get or M_get_record; a null pointer is fatal.
void M_free(void *ptr);

// As M_get / M_free, also logging the call quietly.
void *M_get_log(long count, long size, int line, const char *file);
void M_free_log(void *ptr, int line, const char *file);

// Heap check hook; always 1.
int M_chk();

// ---------------------------------------------------------------- words

// The distinguished empty text: "no word here".
extern char *NOTHING;

// Size of each of the 25 rotating buffers.
constexpr int QUIL_BUFSIZE = 4096;
constexpr int QUIL_NBUFS = 25;

// Next rotating buffer, emptied. Valid until 25 more are handed out.
char *strLocalBuf();

// Text before the first space (code 32), as a copy; NOTHING when absent.
char *strfirst(const char *text);

// Pointer into text at its second word; NOTHING when fewer than two words.
char *strrest(const char *text);

// Number of words in text.
int strcount(const char *text);

// The n-th word (from 1) as a copy; NOTHING when text has fewer words.
char *strgetword(const char *text, int n);

// The last word, as a copy.
char *strlast(const char *text);

// Cuts text in place to its first word and returns it.
char *hardfirst(char *text);

// Removes leading and trailing blanks in place.
void strstrip(char *text);

// Replaces every ch in text by a space, in place.
void strdeck(char *text, char ch);

// 1 if ch is a blank (1..32).
int isxspace(int ch);
int iisxspace(int ch);

// ---------------------------------------------------------------- numbers, case, paths

// 1 if text is non-empty and every character is a digit, '+' or '-'.
int strisnumber(const char *text);

// strtol(text, base 10).
long strgetnumber(const char *text);

// value in radix 10 or 16 into buffer; any other radix is fatal.
char *itoa(long value, char *buffer, int radix);

char *strupr(char *text);
char *strlwr(char *text);
char *strslash(char *text);
char *strwinslash(char *text);

// Case-insensitive compare; 666 when either text is null.
int istricmp(const char *a, const char *b);

// As istricmp, but an asterisk where the texts first differ matches the rest.
int istricmp_fuzzy(const char *a, const char *b);

// Copies src into a fixed buffer of dstsize bytes; fatal (naming what) when
// src does not fit. Used wherever outside text lands in a fixed slot.
char *quil_strlcpy_or_die(char *dst, const char *src, size_t dstsize, const char *what);

// The file layer and the text-file loader live in their own headers.
#if __has_include("core/ifile.h")
#include "core/ifile.h"
#endif
#if __has_include("core/textfile.h")
#include "core/textfile.h"
#endif
