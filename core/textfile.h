// Text files held in memory as an array of lines: the resource script reader,
// the script compiler, the object file reader and the conversation reader all
// walk files this way.
#pragma once

struct TEXTFILE {
  char *buffer;     // the whole file, owned; line ends overwritten with 0
  long length;      // size of the file in bytes
  long lines;       // number of lines: newline bytes + 1
  char **line;      // owned; line[k] points into buffer (k counts from 0)
  int *wordcount;   // owned, one per line; null until TF_splitwords
  char ***words;    // owned, one word array per line (null if no words)
  char **wordstore; // owned; every line's word array lies in this one block
};

// Empties the record; a null record is ignored.
void TF_init(TEXTFILE *tf);

// Loads the named project file into the record; failure is fatal.
void TF_load(TEXTFILE *tf, const char *name);

// Builds the per-line word arrays once, cutting lines at the comment char.
void TF_splitwords(TEXTFILE *tf, char comment);

// Frees everything the record owns.
void TF_term(TEXTFILE *tf);
