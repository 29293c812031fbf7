// Shared set-up of the media layer's headless tests: Allegro without a
// display, a memory work screen, a boot log in a temporary directory, keys
// fed from a script, and a capture of what reaches the log printer.
#pragma once

#include <string>
#include <vector>

// Allegro without a display at the given depth, a 640x480 memory swapscreen
// and a started boot log. Safe to call from every test.
void media_headless(int bpp = 16);

// The boot log's contents so far.
std::string media_bootlog();

// Keys to be read, as Allegro readkey values ((scan << 8) | ascii). All at
// once, as if typed faster than the program reads them, or with drip one key
// per read of the queue, as a person types.
void media_feed_keys(const std::vector<int> &keys, bool drip = false);
// How many fed keys have not been read yet.
int media_keys_left();
// Makes the key services see no keyboard at all.
void media_no_keyboard();

// readkey value of a scan code with an ASCII code.
constexpr int keyval(int scan, int ascii = 0) { return (scan << 8) | ascii; }

// Routes ilog_printf into media_captured() (until media_uncapture()).
void media_capture();
void media_uncapture();
std::string &media_captured();

// A fresh empty directory under the test temp dir.
std::string media_tempdir(const char *tag);
