// The opcodes of the script bytecode.
//
// The numbers are what the game's script machine reads, so they are part of
// the file format: never renumber one. The keyword table (keywords.cpp)
// names the opcode of every statement form; each line below lists the
// keywords that compile to it (with the signature where one keyword has
// several opcodes). 1, 40, 41, 116 and 120 are not used.
#pragma once

#include <cstdint>

enum PeOpcode : int32_t {
  // Declarations and structure statements that write their own opcodes
  // carry this in the keyword table.
  PEOP_NONE = 0,
  PEOP_RETURN = 0,                   // ret, return, finish; `end` closes every function with it
  PEOP_PRINT_TEXT = 2,               // print [sSP], printstr
  PEOP_PRINT_NUMBER = 3,             // print [niIa]
  PEOP_PRINTX = 4,                   // printx
  PEOP_NEWLINE = 5,                  // print (no operand), printcr, newline
  PEOP_CLS = 6,                      // cls, clear, clearline
  PEOP_CALL = 7,                     // call [faiI]
  PEOP_CALL_BYNAME = 8,              // call [sScP]
  PEOP_LET = 9,                      // let [oO]=[0oOc], p_let
  PEOP_LET_EXPR = 10,                // let [iI]=[niI]p[niI]
  PEOP_LET_STRING = 11,              // let [bP]=s
  PEOP_ADD = 12,                     // add
  PEOP_JUMP = 13,                    // goto, continue
  PEOP_IF_COMPARE = 14,              // if [iI]p[niI], and [iI]p[niI], or [iI]p[niI]
  PEOP_IF_NAME = 15,                 // if [oOc]??[sSPb], and [oOc]??s, or [oOc]??s
  PEOP_IF_SAME = 16,                 // if [oOc]e[oOc], and [oOc]e[oOc], or [oOc]e[oOc]
  PEOP_IF_DIFFERENT = 17,            // if [oOc]E[oOc], and [oOc]E[oOc], or [oOc]E[oOc]
  PEOP_IF_STRINGS = 18,              // if [sSPb]p[sSPb], and [sSP]p[sSP], or [sSP]p[sSP]
  PEOP_IF_TRUE = 19,                 // if [iI], and [iI], or [iI], if_exist, if_exists
  PEOP_IF_NOT_EXIST = 20,            // if_not_exist, if_not_exists
  PEOP_FOR = 21,                     // for
  PEOP_SEARCH_INSIDE = 22,           // search_inside
  PEOP_LIST_AFTER = 23,              // list_after
  PEOP_SEARCH_WORLD = 24,            // search_world, search_all
  PEOP_STOP_SEARCH = 25,             // stopsearch, stop_search
  PEOP_PLAY_MUSIC = 26,              // play_music
  PEOP_STOP_MUSIC = 27,              // stop_music
  PEOP_PLAY_SOUND = 28,              // play_sound
  PEOP_OBJECT_SOUND = 29,            // object_sound
  PEOP_CREATE = 30,                  // create [oOc]=s
  PEOP_CREATE_BYNAME = 31,           // create [oOc]=[SP]
  PEOP_DESTROY = 32,                 // destroy
  PEOP_SET_DARKNESS = 33,            // set_darkness
  PEOP_IF_FLAG = 34,                 // if_flag [oOc]n
  PEOP_IF_NOT_FLAG = 35,             // if_not_flag [oOc]n
  PEOP_IF_TILE_FLAG = 36,            // if_flag tn
  PEOP_IF_NOT_TILE_FLAG = 37,        // if_not_flag tn
  PEOP_SET_FLAG = 38,                // set_flag
  PEOP_GET_FLAG = 39,                // get_flag
  PEOP_SET_USER_FLAG = 42,           // set_user_flag
  PEOP_GET_USER_FLAG = 43,           // get_user_flag
  PEOP_SET_LOCAL = 44,               // set_local
  PEOP_GET_LOCAL = 45,               // get_local
  PEOP_RESET_FLAG = 46,              // reset_flag
  PEOP_MOVE_OBJECT = 47,             // move_object
  PEOP_PUSH_OBJECT = 48,             // push_object
  PEOP_TRANSFER_OBJECT = 49,         // transfer_object
  PEOP_DRAW_OBJECT = 50,             // draw_object
  PEOP_GOTOXY = 51,                  // gotoxy
  PEOP_PRINTXY_NUMBER = 52,          // printxy [niI]
  PEOP_PRINTXY_TEXT = 53,            // printxy [sSP]
  PEOP_PRINTXYX = 54,                // printxyx
  PEOP_PRINTXY_NEWLINE = 55,         // printxy (no operand), printxycr
  PEOP_TEXTCOLOUR = 56,              // textcolour, textcolor, text_colour, text_color
  PEOP_TEXTFONT = 57,                // textfont, text_font
  PEOP_SET_SEQUENCE = 58,            // set_sequence [oOc]s
  PEOP_SET_SEQUENCE_BYNAME = 59,     // set_sequence [oOc][SP]
  PEOP_LIGHTNING = 60,               // lightning
  PEOP_EARTHQUAKE = 61,              // earthquake
  PEOP_PRINT_BESTNAME = 62,          // print_bestname, print_best_name
  PEOP_GET_OBJECT = 63,              // get_object
  PEOP_GET_SOLID_OBJECT = 64,        // get_solid_object
  PEOP_GET_FIRST_OBJECT = 65,        // get_first_object
  PEOP_GET_TILE = 66,                // get_tile
  PEOP_GET_OBJECT_BELOW = 67,        // get_object_below
  PEOP_CHANGE = 68,                  // change [oOc]=s
  PEOP_CHANGE_BYNAME = 69,           // change [oOc]=[SP]
  PEOP_REPLACE = 70,                 // replace [oOc]=s
  PEOP_REPLACE_BYNAME = 71,          // replace [oOc]=[SP]
  PEOP_SET_DIRECTION = 72,           // set_direction
  PEOP_REDRAW_MAP = 73,              // redraw_map
  PEOP_REDRAW_TEXT = 74,             // redraw_text
  PEOP_MOVE_TO_POCKET = 75,          // move_to_pocket
  PEOP_TRANSFER_TO_POCKET = 76,      // transfer_to_pocket
  PEOP_MOVE_FROM_POCKET = 77,        // move_from_pocket
  PEOP_FORCE_FROM_POCKET = 78,       // force_from_pocket
  PEOP_SPILL = 79,                   // spill [oO]
  PEOP_SPILL_AT = 80,                // spill o?nn
  PEOP_FADE_OUT = 81,                // fade_out
  PEOP_FADE_IN = 82,                 // fade_in
  PEOP_MOVE_TO_TOP = 83,             // move_to_top
  PEOP_MOVE_TO_BOTTOM = 84,          // move_to_bottom, move_to_floor
  PEOP_GET_LINE_OF_SIGHT = 85,       // get_line_of_sight
  PEOP_CHECK_HURT = 86,              // check_hurt
  PEOP_IF_SOLID = 87,                // if_solid
  PEOP_IF_VISIBLE = 88,              // if_visible
  PEOP_GET_WEIGHT = 89,              // get_weight
  PEOP_GET_BULK = 90,                // get_bulk
  PEOP_INPUT = 91,                   // input
  PEOP_IF_IN_POCKET = 92,            // if_in_pocket
  PEOP_IF_NOT_IN_POCKET = 93,        // if_not_in_pocket
  PEOP_RESYNC_EVERYTHING = 94,       // resync_everything
  PEOP_RESUME_SCHEDULE = 95,         // resume_schedule
  PEOP_TALK_TO = 96,                 // talk_to [sSP]
  PEOP_TALK_TO_PAGE = 97,            // talk_to [sSP][sSP]
  PEOP_RANDOM = 98,                  // random
  PEOP_IF_CONFIRM = 99,              // if_confirm, if_getYN
  PEOP_IF_NOT_CONFIRM = 100,         // if_not_confirm, if_not_getYN
  PEOP_RESTART = 101,                // restart, restart_game
  PEOP_SCROLL_TILE = 102,            // scroll_tile [niI][niI][niI], scroll_tile_number
  PEOP_SCROLL_TILE_BYNAME = 103,     // scroll_tile [sSP][niI][niI]
  PEOP_WHILE_TRUE = 104,             // while [niIaoOc]
  PEOP_WHILE_COMPARE = 105,          // while npn
  PEOP_BREAK = 106,                  // break
  PEOP_GET_INPUT = 107,              // get_input, get_key, getkey
  PEOP_GET_INPUT_QUIET = 108,        // get_input_quiet, getkey_quiet, get_key_quiet
  PEOP_START_ACTION = 109,           // start_action, do_action, start_activity, do_activity: a function
  PEOP_START_ACTION_BYNAME = 110,    // start_action, do_action, start_activity: a function named by a text
  PEOP_START_ACTION_WITH = 111,      // start_action, do_action, start_activity, do_activity: a function, an object
  PEOP_START_ACTION_BYNAME_WITH = 112,// start_action, start_activity: a function named by a text, an object
  PEOP_QUEUE_ACTION = 113,           // queue_action [oOc]?[fiI]
  PEOP_QUEUE_ACTION_BYNAME = 114,    // queue_action [oOc]?[sSP]
  PEOP_QUEUE_ACTION_WITH = 115,      // queue_action [oOc]?f?[oOc]
  PEOP_INSERT_ACTION = 117,          // insert_action [oOc]?[fiI]
  PEOP_INSERT_ACTION_BYNAME = 118,   // insert_action [oOc]?[sSP]
  PEOP_INSERT_ACTION_WITH = 119,     // insert_action [oOc]?f?[oOc]
  PEOP_STOP_ACTION = 121,            // stop_action, stop_activity
  PEOP_RESUME_ACTION = 122,          // resume_action/_activity, last_action/_activity, do/start/run_queue
  PEOP_FIND_CONTAINER = 123,         // find_container, find_pocket
  PEOP_SET_LEADER = 124,             // set_leader
  PEOP_SET_MEMBER = 125,             // set_member, set_player
  PEOP_ADD_MEMBER = 126,             // add_member
  PEOP_DEL_MEMBER = 127,             // del_member
  PEOP_MOVE_TOWARDS = 128,           // move_towards
  PEOP_MOVE_TOWARDS4 = 129,          // move_towards4
  PEOP_WAIT_FOR_ANIMATION = 130,     // wait_for_animation
  PEOP_WAIT = 131,                   // wait
  PEOP_IF_ONSCREEN = 132,            // if_onscreen
  PEOP_IF_NOT_ONSCREEN = 133,        // if_not_onscreen
  PEOP_GIVE = 134,                   // give
  PEOP_TAKE = 135,                   // take
  PEOP_MOVE = 136,                   // move
  PEOP_COUNT = 137,                  // count
  PEOP_COPY_SCHEDULE = 138,          // copy_schedule
  PEOP_FOR_ALL_ONSCREEN = 139,       // for_all_onscreen
  PEOP_ALL_AROUND = 140,             // all_around
  PEOP_CHECK_TIME = 141,             // check_time
  PEOP_FIND_NEAREST = 142,           // find_nearest
  PEOP_FIND_NEARBY = 143,            // find_nearby
  PEOP_FIND_TAG = 144,               // find_tag
  PEOP_FAST_TAG = 145,               // fast_tag
  PEOP_FIND_TAGS = 146,              // find_tags
  PEOP_LIGHT_TAG = 147,              // light_tag
  PEOP_MOVE_TAG = 148,               // move_tag
  PEOP_UPDATE_TAG = 149,             // update_tag
  PEOP_GET_DATA_STRING = 150,        // get_data P?[sSP]=[sSP]
  PEOP_GET_DATA_STRING_INT = 151,    // get_data P?[sSP]=[iI]
  PEOP_GET_DATA_TABLE_STRING = 152,  // get_data P?T=[sSP]
  PEOP_GET_DATA_TABLE_INT = 153,     // get_data P?T=[iI]
  PEOP_GET_DATA_MEMBER = 154,        // get_data I?s=s
  PEOP_GET_DATA_INT = 155,           // get_data [iI]?[sSP]=[iI]
  PEOP_GET_DATA_INT_TABLE_STRING = 156,// get_data [iI]?T=[sSP]
  PEOP_GET_DATA_INT_TABLE_INT = 157, // get_data [iI]?T=[iI]
  PEOP_GET_DECOR = 158,              // get_decor
  PEOP_DEL_DECOR = 159,              // del_decor
  PEOP_FIND = 160,                   // find
  PEOP_CHANGE_MAP_AT = 161,          // change_map [niI]?[niI][niI]
  PEOP_CHANGE_MAP = 162,             // change_map [niI]?[niI]
  PEOP_SCROLL_PICTURE = 163,         // scroll_picture
  PEOP_SET_PANEL = 164,              // set_panel
  PEOP_PATHMARKER = 165,             // pathmarker
  PEOP_CENTRE = 166,                 // centre, center
  PEOP_SET_PERSONALNAME = 167,       // set_personalname
  PEOP_ERASE_PROPERTY = 168,         // erase_property
  PEOP_MOUSE_RANGE = 169,            // mouse_range
  PEOP_MOUSE_GRID = 170,             // mouse_grid
  PEOP_BUTTON = 171,                 // button
  PEOP_BUTTON_PUSH = 172,            // button_push
  PEOP_RIGHT_CLICK = 173,            // right_click
  PEOP_FLUSH_MOUSE = 174,            // flush_mouse
  PEOP_RANGE_POINTER = 175,          // range_pointer
  PEOP_MOVE_PARTY_TO = 176,          // move_party_to
  PEOP_MOVE_PARTY_FROM = 177,        // move_party_from
  PEOP_SAVE_SCREEN = 178,            // save_screen, store_screen
  PEOP_RESTORE_SCREEN = 179,         // restore_screen, load_screen
  PEOP_FX_GETXY = 180,               // fx_getxy
  PEOP_FX_COLOUR = 181,              // fx_colour, fx_color
  PEOP_FX_ALPHA = 182,               // fx_alpha
  PEOP_FX_ALPHAMODE = 183,           // fx_alphamode
  PEOP_FX_RANDOM = 184,              // fx_random
  PEOP_FX_LINE = 185,                // fx_line
  PEOP_FX_POINT = 186,               // fx_point
  PEOP_FX_ORBIT = 187,               // fx_orbit
  PEOP_FX_SPRITE = 188,              // fx_sprite
  PEOP_FX_CORONA = 189,              // fx_corona
  PEOP_START_FX = 190,               // start_fx [oOc]?f, startfx [oOc]?f
  PEOP_START_FX_BYNAME = 191,        // start_fx [oOc]?[sSP], startfx [oOc]?[sSP]
  PEOP_OVER_FX = 192,                // over_fx [oOc]?f, overfx [oOc]?f
  PEOP_OVER_FX_BYNAME = 193,         // over_fx [oOc]?[sSP], overfx [oOc]?[sSP]
  PEOP_STOP_FX = 194,                // stop_fx, stopfx
  PEOP_PRINTADDR = 195,              // printaddr
  PEOP_BUG = 196,                    // BUG
  PEOP_STATUS = 197,                 // status
  PEOP_GET_FUNCNAME = 252,           // get_funcname
  PEOP_DUMP_VM = 253,                // dump_vm
  PEOP_NO_OPERATION = 254,           // no_operation
  PEOP_FIXUP_LOCALS = 255,           // fixup_locals
};

// ORDER OP: the highest ordinary opcode, logged at compiler start; only the
// four special ones from 252 on follow it.
constexpr int PE_LASTOPCODE = PEOP_STATUS;

// Operand tags: the first word of each operand (operands.cpp).
enum PeOperandTag : int32_t {
  PETAG_NUMBER = 0,     // value
  PETAG_VARIABLE = 1,   // reference
  PETAG_MEMBER = 2,     // base reference, member path
  PETAG_ARRAY = 4,      // array part
  PETAG_ELEMENT = 6,    // array part, member path (a member of an object-array element)
  PETAG_STRING = 8,     // 0, padded length, text bytes
  PETAG_JUMP = 64,      // position
};

// An operator operand is one word: the operator's number plus this.
constexpr int32_t PE_OPERATOR_BASE = 0x80;
