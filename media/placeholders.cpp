// PLACEHOLDERS: weak stand-ins for names owned by other subsystems, so that the
// media layer links and runs before they land. A strong definition elsewhere
// always wins; delete each entry once its owner provides it.
#include "media/media.h"

#define MW_WEAK __attribute__((weak))

// Sound layer (owner: the sound part of media): the editor runs without sound.
MW_WEAK int S_Init() { return 0; }
MW_WEAK void S_Term() {}
