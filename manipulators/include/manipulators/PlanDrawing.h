#pragma once
// Drawing streets into the network: a drawn piece is fitted in, its ends
// snapping to the crossings it makes near them, the segments it crosses
// cut in two and the piece itself cut at every crossing.
//
// The searches find segments through cells of the plane rather than by
// scanning every segment, and give the answers of that scan: candidates
// are tried in increasing segment number, and the cells are checked
// against the tables on every call, so segments changed by anyone else
// (readers, the topology steps, direct writes) are never missed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include <manipulators/PlanTables.h>

namespace planedit {

// The road-kind switches of the tool bar.
struct RoadKinds {
  bool oneway = false, magis1 = false, circle = false, magis2 = false;
};

// The bytes a new piece takes (t1st, t2st, t3st).
struct PieceBytes {
  std::uint8_t t1 = 1;
  std::int8_t t2 = 1;
  std::uint8_t t3 = 4;
};

// t1 = right, t2 = left or the low byte of specCP when specCP < 0 or > 3,
// t3 = bottom + 110/100/90/60/0 for magis1 / oneway / circle / magis2 /
// none (that precedence).
PieceBytes pieceBytes(int left, int right, int bottom, std::int16_t specCP, const RoadKinds& kinds);

// Fits the piece (x1, y1) -> (x2, y2) into the network, testing segments
// first..last (-1: 1 and the current count). A crossing inside a segment
// and inside the piece (widened by the end tolerance at both ends) snaps
// to that segment's end when near it, else cuts the segment; a crossing
// near the piece's start or end moves that end there and appends the
// piece; any other cuts the piece in two, each half fitted against the
// segments after the crossed one. May move (x2, y2). One line per call to
// log (may be null). Clears networkReady and topologyComputed when it
// changes the network. False after message 29 when a segment would not
// fit in the tables; what was appended before stays.
bool constructNewSegment(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2,
                         int first, int last, std::FILE* log);

// Commits one drawn piece: constructNewSegment(-1, -1) made whole or not
// at all. When the tables cannot hold it (message 29), or when it would
// leave a segment shorter than the network file takes (message 2 saying
// where: a piece cut between two close streets, a street cut near its
// end), every table and (x2, y2) stay as they were and the answer is false.
bool fitPiece(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2,
              std::FILE* log);

// What the fitting of one piece changed: the slots it wrote with their
// former values and the state before it.
struct PieceJournal {
  struct Slot {
    int s;
    float x1, y1, x2, y2;
    std::uint8_t t1;
    std::int8_t t2;
    std::uint8_t t3;
  };
  std::vector<Slot> slots;
  int l_st = 0;
  bool networkReady = false, topologyComputed = false;
};

// The pieces drawn since the network was last prepared, newest last. The
// author takes them back one by one, each with the cuts it made in other
// streets, as long as nothing else has changed the network or a table that
// refers to its segments since (the sign editor, a reader, the topology).
class DrawnPieces {
 public:
  // fitPiece, and the piece remembered when it fitted.
  bool fit(PlanTables& t, const PieceBytes& bytes, double x1, double y1, double& x2, double& y2, std::FILE* log);

  enum class Removal { Removed, NoneDrawn, Changed };
  // Puts the tables back as they were before the newest piece. Changed:
  // they were changed since in another way, and stay as they are (the
  // pieces are forgotten).
  Removal removeLast(PlanTables& t);
  // The network was prepared: its segments are the author's now.
  void forget() { pieces_.clear(); }
  std::size_t size() const { return pieces_.size(); }

 private:
  struct Piece {
    PieceJournal journal;
    std::uint64_t after;  // the tables' print right after the piece
  };
  std::vector<Piece> pieces_;
};

// A print of the network and of the counts of the tables that refer to its
// segments: equal prints, unchanged tables (as far as undoing a piece needs).
std::uint64_t networkPrint(const PlanTables& t);

// Whether the end (x2, y2) of the piece from (x1, y1) will snap to a
// crossing with an existing segment.
bool checkSegmentEnd(const PlanTables& t, double x1, double y1, double x2, double y2);

// Whether (x, y) lies on an existing segment: less than the end tolerance
// beside it and not beyond its ends.
bool pointOnSegment(const PlanTables& t, double x, double y);

}  // namespace planedit
