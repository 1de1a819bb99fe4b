#pragma once
// The building table: corners of a placement line, the building file, the
// markers in the plan, and the stop file with its stop codes.
#include <string>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/ref_ptr>

#include <manipulators/PlanTables.h>

class Kvo1ParmClass;

namespace planedit {

// The corners of a placement line (the one rule the scene's
// buildings and the road network's plan reader use): cmod 'z' the plot,
// 'b' the body; tpov 'l' or 'w'. False, after its text message and with
// no corners, for another letter.
bool plGetBldCorns(char cmod, char tpov, double bldLen, double bldWid, double staLen, double staWid, double x1,
                   double y1, double x2, double y2, double c[8]);
// The same for entry k of the table, with its kind's sizes and the
// working margins.
bool plGetBldCorns(const PlanTables& t, const Kvo1ParmClass& parm, char cmod, int k, double c[8]);

// How the trees along buildings and the roadside objects find the
// buildings beside a segment: through BldBySegment, made when a run
// starts (the editor's), or by scanning the whole table each time (the
// reference; both give the same result in the same order).
enum class BldSearch { BySegment, Full };

// The entries of the table that are not deleted, listed by the segment
// (1..l_st) they stand beside, each segment's in table order. Made from
// the table as it is; an edit of the table afterwards is not seen.
class BldBySegment {
 public:
  explicit BldBySegment(const PlanTables& t);
  // Segment s's entries: [begin(s), end(s)); empty outside 1..l_st.
  const int* begin(int s) const { return ids_.data() + start_[index(s)]; }
  const int* end(int s) const { return ids_.data() + start_[index(s) + 1]; }

 private:
  std::size_t index(int s) const { return s >= 1 && s < static_cast<int>(start_.size()) - 1 ? s : 0; }
  std::vector<int> start_;  // start_[0] and start_[1] are 0: the empty list
  std::vector<int> ids_;
};

std::string makeBldFile(const PlanTables& t);
// Writes the building file whole, queues the reload of the buildings and
// copies "kvo03parm.bin" to "Scene000.sta".
bool PLwriteBld(PlanTables& t, const std::string& path);
// Fills the table from the file and adds the markers of the present
// entries to planGroup: 0 read whole, 1 missing, refused or cut (whole
// records kept). The file's margins become the working margins. A record
// of an unknown orientation or kind is kept as deleted, with message 7.
// emptyFile, when given, says whether a whole file held no building (also
// answered 1).
int PLreadBld(PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup, const std::string& path,
              bool* emptyFile = nullptr);

// The marker "<>k" from body corners b and plot corners z.
osg::ref_ptr<osg::Geode> plMakeBldHud(int k, const double b[8], const double z[8], int bldt, int bstn,
                                      float labelSize);
void PLaddOneBldHud(const PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup, int k);
bool PLdelOneBldHud(osg::Group* planGroup, int k);
void PLredrawAllBldHud(const PlanTables& t, const Kvo1ParmClass& parm, osg::Group* planGroup);

// "Scene000.tas" into the stop table: a missing file leaves it as it was;
// a refused one (message 7 tag, count, kind or segment) too; one cut short
// gives its whole records after message 5. 0 when the file was read whole,
// else 1.
int znReadTAS(PlanTables& t);
// Writes "Scene000.tas" and gives the stops' segments their stop codes
// (896..899; deleted stops take theirs away). A kind the table does not
// know or a full code pool fails the save (message 55) and changes
// nothing; so does a failed write (message 4).
bool znWriteTAS(PlanTables& t);
std::string makeTasFile(const PlanTables& t);

}  // namespace planedit
