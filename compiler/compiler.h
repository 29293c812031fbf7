// The PE script compiler: turns the game's script files into bytecode
// functions, one OBJCODE record each.
//
// A compilation is compiler_init, then pass 1 (compiler_openfile,
// compiler_parse, compiler_closefile) over every file, then pass 2
// (compiler_openfile, compiler_build, compiler_closefile) over every file,
// then compiler_term. Pass 1 declares functions, variables, constants and
// labels, so later files are visible to earlier ones; pass 2 writes code.
// compiler_compile runs that whole sequence over a list of files, reading
// each file once: the lines prepared for pass 1 are kept for pass 2.
// Every compile error is fatal through PeDump.
//
// Addresses never travel in 32-bit words: a reference to a global script
// variable carries the index of its slot in pe_global, and a reference to a
// predefined engine variable carries PE_ENGINEVAR plus that variable's index
// in the predefined list (player 0, me 1, current 2, curtile 3, ...).
//
// The compiler stands on quillib alone. Everything above it (names of
// templates, sequences and tables; the console colours; the key wait; the
// reference check of world objects) is reached through hook pointers that
// stay null when nobody sets them, as in the command-line tool.
#pragma once

#include <cstdint>
#include <functional>

#include "compiler/opcodes.h"
#include "core/quillib.h"

struct OBJECT;

// ---------------------------------------------------------------- output

// One compiled function. name refers to the compiler's own copy, valid until
// compiler_term; code is owned by whoever took the record.
struct OBJCODE {
  char *name;             // function name
  unsigned char *code;    // the whole bytecode buffer
  long size;              // total size in bytes; 0 when `end` was never reached
  long codesize;          // header (when present) plus code words, in bytes
  unsigned char local;    // 1 when declared inside a local block
  unsigned char kind;     // 'A' activity, 'P' private, else 0
};

// Reference word of predefined engine variable n is PE_ENGINEVAR + n.
constexpr int32_t PE_ENGINEVAR = 0x40000000;


// ---------------------------------------------------------------- driver

// Prepares the symbol table; a second call before compiler_term does nothing.
void compiler_init();

// Loads and prepares one source file; a null name is fatal.
void compiler_openfile(const char *name);

// Pass 1 over the open file; returns the number of functions it declares.
int compiler_parse();

// Pass 2 over the open file; fills one record per function it declares.
void compiler_build(OBJCODE *records);

// Releases the open file; compilename becomes "sweet f-a".
void compiler_closefile();

// Frees every symbol; a later compiler_init starts afresh.
void compiler_term();

// The caller's side of compiler_compile; empty members are skipped.
struct PESINK {
  // After pass 1: how many functions pass 2 will hand over.
  std::function<void(long total)> counted;
  // One function of files[file], in function-number order. The record and
  // its code live until the call returns: copy what is kept.
  std::function<void(long file, OBJCODE &rec)> take;
  // After pass 2 over files[file].
  std::function<void(long file)> file_done;
};

// A whole compilation of files[0..count-1], in that order: compiler_init,
// pass 1 over every file, pass 2 over every file, compiler_term. Returns the
// number of functions handed to sink.take.
long compiler_compile(const char *const *files, long count, const PESINK &sink);

// Operand count byte, then the keyword name of the first entry with that
// opcode ("\0Invalid Opcode" when none). Lives in a shared scratch buffer.
const char *pe_get_function(int opcode);

// Reports a compile error at 0-based line index `line` and ends the process
// with status 1. detail may be null.
[[noreturn]] void PeDump(long line, const char *message, const char *detail);

// The slots of every global object variable (scalars and array elements,
// engine objects excluded), built when code generation starts.
void GetGlobalPtrs(int32_t ***table, long *count);

// The global variable storage and its slot count.
void GetGlobalInts(int32_t **table, long *count);

// Applies pe_checkrefsptr to every global object slot (nothing when unset).
void wipe_refs();

// ---------------------------------------------------------------- driver state

extern const char *compilename;   // open file, "sweet f-a" when none
extern long srcline;              // 0-based index of the line being compiled
extern long pe_lineid;            // 1-based running line number of the pass
extern const char *curfunc;       // function being compiled, null outside
extern const char *pe_localfile;  // file name inside local..endlocal
extern int pe_numfuncs;           // functions declared in the current file
extern long pe_globals;           // count of global variable slots
extern int32_t *pe_global;        // global variable storage, one slot each
extern const char *pe_parm;       // signature of the statement being compiled
extern OBJCODE *pe_output;        // record being filled
extern long icode_len;            // bytes of code emitted for the function

// ---------------------------------------------------------------- hooks

// Loads a source file into a text-file record; TF_load when null.
extern void (*compiler_loadtext)(TEXTFILE *tf, const char *name);

// Loads a file by its exact path, laid out as TF_load does; fatal if absent.
void pe_load_plainfile(TEXTFILE *tf, const char *name);

// Name resolvers for compile-time names: index, or -1 when unknown. Null
// means nothing resolves.
extern long (*pe_findcharacter)(const char *name);
extern long (*pe_findsequence)(const char *name);
extern long (*pe_findtable)(const char *name);

// Printer of PeDump's report; ilog_printf when null.
extern ilog_printer pe_reportprintf;

// Printer of the compiler's quiet log lines (the candidates of a statement
// that fits no entry, and similar detail); ilog_quiet when null.
extern ilog_printer pe_quietprintf;

// Console colour for PeDump's report; no colours when null.
extern void (*pe_setcolour)(int r, int g, int b);

// Stops all sound before PeDump ends the process; nothing when null.
extern void (*pe_stopsound)();

// Waits for a key; when set, PeDump prints "Press a key to exit" and waits.
extern void (*pe_waitkey)();

// Told of every compile error before PeDump reports it (file as named,
// 0-based line index, message, detail or null). Null: nothing is told.
extern void (*pe_errorhook)(const char *file, long line, const char *message, const char *detail);

// Applied by wipe_refs to each global object slot.
extern void (*pe_checkrefsptr)(int32_t *slot);

// ---------------------------------------------------------------- keyword table

// Code handler kinds of keyword table entries.
enum VmHandler : unsigned char {
  VM_PLAIN,   // opcode then each operand by its letter
  VM_COND,    // a condition followed by a jump
  VM_CTL,     // a structure statement that writes its own code
  VM_DECL,    // pass 1 only, no code
  VM_TMPL,    // string operand names a character template
  VM_SEQ,     // string operand names a sequence
  VM_NOCODE,  // no code handler at all
};

// One row of the written table: a keyword, its opcode, its handler kind and
// a signature pattern in which a bracketed group stands for any one of its
// letters at that position ("-" is the empty signature).
struct VMROW {
  const char *keyword;
  int opcode;
  VmHandler handler;
  const char *pattern;
};
extern const VMROW vmrows[];
extern const int vmrows_count;

// One expanded entry of vmspec.
struct VMSPEC {
  const char *keyword;     // null in the closing entry
  int opcode;
  char parm[16];           // signature letters
  VmHandler handler;
  unsigned char declkind;  // pass 1 handler, 0 for none
  unsigned char ctlkind;   // pass 2 structure or condition word, 0 for none
  unsigned char operands;  // operands left in the bytecode
};

// The expanded table (built by compiler_init, or on first use), closed by an
// entry whose keyword is null; vmspec_count excludes that entry.
extern VMSPEC *vmspec;
extern int vmspec_count;
void vmspec_build();

// ---------------------------------------------------------------- script machine (inert here)

void CallVMnum(int number);                        // does nothing
void CallVM(const char *name);                     // does nothing
void call_vrm(const char *name);                   // does nothing
void Call_VRM(int number);                         // does nothing
void ResumeSchedule(OBJECT *object);               // does nothing
void waitfor(int time);                            // does nothing
void VRM_RegisterExvar(const char *name, void *address);  // does nothing
void register_exporttable();                       // does nothing
const char *CurrentVM();                           // ""
int getYN(const char *question);                   // 1
int T_IsDue();                                     // 1

// Where the four script registers live: player, current_object, person,
// victim, in that order. The world model points these at its globals.
extern OBJECT **vm_registers[4];

// Stores the four registers into block[0..3]; unset registers store null.
void VM_SaveRegs(OBJECT **block);
// Restores the four registers from block[0..3].
void VM_RestoreRegs(OBJECT **block);
