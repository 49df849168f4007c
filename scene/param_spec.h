// ParamSpec: one row of a parameter table. A settings page that is built automatically (the
// preferences, the parameters of a phase kind, some panels) is described by a table of such rows:
// which control each row becomes, which stored attribute it edits, and the texts around it. Each
// table is registered once, under its name, in the program-wide list of parameter tables.
//
// Shared with the Win32 front ends: fixed-width types and char texts only.
#pragma once

#include <cstdint>

namespace molt {

// Control kind of a row, and the datum the control stores.
enum ParamKind : int32_t {
  kParamText = 1,          // text field; string
  kParamInt = 2,           // integer spin field; int
  kParamReal = 3,          // real spin field; double
  kParamFrame = 4,         // frame-number spin field; int
  kParamDistance = 5,      // distance spin field; double
  kParamAngle = 6,         // angle spin field, shown in degrees; double in radians
  kParamCheck = 7,         // check box; int, 0 or 1
  kParamRadioFirst = 8,    // radio button opening a group; int
  kParamRadio = 9,         // radio button continuing the group; int
  kParamButton = 10,       // push button; stores nothing, reports its code
  kParamLabel = 11,        // label; a section heading when the label contains "***"
  kParamChoice = 12,       // drop-down list of choices; int
  kParamItemList = 13,     // list of scene items; 64-bit unique id
  kParamModelList = 14,    // drop-down of neural-network model names; string
  kParamCentredText = 15,  // centred text; string
  kParamFileName = 16,     // file name display; string
  kParamTextButton = 17,   // push button with a text beside it; string, reports its code
};

// One row. Every text is a constant UTF-8 text, never null (empty instead).
struct ParamSpec {
  int32_t reserved;  // always 0
  int32_t kind;      // a ParamKind
  // The attribute the row edits, as a store path: node kind, row, attribute, element. -1 marks an
  // unused index; -2 and below stand for numbers the owner of the page supplies at run time (-2
  // the first). A preference row holds (number, -1, -1, -1); buttons and labels hold four -1.
  int32_t path[4];
  const char* key;    // identifier; scripts find preferences by it; empty for labels
  const char* label;  // caption
  // Kinds 2 to 6: "minimum maximum [step [scale [decimals]]]", the scale multiplying the stored
  // value into the shown one. Kind 12: choices separated by '|', "v=text" setting the value.
  // Kinds 10 and 17: the code the button reports. Kind 14: the number of the model list.
  const char* range;
  const char* default_text;  // the default as shown (scaled, angles in degrees)
  const char* help;          // tooltip; the preferences dialog also searches it
  const char* group;         // consecutive rows of one group form a section
};

// Registration node of a table in the program-wide list of parameter tables.
struct ParamTableReg {
  const char* name;
  ParamSpec* rows;
  int32_t count;
  ParamTableReg* next;
};

// The most recently registered table, from which `next` leads to the others; null when none is.
ParamTableReg* ParamTableList();

// Pushes the node on the list. Registering a node that is already on the list changes nothing,
// so a table registered twice is still listed once.
void RegisterParamTable(ParamTableReg* node);

}  // namespace molt
