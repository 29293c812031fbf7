// The compiled script functions: the "scripts" section of the resource
// script hands its files to the script compiler and keeps every function
// in PElist, indexed by function number.
#pragma once

#include "compiler/compiler.h"

// One compiled script function.
struct PEFUNC {
  char *name;           // owned copy of the function name
  const char *file;     // the script file it came from (an entry of pe_files)
  unsigned char *code;  // owned copy of the whole bytecode buffer
  long codesize;        // header plus code words, in bytes
  long size;            // the whole buffer, in bytes
  unsigned char local;  // 1 when the function is private to its file
  unsigned char kind;   // 'A' activity, 'P' private, else 0
};

// PEtot functions plus one zeroed spare; null before the section is read.
extern PEFUNC *PElist;
typedef PEFUNC PEDEF;  // a compiled function entry of PElist
extern long PEtot;

// The script file names of the section, in order, and their count.
extern char **pe_files;
extern long pe_filecount;

// Called with each function number as its PElist entry is filled, so that
// the function binding can recognise system functions. Null: nothing bound.
extern void (*Init_PE_hook)(int number);
