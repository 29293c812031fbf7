// The composition root: the one place where the lower folders' hooks are
// pointed at the folders above them. A lower folder never names an upper
// one; it declares a hook, and the editor's start-up fills it in here.
#include "editor/undo.h"
#include "media/media.h"
#include "sound/sound.h"
#include "startup/startup.h"
#include "world/world.h"

void startup_connect() {
  mouserange_mapx = &mapx;
  mouserange_mapy = &mapy;
  zarcon_lastvrmcall = &lastvrmcall;
  media_sound_init = S_Init;
  media_sound_term = S_Term;
  LL_KillHook = UndoObjectFreed;
}
