// The builders' debug dumps: each is written only over the file someone
// left to ask for it, never created, and a FIFO of its name neither blocks
// the build nor is replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

#include <kvo/files.h>
#include "road_fixture.h"
#include "roadbuild/PartitionChains.h"

namespace {

class RoadDumps : public RoadTest {};

TEST_F(RoadDumps, WrittenOnlyWhereTheirFileWasLeft) {
  scenegen::Network net = scenegen::linked({{0, 0, 100, 0, 2, -1}, {100, 0, 200, 0, 2, -1}});
  load(net);
  model_.KVOallowcp();
  struct Case {
    const char* file;
    const char* begins;  // the dump's first line
    std::function<void()> write;
  } cases[] = {
      {"-_-wcp0.txt", "pre-arrays: l_wcp=", [&] { kvo1make::printwcp(rb_, 0); }},
      {"-_-wcp1.txt", "pre-arrays: l_wcp=", [&] { kvo1make::printwcp(rb_, 1); }},
      {"-_-wcp2.txt", "pre-arrays: l_wcp=", [&] { kvo1make::printwcp(rb_, 2); }},
      {"-_-wcp3.txt", "pre-arrays: l_wcp=", [&] { kvo1make::printwcp(rb_, 3); }},
      {"__prt_st.txt", "ST-arrays:  l_st=2", [&] { model_.KVOprintUref(); }},
      {"__xsol.txt", "SPLIT-DASH to SOLID LINE arrays", [&] { model_.PrintXsol(); }},
      {"__isla.txt", "ISLA arrays", [&] { model_.PrintIsla(); }},
      {"_-_tasmake.txt", "Print TAS arrays from _KVO1MAKE", [&] { model_.KVOprintTAS(); }},
      {"__zref.txt", "ST-arrays:  l_st=2", [&] { model_.KVOprintZref(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::remove(path(c.file).c_str());
    c.write();
    EXPECT_FALSE(kvo::fileExists(path(c.file))) << "created without being asked for";

    ASSERT_EQ(::mkfifo(path(c.file).c_str(), 0600), 0);
    c.write();  // would block on opening the FIFO
    struct stat st;
    ASSERT_EQ(::lstat(path(c.file).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    std::remove(path(c.file).c_str());

    put(c.file, "");
    c.write();
    const std::string text = kvotest::readText(path(c.file));
    EXPECT_EQ(text.rfind(c.begins, 0), 0u) << text;
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  model_.freewcp();
}

}  // namespace
