// The script machine's entry points. Scripts run only in the game; the
// editor links these so that shared kernel code can call them, and they do
// nothing beyond what their contracts promise.
#include "compiler/compiler.h"

OBJECT **vm_registers[4] = {nullptr, nullptr, nullptr, nullptr};

void CallVMnum(int) {}
void CallVM(const char *) {}
void call_vrm(const char *) {}
void Call_VRM(int) {}
void ResumeSchedule(OBJECT *) {}
void waitfor(int) {}
void VRM_RegisterExvar(const char *, void *) {}
void register_exporttable() {}
const char *CurrentVM() { return ""; }
int getYN(const char *) { return 1; }
int T_IsDue() { return 1; }

void VM_SaveRegs(OBJECT **block) {
  for (int i = 0; i < 4; i++) block[i] = vm_registers[i] ? *vm_registers[i] : nullptr;
}

void VM_RestoreRegs(OBJECT **block) {
  for (int i = 0; i < 4; i++)
    if (vm_registers[i]) *vm_registers[i] = block[i];
}
