#pragma once
// The scene files the plan editor reads into its tables and writes from
// them: signs (".kvo4") with road arrows, crossing lines and speed bumps,
// traffic lights (".kvo3"), street names (".kvo5") and objects (".kvo6").
//
// Readers answer 0 when the file was read whole, 1 when it is missing
// (silently), refused after its numbered message, or read only in part; a
// count beyond its table is refused before anything is read, and a file
// that ends early keeps its whole records after its message (the save then
// asks before writing over it). Writers make the bytes apart from writing them, write
// the file whole and then queue the reload of its group; false after
// message 4.
#include <string>

#include <manipulators/PlanTables.h>
#include <scene/IdnCodec.h>
#include <scene/LawnCodec.h>
#include <scene/RacCodec.h>
#include <scene/SignCodec.h>
#include <scene/StreetNameCodec.h>

namespace planedit {

// Rebuilds the per-segment sign lists from the live signs (file indices).
// Refused with message 31, lists unchanged, beyond 10000 entries.
bool plFillZref(PlanTables& t);

std::string makeSignFile(const PlanTables& t);
bool PLwriteZnaki(PlanTables& t, const std::string& path);
int PLreadZnaki(PlanTables& t, int flag, const std::string& path);
// The sign tables in "_p_zref.txt", deleted entries included.
void PLprintZnaki(const PlanTables& t);
// The table entry of a post record as the reader takes it.
SignEntry signEntry(const kvo1make::SignPostRecord& p);

std::string makeRacFile(const PlanTables& t);
std::string makeCmsFile(const PlanTables& t);
std::string makeIdnFile(const PlanTables& t);
bool PLwriteRAC(PlanTables& t);
bool PLwriteCMS(PlanTables& t);
bool PLwriteIDN(PlanTables& t);
// The arrows, crossing lines and bumps through their codecs: 0 read, 1
// missing or refused (7 a foreign tag or more records than the table
// holds), the table then as it was; 1 also for a file cut short, whose
// whole records the table takes after message 5.
int PLreadRAC(PlanTables& t);
int PLreadCMS(PlanTables& t);
int PLreadIDN(PlanTables& t);
// The table entry of a record as the readers take it.
ArrowEntry arrowEntry(const kvo1make::RacRecord& r);
CmsEntry cmsEntry(const kvo1make::CmsRecord& r);
BumpEntry bumpEntry(const kvo1make::IdnRecord& r);

// Lights: a file of another version is kept (lightsFromFile) and never
// overwritten while it is.
std::string makeSvtFile(const PlanTables& t);
bool PLwriteSvt(PlanTables& t, const std::string& path);
int PLreadSvt(PlanTables& t, int flag, const std::string& path);

std::string makeStnmFile(const PlanTables& t);
bool PLwriteStnm(PlanTables& t, const std::string& path);
int PLreadStnm(PlanTables& t, int flag, const std::string& path);
// The table entry of a plate record as the reader takes it.
PlateEntry plateEntry(const kvo1make::StreetNamePlate& r, bool overhead);

// Objects: the writer first removes the deleted entries from the tables.
void compactObjects(PlanTables& t);
std::string makeNobFile(const PlanTables& t);
bool PLwriteNB(PlanTables& t, const std::string& path);
// An object whose numbers cannot place it is left out with message 7
// (usableObject), and the file counts as read in part.
int PLreadNB(PlanTables& t, int flag, const std::string& path);

// Has every process make the scene's terrain anew (payload 1) or load it (0).
void plQueueTerrain(bool flag);

}  // namespace planedit
