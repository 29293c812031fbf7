// Sprites mode: the pockets page, where the contents of the selected
// container are listed, made, removed, taken out and brought in.
//
// Every content stays in exactly one chain: one that is made is destroyed
// again when its type is not chosen, and one that is removed is destroyed
// rather than left in no chain at all. A decorative type is never put into
// a container, as the object file keeps decorative objects only as a type
// and a square.
#include <cstdio>

#include "editor/editor.h"
#include "editor/sprites.h"
#include "editor/spritesint.h"
#include "editor/undo.h"
#include "gui/gui.h"
#include "media/media.h"
#include "resources/resources.h"
#include "world/world.h"

namespace {

constexpr int LIST_X = 144, LIST_Y = 80, LIST_LINES = 34, LINE_H = 8;

int content_count(const OBJECT *c) {
  int n = 0;
  for (const OBJECT *o = c ? c->pocket : nullptr; o; o = o->next) n++;
  return n;
}

OBJECT *content_at(const OBJECT *c, int k) {
  for (OBJECT *o = c ? c->pocket : nullptr; o; o = o->next, k--)
    if (k == 0) return o;
  return nullptr;
}

void draw_contents() {
  gui_pointer_off();
  DrawScreenBoxHollow(LIST_X, LIST_Y, LIST_X + 144, LIST_Y + LIST_LINES * LINE_H + 16);
  int n = content_count(objsel);
  if (offset > n - 1) offset = n > 0 ? n - 1 : 0;
  if (n == 0) ZG_Text(LIST_X + 8, LIST_Y + 8, "EMPTY", QLG_WHITE);
  for (int k = 0; k < LIST_LINES; k++) {
    OBJECT *o = content_at(objsel, offset + k);
    if (!o) break;
    char line[20];
    snprintf(line, sizeof line, "%.17s", o->name ? o->name : "");
    ZG_Text(LIST_X + 8, LIST_Y + 8 + LINE_H * k, line, o == OB_highlight ? QLG_RED : QLG_WHITE);
  }
  gui_pointer_on();
  Show();
}

bool container_selected() {
  if (objsel) return true;
  ob_ask.notify("System error", "This should not be able to happen");
  return false;
}

void pick_content() {
  if (!objsel || y < LIST_Y + 8) return;
  // Lines share their edges; the lower line takes a shared edge.
  int k = (y - (LIST_Y + 8)) / LINE_H;
  if (k >= LIST_LINES) return;
  OBJECT *o = content_at(objsel, offset + k);
  if (o) OB_highlight = o;
  draw_contents();
}

void scroll_up() {
  if (offset > 0) offset--;
  draw_contents();
}

void scroll_down() {
  offset++;
  draw_contents();
}

void create_content() {
  int first = OB_FirstMakeableType();
  if (!container_selected() || first < 0) return;
  OBJECT *container = objsel;
  // Made from a template first, so that it is never an empty record.
  OBJECT *c = OB_Alloc();
  UndoNoteCreated(c);
  OB_Init(c, CHlist[first].name);
  MoveToPocket(c, container);
  if (c->parent != container) {
    UndoDestroy({c});
    return;
  }
  objsel = c;
  bool typed = OB_ChooseType(c);
  objsel = container;
  if (typed && c->user && c->user->decorstate != 0) {
    ob_ask.notify("Decorative objects cannot go into a container.", "Choose another type.");
    typed = false;
  }
  if (!typed) {
    if (OB_highlight == c) OB_highlight = nullptr;
    UndoDestroy({c});
  } else {
    c->flags |= IS_FIXED;
    OB_QuantityOne(c);
  }
  draw_contents();
}

void remove_content() {
  if (!container_selected()) return;
  if (!OB_highlight || OB_highlight->parent != objsel) {
    ob_ask.notify("No object has been selected", "First highlight the object you want to remove.");
    return;
  }
  UndoDestroy({OB_highlight});
  draw_contents();
}

void move_outside() {
  if (!container_selected()) return;
  if (!OB_highlight || OB_highlight->parent != objsel) {
    ob_ask.notify("No object has been selected", "First highlight the object you want to leave the container.");
    return;
  }
  OBJECT *o = OB_highlight;
  UndoNoteObject(o);
  if (ForceFromPocket(o, objsel, objsel->x, objsel->y)) {
    UpdatePocketCoords(o, o->x, o->y);
    OB_highlight = nullptr;
  }
  draw_contents();
}

void bring_inside() {
  if (!container_selected()) return;
  if (!ob_ask.confirm("This will get the object UNDERNEATH the container.", "Do you wish to proceed?")) return;
  OBJECT *c = objsel;
  OBJECT **head = GetRawObjectBase(c->x, c->y) ? &curmap->matrix[ytab[c->y] + c->x] : nullptr;
  OBJECT *before = nullptr;
  bool found = false;
  for (OBJECT *o = head ? *head : nullptr; o; o = o->next) {
    if (o == c) {
      found = true;
      break;
    }
    before = o;
  }
  if (!found) {
    ob_ask.notify("Something went wrong.", "");
  } else if (!before) {
    ob_ask.notify("There are no objects beneath the container to pick up!", "");
  } else if (before->user && before->user->decorstate != 0) {
    ob_ask.notify("Decorative objects cannot go into a container.", "");
  } else {
    UndoNoteObject(before);
    LL_Remove(head, before);
    before->next = c->pocket;
    c->pocket = before;
    before->parent = c;
    before->flags |= IS_FIXED;
    before->x = c->x;
    before->y = c->y;
    UpdatePocketCoords(before, c->x, c->y);
    gen_largemap();
  }
  draw_contents();
}

void finish() { OB_GoFocal(); }

}  // namespace

void OB_Pockets() {
  if (!objsel || (objsel->flags & IS_SYSTEM)) {
    ob_ask.notify("No sprite has been selected.", "You must pick a sprite before you can modify it.");
    return;
  }
  if (OB_RefuseDecor(objsel)) return;
  focus = FOCUS_SUBPAGE;
  ZG_KillAll();
  DrawScreenBox3D(128, 64, 512, 416);
  editpocket = 1;
  OB_highlight = nullptr;
  ZG_Region(LIST_X, LIST_Y, 128, 288, pick_content, nullptr, nullptr);
  ZG_TextButton(304, 80, "^", scroll_up, nullptr, nullptr);
  ZG_TextButton(304, 344, "v", scroll_down, nullptr, nullptr);
  ZG_TextButton(384, 80, "Create object", create_content, nullptr, nullptr);
  ZG_TextButton(384, 112, "Remove object", remove_content, nullptr, nullptr);
  ZG_TextButton(384, 144, "Move outside ", move_outside, nullptr, nullptr);
  ZG_TextButton(384, 176, "Bring inside ", bring_inside, nullptr, nullptr);
  ZG_TextButton(384, 384, "Finish", finish, nullptr, nullptr);
  ZG_AddKey(KEY_ESC, finish);
  ZG_AddKey(KEY_F10, Snap);
  OB_PageUndoKeys(OB_Pockets);
  EdUpdateFunc = nullptr;
  draw_contents();
}
