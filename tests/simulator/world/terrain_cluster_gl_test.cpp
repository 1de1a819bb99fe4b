// The terrain made during a run reaches every process: this test is the
// primary master over a copy of the demo town, the program is its slave in
// a folder of its own on loopback, and the slave's terrain is compared with
// the primary's.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <kvo/files.h>
#include <kvo/process.h>
#include <roadnet/Terrain.h>
#include "program_util.h"
#include "world/ClusterActions.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

class TerrainClusterGL : public DemoTownFolder {
 protected:
  // A slave's folder as an installation has it: the program under its
  // plain name, the role's settings, its own copy of the scene and the
  // shared data.
  void slaveFolder(const std::string& dir, int port) {
    ASSERT_TRUE(kvo::makeDirs(dir));
    ASSERT_EQ(::symlink((simtest::binDir() + "/_kvo01con").c_str(), (dir + "/_kvo01con.exe").c_str()), 0);
    kvotest::writeText(dir + "/pcluster.txt", simtest::loopCluster("slave", port, 1, 1, 0));
    kvotest::writeText(dir + "/__monitor.txt", "1\n0\n0\n");
    kvotest::writeText(dir + "/_iconfig.txt", "1\n0\n-1\n-1\n2\n0\n");
    kvotest::writeText(dir + "/tkrmode4.out", "1\n");
    kvotest::writeText(dir + "/__dosmsg.txt", "");  // its standard output is kept
    for (const char* pattern : {"scene000.*", "_p_dat*.txt", "aux_file.x02"})
      for (const std::string& n : kvo::listDirectory(root(), pattern, kvo::ListKind::Files))
        ASSERT_TRUE(kvo::copyFile(root() + "/" + n, dir + "/" + n)) << n;
    std::vector<std::string> shared = kvo::listDirectory(root(), "_kvo_*", kvo::ListKind::Dirs);
    shared.push_back("vornData");
    for (const std::string& d : shared)
      ASSERT_EQ(::symlink((root() + "/" + d).c_str(), (dir + "/" + d).c_str()), 0) << d;
  }
};

TEST_F(TerrainClusterGL, TheSlaveAddsTheSameTerrainAsThePrimary) {
  // The installation's terrain of an earlier run plays no part here.
  std::remove((root() + "/Scene000.ive").c_str());
  VornCluster master;
  vorn::ClusterSettings s;
  s.role = vorn::Role::Primary;
  s.port = 0;  // the system chooses
  s.slaves = 1;
  s.peers = {"127.0.0.1"};
  ASSERT_TRUE(master.configure(s)) << master.lastReport();
  const std::string slave = root() + "/drive_d/PEMO/slave_r";
  slaveFolder(slave, master.settings().port);
  // Both dumps on: each process writes the fingerprint of the terrain it adds.
  put("_-_terrain.txt", "");
  kvotest::writeText(slave + "/_-_terrain.txt", "");

  kvo::ProcessOptions o;
  o.workDir = slave;
  o.stdoutFile = root() + "/slave_stdout.txt";
  ::setenv("KVO_LOG", (root() + "/run.log").c_str(), 1);
  const pid_t pid = kvo::startProcess(simtest::binDir() + "/_kvo01con", {}, o);
  ASSERT_GT(pid, 0);

  // The world of this process as the start-up leaves it, and one frame
  // with the world base and the terrain, sent once the slave has joined.
  World world(master);
  world.w.is_master = true;
  world.sceneParm.KVOflagParm();
  world.parm.KVO2flagParm();
  master.setActionHandler(world.handler.get());
  master.joinTimeoutMs = 120000;  // the program's own start-up comes first
  const std::string dir = masterDirPayload(1, root() + "/");
  master.addAction(new ClusterAction(SetMasterDir, dir.data(), static_cast<int>(dir.size())));
  master.addAction(new ClusterAction(BuildWorldBase));
  master.addAction(new ClusterAction(MakeTerrain, "\1", 1));
  master.runActions(nullptr);
  master.publishFrame(0.0, nullptr);
  ASSERT_EQ(master.joinedPeers(), 1) << master.lastReport() << "\n" << get("run.log");
  const std::string mine = get("_-_terrain.txt");
  ASSERT_NE(mine.find("checksum"), std::string::npos) << "the primary added a terrain";

  // The slave's progress: its dump, written when it has added its terrain.
  // It has nothing else to wait for: its next frame is the end of the run.
  const std::vector<std::string> evidence = {root() + "/run.log", root() + "/slave_stdout.txt"};
  std::string theirs;
  int status = 0;
  bool ended = false;
  kvotest::waitUntil(
      [&] {
        if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        theirs = kvotest::readText(slave + "/_-_terrain.txt");
        // A slave that gave up waiting for a terrain file will not add one.
        return ended || !theirs.empty() || get("run.log").find("Scene000.ter") != std::string::npos;
      },
      evidence);
  master.endRun();
  const int rc = ended ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status))
                       : kvotest::waitForExit(pid, evidence);
  EXPECT_EQ(rc, 0) << get("run.log");
  ASSERT_FALSE(theirs.empty()) << "the slave added no terrain\n" << get("run.log");
  EXPECT_EQ(theirs, mine);
  // The fingerprint is the terrain: a real one, not an empty group.
  EXPECT_EQ(mine.find("nodes 1\n"), std::string::npos) << mine;
  EXPECT_EQ(get("run.log").find("message 9"), std::string::npos) << "nobody waited for a file";
  master.close();
}

}  // namespace
