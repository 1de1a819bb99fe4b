#pragma once
// Names of the editable scene objects and the ways back from a name to its
// table row. Every such node is named "v~", a kind of three capital letters
// and the object number in five digits ("v~ZNS00012").
#include <manipulators/PlanTables.h>

namespace signedit {

enum SceneObjectKind : int {
  kKindNone = 0,
  kKindNob = 1,  // objects: the NOB table
  kKindZns = 2,  // signs placed in the editor: the Zn1 table
  kKindZna = 3,  // automatic signs: the Zn1 table
  kKindZnp = 4,  // suspended signs: the Zn1 table
  kKindTas = 5,  // plates on posts: the Nts table
  kKindTap = 6,  // suspended plates: the Pts table
  kKindRac = 7,
  kKindCms = 8,
  kKindZnc = 9,  // the sign of a CMS object, with its number
  kKindIdn = 10,
};

// Parses a scene-object name into its kind and number (the decimal value of
// at most five characters after the kind, 0 when they hold no digits).
// Anything else shows message 110 (111 when flag is non-zero) and is false,
// with kind and number 0.
bool znParseObjectName(int flag, const char* name, int* kind, int* number);

// The first row (0-based) of the table whose object number equals number
// (compared as 16 bits), deleted rows passed over; -1 when there is none.
int ZNgetZn1Number(const planedit::PlanTables& t, int number);
int ZNgetNtsNumber(const planedit::PlanTables& t, int number);
int ZNgetPtsNumber(const planedit::PlanTables& t, int number);
int ZNgetNobNumber(const planedit::PlanTables& t, int number);

// The number for a new object of a kind: one above the highest number of
// the kind's live rows, 0 when there are none. Kinds: "ZN" and any third
// letter (the sign table), "RAC", "NOB", "CMS", "IDN". Any other kind shows
// message 55 and is -1.
int findMaxNom(const planedit::PlanTables& t, const char* kind);

// Writes the street-name store to "-_-stnm.txt" when that dump is asked for
// (its file left in the working folder) and says so; nothing otherwise.
void znDumpStreetNames(const planedit::PlanTables& t);

}  // namespace signedit
