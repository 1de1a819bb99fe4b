// Reading street networks into the scene model: arrays, companions, refusals,
// freeing and reading again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cmath>
#include <limits>
#include <vector>

#include <kvo/files.h>
#include <params/Kvo2ParmClass.h>
#include <scene/Kvo1MakeModule.h>
#include <scene/TaggedFile.h>
#include "scene_fixture.h"

using scenegen::Network;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A temporary object is made for each call, so the flag has to live outside the object for a test
// to see it. The tests expect 1 or 0 after an accepted network and -1 after a refused one.
int tramFlag() { return Kvo2ParmClass().is_tram(); }

// Byte offsets in a file of codedTJunction().
constexpr std::size_t kLst = 24, kLuref = 28, kLuzel = 32, kSeg = 36;
// Segments count from 1 and take 23 bytes each, so segment 3 starts at 36 + 2 * 23 = 82. Inside a
// record the tests patch the second end's x at +8, lanes at +16, partition kind at +17 and the two
// end references at +19 and +21.
std::size_t segOff(int i) { return kSeg + (i - 1) * 23; }
// An entry is two int16 values, the list start at +0 and the list end at +2. For the T junction
// with its 3 segments the first entry lies at 36 + 69 = 105.
std::size_t refOff(const Network& n, int k) { return kSeg + n.count() * 23 + (k - 1) * 4; }
// Three references of 4 bytes put the first node entry of the T junction at 105 + 12 = 117.
// Entries are int16 and count from 1.
std::size_t nodeOff(const Network& n, int k) {
  return kSeg + n.count() * 23 + n.refs.size() * 4 + (k - 1) * 2;
}
// The code count is the first thing after the node list, at 117 + 6 * 2 = 129 for the T junction.
// A file may end exactly here and still be accepted.
std::size_t stipCountOff(const Network& n) { return nodeOff(n, 1) + n.nodes.size() * 2; }
// The 4 bytes skipped are the code count itself. One int16 per segment follows, the pool index of
// that segment's first code.
std::size_t firstOff(const Network& n, int i) { return stipCountOff(n) + 4 + (i - 1) * 2; }
// Pool entries count from 0, unlike segments, references and nodes, so k is used without
// subtracting 1. The link to the next code comes first in the 4 bytes, which is why the link cases
// patch at +0.
std::size_t poolOff(const Network& n, int k) { return firstOff(n, 1) + n.count() * 2 + k * 4; }

// The l_ fields hold last indexes, not counts, so -1 is what an empty array shows. EXPECT is used
// throughout so that one failure still lets the remaining fields be reported.
void expectEmpty(const Kvo1MakeClass& m) {
  EXPECT_EQ(m.l_st, -1);
  EXPECT_EQ(m.x1st, nullptr);
  EXPECT_EQ(m.uzel, nullptr);
  EXPECT_EQ(m.stip, nullptr);
  EXPECT_EQ(m.l_stip, -1);
  EXPECT_FALSE(m.modelState.st_alloc);
}

// The ASSERT checks leave only this helper on a failure; the calling test goes on. The segment
// count is compared first because the loops below index both sides by it.
void expectSame(const Kvo1MakeClass& m, const Network& net) {
  ASSERT_EQ(m.l_st, net.count());
  for (int i = 1; i <= net.count(); ++i) {
    const scenegen::Segment& s = net.at(i);
    ASSERT_EQ(m.x1st[i], s.x1) << i;
    ASSERT_EQ(m.y1st[i], s.y1) << i;
    ASSERT_EQ(m.x2st[i], s.x2) << i;
    ASSERT_EQ(m.y2st[i], s.y2) << i;
    ASSERT_EQ(m.t1st[i], s.lanes) << i;
    ASSERT_EQ(m.t2st[i], s.t2) << i;
    ASSERT_EQ(m.t3st[i], s.t3) << i;
    ASSERT_EQ(m.c1st[i], s.c1) << i;
    ASSERT_EQ(m.c2st[i], s.c2) << i;
  }
  // The model keeps references and nodes from index 1, the Network vectors from 0, hence the k - 1
  // on the right-hand side.
  ASSERT_EQ(m.l_uref, static_cast<int>(net.refs.size()));
  for (int k = 1; k <= m.l_uref; ++k) {
    ASSERT_EQ(m.ubeg[k], net.refs[k - 1].beg);
    ASSERT_EQ(m.uend[k], net.refs[k - 1].end);
  }
  ASSERT_EQ(m.l_uzel, static_cast<int>(net.nodes.size()));
  for (int k = 1; k <= m.l_uzel; ++k) ASSERT_EQ(m.uzel[k], net.nodes[k - 1]);
  for (int i = 1; i <= net.count(); ++i) {
    std::vector<std::int16_t> codes;
    // A segment without codes starts at -1 and skips the loop, leaving the list empty. Pool index
    // 0 is a valid start, so the test is k >= 0 here but k <= 0 after following a link.
    for (int k = m.t4st[i]; k >= 0;) {
      codes.push_back(m.stip[k]);
      // For segment 1 of the T junction k runs 0, 2, -1 and collects 950 and -912. The closing
      // link is the negated segment number, so any link that is not positive ends the list.
      k = m.wtip[k];
      if (k <= 0) break;
    }
    ASSERT_EQ(codes, net.codesOf(i)) << i;
  }
}

class SceneRead : public SceneTest {};

TEST_F(SceneRead, OneFreeSegmentWithoutCodes) {
  Kvo1MakeClass m;
  const Network net = scenegen::straightRoad(1);
  ASSERT_EQ(read(m, net), 0);
  expectSame(m, net);
  EXPECT_EQ(m.c1st[1], 0);
  EXPECT_EQ(m.c2st[1], 0);
  // Both ends are free, so no junction list is needed and the reference table stays empty.
  EXPECT_EQ(m.l_uref, 0);
  EXPECT_EQ(m.l_stip, -1);
  // Slot 0 belongs to no segment, since segments count from 1, yet it must hold -1 as well and not
  // a stray pool index.
  EXPECT_EQ(m.t4st[0], -1);
  EXPECT_EQ(m.t4st[1], -1);
  EXPECT_EQ(m.hdr_sx, net.sx);
  EXPECT_FLOAT_EQ(m.hdr_f5, 0.15f);
  // The extent is kept twice, in the header field and in modelState, and both must match the file.
  EXPECT_EQ(m.modelState.scene_x, net.sx);
  EXPECT_EQ(tramFlag(), 0);
  m.KVOfreeSt();
}

TEST_F(SceneRead, JunctionListsCodesAndPool) {
  Kvo1MakeClass m;
  const Network net = codedTJunction();
  ASSERT_EQ(read(m, net), 0);
  expectSame(m, net);
  // Each end at the junction has its own list of the OTHER segments.
  ASSERT_GT(m.c2st[1], 0);
  // A positive end value is an index into ubeg and uend, which bound a stretch of uzel.
  const int k = m.c2st[1];
  // Both bounds are inclusive, so a difference of 1 means two entries, here segments 2 and 3.
  EXPECT_EQ(m.uend[k] - m.ubeg[k], 1);
  EXPECT_EQ(m.uzel[m.ubeg[k]], 2);
  EXPECT_EQ(m.uzel[m.uend[k]], 3);
  EXPECT_EQ(m.c1st[1], 0);
  // Codes in insertion order: pool 0 = 950, 1 = 2050, 2 = -912.
  EXPECT_EQ(m.l_stip, 2);
  EXPECT_EQ(m.t4st[1], 0);
  EXPECT_EQ(m.wtip[0], 2);
  EXPECT_EQ(m.wtip[2], -1);
  EXPECT_EQ(m.t4st[2], -1);
  // Segment 3 has one code, at pool index 1, so its link is already the closing one: minus the
  // segment number.
  EXPECT_EQ(m.wtip[1], -3);
  // Of the codes of segment 1, 950 and -912, only the second lies between -939 and -910. The call
  // returns the code itself, not its pool index.
  EXPECT_EQ(m.KVOchkW4(1, -939, -910), -912);
  // The code 2050 on segment 3 is enough to set the flag for the whole network.
  EXPECT_EQ(tramFlag(), 1);
  m.KVOfreeSt();
}

TEST_F(SceneRead, FileEndingAfterTheNodeListHasNoCodes) {
  Kvo1MakeClass m;
  const Network net = codedTJunction();
  // Leaving out the code count altogether is accepted, while a file cut inside the codes is
  // refused with message 5.
  ASSERT_EQ(read(m, net.bytes(Network::Codes::NoCount)), 0);
  EXPECT_EQ(m.l_stip, -1);
  for (int i = 0; i <= m.l_st; ++i) EXPECT_EQ(m.t4st[i], -1);
  EXPECT_EQ(m.KVOchkW4(1, 950, -1), -1);
  EXPECT_EQ(tramFlag(), 0);
  m.KVOfreeSt();
}

TEST_F(SceneRead, TramFlagFollowsCodes2001To2100) {
  struct Case {
    std::int16_t code;
    int flag;
  };
  // Both limits belong to the range, so 2001 and 2100 set the flag and their neighbours 2000 and
  // 2101 do not. The two 0 cases run last, so a flag left at 1 by an earlier read would be
  // noticed.
  for (const Case c : {Case{2050, 1}, Case{2001, 1}, Case{2100, 1}, Case{2000, 0}, Case{2101, 0}}) {
    Network net = scenegen::straightRoad(3);
    net.code(2, 950);
    net.code(3, c.code);
    Kvo1MakeClass m;
    ASSERT_EQ(read(m, net), 0);
    EXPECT_EQ(tramFlag(), c.flag) << c.code;
    m.KVOfreeSt();
  }
}

TEST_F(SceneRead, SixteenThousandSegmentsAreReadOneMoreIsRefused) {
  Kvo1MakeClass m;
  const Network big = scenegen::gridNetwork(16000, 40, 4);
  ASSERT_EQ(read(m, big), 0);
  expectSame(m, big);
  m.KVOfreeSt();

  // Only one capture of stderr can be open at a time, so each CaptureStderr needs its
  // GetCapturedStderr before the next one starts.
  CaptureStderr();
  EXPECT_EQ(read(m, scenegen::gridNetwork(16001, 40, 4)), 1);
  EXPECT_NE(GetCapturedStderr().find("message 7"), std::string::npos);
  // The model was released before the refused read, so there is no former network to keep and it
  // must still be empty.
  expectEmpty(m);
}

TEST_F(SceneRead, FreeThenReadAgain) {
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, codedTJunction()), 0);
  m.KVOfreeSt();
  expectEmpty(m);
  EXPECT_EQ(m.asol, nullptr);
  EXPECT_EQ(m.isla_n, nullptr);
  m.KVOfreeSt();  // a second release does nothing

  const Network net = scenegen::gridNetwork(60);
  ASSERT_EQ(read(m, net), 0);
  expectSame(m, net);
  // Reading over a network replaces it.
  ASSERT_EQ(read(m, codedTJunction()), 0);
  expectSame(m, codedTJunction());
  m.KVOfreeSt();
}

TEST_F(SceneRead, TwoModelsKeepTheirOwnAllocationFlags) {
  // Releasing one model's network leaves the other's to release.
  Kvo1MakeClass a, b;
  ASSERT_EQ(read(a, codedTJunction()), 0);
  ASSERT_EQ(read(b, scenegen::gridNetwork(60)), 0);
  b.KVOfreeSt();
  expectEmpty(b);
  // Comparing every array of a after b is released would show any storage or flag the two models
  // shared.
  expectSame(a, codedTJunction());
  EXPECT_TRUE(a.modelState.st_alloc);
  EXPECT_TRUE(a.modelState.stipAllocated);
  EXPECT_TRUE(a.modelState.rangeAllocated);
  EXPECT_FALSE(b.modelState.stipAllocated);
  a.KVOfreeSt();
  expectEmpty(a);
  EXPECT_EQ(a.zbeg, nullptr);
  EXPECT_EQ(a.wtip, nullptr);
}

TEST_F(SceneRead, RefusedFileKeepsTheNetworkAlreadyRead) {
  Kvo1MakeClass m;
  const Network net = codedTJunction();
  ASSERT_EQ(read(m, net), 0);
  std::string bad = scenegen::gridNetwork(20).bytes();
  // The first end of segment 3 now refers to entry 999. Twenty segments have only 40 ends, and a
  // reference table may not be longer than that, so the value is out of range.
  patchI16(bad, segOff(3) + 19, 999);
  CaptureStderr();
  EXPECT_EQ(read(m, bad), 1);
  // The text is dropped on purpose; the call is still needed to end the capture.
  GetCapturedStderr();
  // A read may give up the old arrays only once the new file has been accepted, so the first
  // network must be complete here.
  expectSame(m, net);
  m.KVOfreeSt();
}

TEST_F(SceneRead, CorruptFilesAreRefusedWithTheirMessage) {
  const Network net = codedTJunction();
  const std::string good = net.bytes();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    // The change is made on a copy of the good file. Lambdas that need offsets hold net by
    // reference, which works because net outlives the table.
    std::function<void(std::string&)> spoil;
    int box;
  };
  // Message 5 stands for a file that ends too early and 7 for a value out of range. Range comes
  // first: 16001 segments give 7, while 9000 are within the limit and give 5 because the bytes are
  // not there. Many cases use the first value past a limit: the T junction has 3 segments, 3
  // references, 6 nodes and 3 codes, so reference 4, list end 7, node entry 4 and code link 3 are
  // refused.
  const std::vector<Case> cases = {
      {"tag of no scene file", [](std::string& b) { patchI32(b, 0, 123); }, 7},
      {"empty file", [](std::string& b) { b.clear(); }, 5},
      {"header cut short", [](std::string& b) { b.resize(20); }, 5},
      {"no segments", [](std::string& b) { patchI32(b, kLst, 0); }, 7},
      {"negative segment count", [](std::string& b) { patchI32(b, kLst, -5); }, 7},
      {"16001 segments", [](std::string& b) { patchI32(b, kLst, 16001); }, 7},
      {"segment count beyond the file", [](std::string& b) { patchI32(b, kLst, 9000); }, 5},
      {"negative reference count", [](std::string& b) { patchI32(b, kLuref, -1); }, 7},
      {"more references than segment ends", [](std::string& b) { patchI32(b, kLuref, 7); }, 7},
      {"huge node list", [](std::string& b) { patchI32(b, kLuzel, 0x7fffffff); }, 7},
      {"node list beyond the file", [](std::string& b) { patchI32(b, kLuzel, 30000); }, 5},
      {"extent not a number", [nan](std::string& b) { patchF32(b, 4, nan); }, 7},
      {"infinite extent", [inf](std::string& b) { patchF32(b, 8, inf); }, 7},
      {"zero extent", [](std::string& b) { patchF32(b, 4, 0); }, 7},
      {"negative extent", [](std::string& b) { patchF32(b, 8, -700); }, 7},
      {"extent beyond 100 km", [](std::string& b) { patchF32(b, 4, 1e9f); }, 7},
      {"base height not a number", [nan](std::string& b) { patchF32(b, 16, nan); }, 7},
      {"segment end not a number", [nan](std::string& b) { patchF32(b, segOff(2) + 8, nan); }, 7},
      {"no lanes", [](std::string& b) { b[segOff(1) + 16] = 0; }, 7},
      {"five lanes", [](std::string& b) { b[segOff(1) + 16] = 5; }, 7},
      {"partition kind 9", [](std::string& b) { b[segOff(2) + 17] = -9; }, 7},
      {"partition kind 128", [](std::string& b) { b[segOff(2) + 17] = -128; }, 7},
      {"node reference beyond the table", [](std::string& b) { patchI16(b, segOff(1) + 21, 4); }, 7},
      {"continuation into no segment", [](std::string& b) { patchI16(b, segOff(1) + 19, -4); }, 7},
      {"continuation into itself", [](std::string& b) { patchI16(b, segOff(2) + 21, -2); }, 7},
      {"list start 0", [&net](std::string& b) { patchI16(b, refOff(net, 1), 0); }, 7},
      {"negative list start", [&net](std::string& b) { patchI16(b, refOff(net, 2), -3); }, 7},
      {"list end beyond the list", [&net](std::string& b) { patchI16(b, refOff(net, 3) + 2, 7); }, 7},
      {"list end before its start", [&net](std::string& b) { patchI16(b, refOff(net, 3) + 2, 3); }, 7},
      {"node entry 0", [&net](std::string& b) { patchI16(b, nodeOff(net, 2), 0); }, 7},
      {"negative node entry", [&net](std::string& b) { patchI16(b, nodeOff(net, 2), -1); }, 7},
      {"node entry beyond the segments", [&net](std::string& b) { patchI16(b, nodeOff(net, 4), 4); }, 7},
      {"code count beyond int16 links", [&net](std::string& b) { patchI32(b, stipCountOff(net), 40000); }, 7},
      // Cut inside the codes: not read, as a file cut before them.
      {"code pool beyond the file", [&net](std::string& b) { patchI32(b, stipCountOff(net), 30); }, 5},
      {"cut inside the first code indexes", [&net](std::string& b) { b.resize(firstOff(net, 2) + 1); }, 5},
      {"cut inside the code pool", [](std::string& b) { b.pop_back(); }, 5},
      {"first code index beyond the pool", [&net](std::string& b) { patchI16(b, firstOff(net, 2), 3); }, 7},
      {"first code index -2", [&net](std::string& b) { patchI16(b, firstOff(net, 2), -2); }, 7},
      {"code link beyond the pool", [&net](std::string& b) { patchI16(b, poolOff(net, 0), 3); }, 7},
      {"code list in a cycle", [&net](std::string& b) { patchI16(b, poolOff(net, 2), 2); }, 7},
      {"two code lists in a cycle",
       [&net](std::string& b) {
         // Links 2 to 1 and 1 to 2 catch both lists: segment 1 goes 0, 2, 1, 2 and segment 3 goes
         // 1, 2, 1. Neither reaches a closing link, so a reader that merely followed them would
         // not stop.
         patchI16(b, poolOff(net, 2), 1);
         patchI16(b, poolOff(net, 1), 2);
       },
       7},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.spoil(bytes);
    // A new model for each case means that expectEmpty below checks a model that never held a
    // network.
    Kvo1MakeClass m;
    CaptureStderr();
    EXPECT_EQ(read(m, bytes), 1) << c.what;
    const std::string err = GetCapturedStderr();
    // The colon after the number keeps message 5 from matching a longer number that begins with
    // the same digit.
    EXPECT_NE(err.find("message " + std::to_string(c.box) + ":"), std::string::npos)
        << c.what << ": " << err;
    // A file cut short is named as the caller names it.
    if (c.box == 5) {
      // The line break right after the name shows that nothing is appended to it.
      EXPECT_NE(err.find("Scene000.kvo1\n"), std::string::npos) << c.what << ": " << err;
    }
    expectEmpty(m);
    EXPECT_EQ(tramFlag(), -1) << c.what;
  }
}

TEST_F(SceneRead, WrongVersionTagEndsTheProcess) {
  std::string bytes = codedTJunction().bytes();
  patchI32(bytes, 0, 3516035);
  Kvo1MakeClass m;
  // EXPECT_EXIT runs the read in a child process, so the exit with code 2 does not end the test
  // program. A tag such as 123 only makes the read return 1; this one belongs to the family of
  // scene tags but to another kind, and that is fatal.
  EXPECT_EXIT(read(m, bytes), testing::ExitedWithCode(2), "message 112:.*Scene000.kvo1");
}

TEST_F(SceneRead, LawnFileFillsTheCrossingLines) {
  const Network net = codedTJunction();
  put("Scene000.cms", scenegen::cmsFile({{3, 90, 50, 110, 50}, {1, 50, -10, 50, 10}}));
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, net), 0);
  // Lines count from 0, so two records give a last index of 1. A record lists the segment, then
  // x1, y1, x2 and y2.
  ASSERT_EQ(m.l_mms, 1);
  EXPECT_EQ(m.mms_s[0], 3);
  EXPECT_EQ(m.mms_x1[0], 90);
  EXPECT_EQ(m.mms_y2[0], 50);
  EXPECT_EQ(m.mms_s[1], 1);
  EXPECT_EQ(m.mms_y1[1], -10);
  EXPECT_TRUE(m.modelState.mmsFileRead);
  m.KVOfreeSt();
  EXPECT_EQ(m.l_mms, -1);
  EXPECT_EQ(m.mms_s, nullptr);

  // Without the file, and with an empty one, there are no lines.
  std::remove(path("Scene000.cms").c_str());
  ASSERT_EQ(read(m, net), 0);
  EXPECT_EQ(m.l_mms, -1);
  m.KVOfreeSt();
  // Empty here means a complete head that announces no lines. A head cut short would end the
  // process instead.
  put("Scene000.cms", scenegen::cmsFile({}));
  ASSERT_EQ(read(m, net), 0);
  EXPECT_EQ(m.l_mms, -1);
  EXPECT_EQ(m.mms_s, nullptr);
  m.KVOfreeSt();
}

// A damaged lawn file ends the process: a foreign tag, a count beyond the
// table, a line across no segment, and a file cut short anywhere (message
// 5 and the file's name alone).
TEST_F(SceneRead, DamagedOrCutLawnFileEndsTheProcess) {
  const std::string net = codedTJunction().bytes();
  std::string badTag = scenegen::cmsFile({});
  patchI32(badTag, 0, 42);
  std::string otherTag = scenegen::cmsFile({});
  patchI32(otherTag, 0, 3516036);
  std::string tooMany = scenegen::cmsFile({{1, 0, 0, 1, 1}});
  patchI32(tooMany, 4, 1000000000);
  const std::string two = scenegen::cmsFile({{3, 90, 50, 110, 50}, {1, 50, -10, 50, 10}});
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"tag of no scene file", badTag, "message 7:.*Scene000.cms \\(1-1\\)"},
      {"tag of another file", otherTag, "message 7:.*Scene000.cms \\(1-2\\)"},
      {"records beyond the table", tooMany, "message 7:.*Scene000.cms \\(count\\)"},
      {"line across no segment", scenegen::cmsFile({{4, 0, 0, 1, 1}}), "message 7:.*Scene000.cms"},
      {"cut tag", std::string("\x82\xa6", 2), "message 5:[^\n]*Scene000\\.cms\n"},
      {"no count", scenegen::cmsFile({}).substr(0, 6), "message 5:[^\n]*Scene000\\.cms\n"},
      {"second line cut", two.substr(0, two.size() - 1), "message 5:[^\n]*Scene000\\.cms\n"},
      {"second line missing", two.substr(0, 8 + 76), "message 5:[^\n]*Scene000\\.cms\n"},
  };
  for (const auto& c : cases) {
    put("Scene000.cms", c.bytes);
    Kvo1MakeClass m;
    // The network itself is good, so the exit can only come from the companion file.
    EXPECT_EXIT(read(m, net), testing::ExitedWithCode(2), c.message) << c.what;
  }
}

// A companion file that is a device or a FIFO is refused unread.
TEST_F(SceneRead, CompanionFileThatIsNoRegularFileEndsTheProcess) {
  const std::string net = codedTJunction().bytes();
  for (const char* name : {"Scene000.cms", "Scene000.tas"}) {
    SCOPED_TRACE(name);
    // /dev/zero never reaches an end, so reading it whole would not finish. Using a link means
    // that the check must look at the target and not at the link.
    ASSERT_EQ(::symlink("/dev/zero", path(name).c_str()), 0);
    Kvo1MakeClass m;
    EXPECT_EXIT(read(m, net), testing::ExitedWithCode(2), std::string("message 5:.*") + name);
    // The name must be free again, because mkfifo fails on one that exists.
    std::remove(path(name).c_str());
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the kind
    // of file has to be checked before such an open.
    ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
    EXPECT_EXIT(read(m, net), testing::ExitedWithCode(2), std::string("message 5:.*") + name);
    std::remove(path(name).c_str());
  }
}

TEST_F(SceneRead, StopFileIsReadAndReplacedOnTheNextRead) {
  const Network net = codedTJunction();
  put("Scene000.tas", scenegen::tasFile({{1, 0, 1, 30, 10, 0, 0}, {20, 1, 3, 95, 60, 105, 60}}));
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, net), 0);
  // As with the lawn lines, the last index is stored, so 1 means two stops. A record gives the
  // type, the dbl flag, the segment and then the coordinates.
  ASSERT_EQ(m.l_tas, 1);
  EXPECT_TRUE(m.tasAllocated);
  EXPECT_TRUE(m.tasRead);
  expectEntries(m.tas_tip, {1, 20});
  EXPECT_EQ(m.tas_nst[0], 1);
  EXPECT_EQ(m.tas_x1[0], 30);
  EXPECT_EQ(m.tas_dbl[1], 1);
  EXPECT_EQ(m.tas_x2[1], 105);

  // A second read of the stop file alone replaces the arrays.
  put("Scene000.tas", scenegen::tasFile({{4, 0, 2, 150, -8, 0, 0}}));
  m.KVOreadTAS();
  // The last index falls from 1 to 0, which shows that the new stop replaces the former two and is
  // not added to them.
  ASSERT_EQ(m.l_tas, 0);
  EXPECT_EQ(m.tas_tip[0], 4);
  m.KVOfreeSt();
  EXPECT_EQ(m.l_tas, -1);
  EXPECT_EQ(m.tas_tip, nullptr);

  // Last index -1: nothing allocated.
  put("Scene000.tas", scenegen::tasFile({}));
  ASSERT_EQ(read(m, net), 0);
  EXPECT_EQ(m.l_tas, -1);
  EXPECT_FALSE(m.tasAllocated);
  EXPECT_EQ(m.tas_tip, nullptr);
  m.KVOfreeSt();
}

// A damaged stop file ends the process: a foreign tag, a count beyond the
// table, and a file cut short anywhere (message 5 and the file's name
// alone), whose cut record a segment's code would ask for.
TEST_F(SceneRead, DamagedOrCutStopFileEndsTheProcess) {
  const std::string net = codedTJunction().bytes();
  std::string badTag = scenegen::tasFile({});
  patchI32(badTag, 0, 77);
  std::string otherTag = scenegen::tasFile({});
  patchI32(otherTag, 0, 3516035);
  std::string tooMany = scenegen::tasFile({{1, 0, 1, 0, 0, 0, 0}});
  patchI32(tooMany, 4, 0x7ffffffe);
  const std::string two = scenegen::tasFile({{1, 0, 1, 30, 10, 0, 0}, {20, 1, 3, 95, 60, 105, 60}});
  // All the cut cases share this pattern: message 5, then the name with the line ending straight
  // after it.
  const char* const cut = "message 5:[^\n]*Scene000\\.tas\n";
  // The head takes 8 bytes and a stop 20, so 8 + 20 bytes hold one whole stop of the two
  // announced. Unlike a head with no records, a file of no bytes counts as cut.
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"tag of no scene file", badTag, "message 7:.*Scene000.tas \\(1-1\\)"},
      {"tag of another file", otherTag, "message 7:.*Scene000.tas \\(1-2\\)"},
      {"records beyond the table", tooMany, "message 7:.*Scene000.tas \\(count\\)"},
      {"empty file", "", cut},
      {"tag cut short", two.substr(0, 3), cut},
      {"no last index", two.substr(0, 6), cut},
      {"second stop cut", two.substr(0, two.size() - 3), cut},
      {"second stop missing", two.substr(0, 8 + 20), cut},
  };
  for (const auto& c : cases) {
    put("Scene000.tas", c.bytes);
    Kvo1MakeClass m;
    EXPECT_EXIT(read(m, net), testing::ExitedWithCode(2), c.message) << c.what;
  }
}

TEST_F(SceneRead, SignFileCountsSizeTheSignArrays) {
  const Network net = codedTJunction();
  Kvo1MakeClass m;
  // Without a sign file nothing of the signs is allocated.
  ASSERT_EQ(read(m, net), 0);
  EXPECT_EQ(m.z1_s, nullptr);
  EXPECT_EQ(m.zref, nullptr);
  EXPECT_EQ(m.t1_g, nullptr);
  // A start of 1 with an end of 0 is an empty range, so a loop over the signs of segment 2 does
  // not run.
  EXPECT_EQ(m.zbeg[2], 1);
  EXPECT_EQ(m.zend[2], 0);
  m.KVOfreeSt();

  int t1 = 0, zr = 0;
  put("Scene000.kvo4", scenegen::emptySignFile(net.count()));
  // The first count is the return value and the other two come back through the pointers. Both
  // variables start at 0, so the -1 below must have been written by the call.
  EXPECT_EQ(m.KVOreadLenZ1(&t1, &zr), -1);
  EXPECT_EQ(t1, -1);
  EXPECT_EQ(zr, -1);
  ASSERT_EQ(read(m, net), 0);
  EXPECT_EQ(m.z1_s, nullptr);
  m.KVOfreeSt();

  // Two posts, three pairs, four references (and room for them in the file).
  put("Scene000.kvo4", scenegen::signFileHead(1, 2, 3) + std::string(6 + 8 + 64, '\0'));
  // The values are last indexes: 1, 2 and 3 stand for two, three and four entries.
  EXPECT_EQ(m.KVOreadLenZ1(&t1, &zr), 1);
  EXPECT_EQ(t1, 2);
  EXPECT_EQ(zr, 3);
  ASSERT_EQ(read(m, net), 0);
  EXPECT_NE(m.z1_s, nullptr);
  EXPECT_NE(m.zref, nullptr);
  EXPECT_NE(m.t1_g, nullptr);
  // The counts only set the size of the arrays; none of the entries is in use yet, so the last
  // index stays at -1.
  EXPECT_EQ(m.l_z1arr, -1);
  m.KVOfreeSt();
  EXPECT_EQ(m.z1_s, nullptr);
  EXPECT_EQ(m.zref, nullptr);

  // Counts that the file cannot hold, or below -1, count as no sign file.
  for (const std::string& head :
       {scenegen::signFileHead(1000000, 2, 3), scenegen::signFileHead(1, -7, 3),
        scenegen::signFileHead(0x7fffffff, 0x7fffffff, 0x7fffffff), std::string("\x83\xa6\x35\0", 4)}) {
    // The four heads are a count too big for the file, a value below -1, three values whose sum
    // would overflow 32 bits, and a tag with no counts at all. The first one also has to overwrite
    // the 2 and 3 left by the call above.
    put("Scene000.kvo4", head);
    EXPECT_EQ(m.KVOreadLenZ1(&t1, &zr), -1);
    EXPECT_EQ(t1, -1);
    EXPECT_EQ(zr, -1);
  }
}

TEST_F(SceneRead, SolidPieceAndIslandCapacitiesFollowTheNetwork) {
  const Network net = codedTJunction();
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, net), 0);
  // Three junction ends: 4 each plus 10.
  EXPECT_EQ(m.m_asol, 22);
  // Two lanes, other class: 1 each (segments 1 and 2); one lane, class 100: 1.
  EXPECT_EQ(m.m_xsol, 33);
  EXPECT_EQ(m.l_asol, -1);
  EXPECT_EQ(m.l_xsol, -1);
  // Partition segments 1 and 2 have one junction end each.
  EXPECT_EQ(m.m_isla, 4);
  EXPECT_EQ(m.l_isla, -1);
  EXPECT_TRUE(m.b_allo_isla);
  m.KVOfreeSt();
  EXPECT_FALSE(m.b_allo_isla);

  Network wide = scenegen::linked({{0, 0, 100, 0, 4, 0, 105}, {100, 0, 200, 0, 3, 0, 0},
                                   {100, 0, 100, 100, 2, 0, 110}});
  ASSERT_EQ(read(m, wide), 0);
  // The base of 30 is the same as above. The terms fit 2 * lanes - 1 for classes 105 and 110,
  // giving 7 for four lanes and 3 for two, and lanes - 1 for class 0, giving 2 for three. The sum
  // is 42.
  EXPECT_EQ(m.m_xsol, 30 + 7 + 2 + 3);
  m.KVOfreeSt();
}

TEST_F(SceneRead, DumpIsWrittenOnlyWhenItsFileExists) {
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, codedTJunction()), 0);
  m.KVOfreeSt();
  EXPECT_FALSE(kvo::fileExists(path("__prt_st.txt")));

  // An empty file under this name is the switch that turns the dump on; the read before it must
  // not have created one.
  put("__prt_st.txt", "");
  ASSERT_EQ(read(m, codedTJunction()), 0);
  m.KVOfreeSt();
  const std::string dump = kvotest::readText(path("__prt_st.txt"));
  // Searching backwards from position 0 can only match at the start, so this checks what the dump
  // begins with.
  EXPECT_EQ(dump.rfind("ST-arrays:  l_st=3\n", 0), 0u) << dump;
  EXPECT_NE(dump.find("    1) x1st=     0.0 y1st=     0.0 x2st=   100.0 y2st=     0.0   c1st=    0"),
            std::string::npos);
  EXPECT_NE(dump.find("\nArrays WTIP[], STIP[]:  l_stip=2\n    0) wtip=    2 stip=  950\n"),
            std::string::npos);
  EXPECT_NE(dump.find("\nArray uzel[]:  l_uzel=6\n"), std::string::npos);
}

TEST_F(SceneRead, DemoTownReads) {
  const Network town = scenegen::town();
  Kvo1MakeClass m;
  ASSERT_EQ(read(m, town), 0);
  expectSame(m, town);
  EXPECT_EQ(tramFlag(), 1);
  int fourWay = 0, threeWay = 0, bends = 0, freeEnds = 0;
  for (int i = 1; i <= m.l_st; ++i)
    for (int c : {m.c1st[i], m.c2st[i]}) {
      // The sign of an end value tells its kind: 0 is a free end, a negative value continues into
      // the segment of that number, and a positive one is a junction list.
      if (c == 0) ++freeEnds;
      if (c < 0) ++bends;
      // The list leaves out the segment itself, so a difference of 2 means three others and a
      // four-way crossing. Any other length is counted as three-way.
      if (c > 0) (m.uend[c] - m.ubeg[c] == 2 ? fourWay : threeWay)++;
    }
  // Ends are counted, not crossings: three four-way crossings with four ends each make 12.
  EXPECT_EQ(fourWay, 3 * 4);
  // The dead end and the four ends of the one-way pair.
  EXPECT_EQ(freeEnds, 1 + 4);
  EXPECT_GT(threeWay, 0);
  EXPECT_GT(bends, 0);
  m.KVOfreeSt();
}

// The one head check of the tagged files: what the tag says, then the
// last index and whether the records it announces are all there.
TEST(TaggedFile, HeadsOfRecordFiles) {
  // Writes the tag and the last index as four bytes each, lowest byte first, then filler in place
  // of records. The shift works on an unsigned value so that negative numbers give their two's
  // complement bytes.
  auto head = [](std::int32_t tag, std::int32_t last, std::size_t recordBytes) {
    std::string b;
    for (std::int32_t v : {tag, last})
      for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xff);
    return b + std::string(recordBytes, 'r');
  };
  using kvo1make::RecordHead;
  // Records are 10 bytes here. A last index of 2 needs 30 bytes, so 29 give Short with the 2 whole
  // records present. The largest index must not overflow when 1 is added to get a count, and any
  // negative index means no records.
  const struct {
    const char* name;
    std::string bytes;
    RecordHead result;
    std::size_t count;
  } cases[] = {
      {"three records", head(3516034, 2, 30), RecordHead::Ok, 3},
      {"more bytes than announced", head(3516034, 0, 25), RecordHead::Ok, 1},
      {"no records", head(3516034, -1, 0), RecordHead::Ok, 0},
      {"a very negative index", head(3516034, -7, 0), RecordHead::Ok, 0},
      {"one record short", head(3516034, 2, 29), RecordHead::Short, 2},
      {"the largest index", head(3516034, 0x7fffffff, 10), RecordHead::Short, 1},
      {"another file of the scene", head(3516037, 0, 10), RecordHead::OtherKind, 0},
      {"no scene file", head(1234, 0, 10), RecordHead::NotFamily, 0},
      {"a negative tag", head(-3516034, 0, 10), RecordHead::NotFamily, 0},
      {"tag only", head(3516034, 0, 0).substr(0, 4), RecordHead::NoIndex, 0},
      {"three bytes", head(3516034, 0, 0).substr(0, 3), RecordHead::NoTag, 0},
      {"empty", "", RecordHead::NoTag, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 99 shows that the count is also written when the head is refused, where 0 is
    // expected.
    std::size_t count = 99;
    EXPECT_EQ(kvo1make::checkRecordHead(c.bytes, kvo1make::kSceneFileTag, 10, count), c.result);
    EXPECT_EQ(count, c.count);
  }
  EXPECT_EQ(kvo1make::checkFileTag(3516037, 3516037), kvo1make::FileTag::Ok);
  EXPECT_EQ(kvo1make::checkFileTag(35161, 3516037), kvo1make::FileTag::NotFamily);
  // Three bytes are one short of a tag, so the result is Short and no value is compared. This form
  // takes the raw bytes, the two above a number already read.
  EXPECT_EQ(kvo1make::checkFileTag(std::string_view("\x85\xa6\x35", 3), 3516037), kvo1make::FileTag::Short);
  // The number is longer than the scene tags but shares their leading digits 35160, which 35161
  // does not.
  EXPECT_TRUE(Kvo1MakeClass::KVOchkPref(351609999));
  EXPECT_FALSE(Kvo1MakeClass::KVOchkPref(35161));
}

}  // namespace
