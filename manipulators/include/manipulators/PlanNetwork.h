#pragma once
// The street-network file of a scene and the topology of its segments:
// where segments are cut because another one meets their interior, and
// which segment ends meet (the end references).
#include <string>

#include <manipulators/PlanTables.h>

namespace planedit {

// The scene size of a new scene from "kvo02parm.bin" (SceneSizeCodec.h);
// 2000 x 1000 without the file, or after the message of a refused one.
void readSceneSize(PlanTables& t);

// The file's bytes for the tables as they stand.
std::string makeStreetFile(const PlanTables& t);

// What a network must pass before it is written: every segment 25 long or
// longer (else message 55), and free ends accepted by the user when there
// are some.
bool plNetworkWritable(PlanTables& t);

// Writes the network file whole and then queues the reload of the street
// network. Refused, with its message and nothing written, when it is not
// writable (above); false after message 4 when the file cannot be written.
bool PLwriteST(PlanTables& t, const std::string& path);

// Reads the network file into the tables when flag is 1: 0 read (or flag
// not 1), 1 missing (silently) or refused (message 5 cut before its codes,
// 7 out of the family or out of bounds, 112 another kind). A refused file
// leaves an empty network; one cut inside its codes gives the network
// without codes after message 5, and 1 (read in part).
int PLreadST(PlanTables& t, int flag, const std::string& path);

// Cuts every segment whose interior another segment meets, in whole passes
// until one cuts nothing. A network that would outgrow the tables is
// refused with message 29 and left as it was (false).
bool plSplitST(PlanTables& t);

// Builds the end references and the node list and makes meeting ends
// coincide. A degenerate segment (message 2) or an end met by more than 17
// segments, or tables too small for the references (message 8), leave the
// network as it was (false).
bool plMakeUref(PlanTables& t);

// What F12 does to the network: plSplitST, then plMakeUref, made whole or
// not at all. Also refused, with message 2 saying which segment and where,
// when a segment would come out shorter than the network file takes (a
// street cut close to a crossing), so that the author can take the street
// back before anything is saved. A refusal leaves the network as it was.
bool plPrepareNetwork(PlanTables& t);

}  // namespace planedit
