// A primary master, one slave and the panel on loopback: the master starts
// them from the folder-per-role layout, all run frames, and the master's end
// (Esc twice) ends the others too.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include "program_util.h"

namespace {

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

std::string pcluster(const std::string& role, int port, int id, int slaves, int panels) {
  return role + "\nS\n127.0.0.1\n" + std::to_string(port) + "\n" + std::to_string(id) +
         "\n0\n1\n" + std::to_string(slaves) + "\n127.0.0.1\n" + std::to_string(panels) + "\n";
}

// A role folder of the folder-per-role layout, running the program under
// the plain name.
void roleFolder(const std::string& dir, const std::string& cluster) {
  ASSERT_TRUE(kvo::makeDirs(dir));
  ASSERT_EQ(::symlink((std::string(KVO_BIN_DIR) + "/_kvo01con").c_str(),
                      (dir + "/_kvo01con.exe").c_str()),
            0);
  kvotest::writeText(dir + "/pcluster.txt", cluster);
  kvotest::writeText(dir + "/__monitor.txt", "1\n0\n0\n");
  kvotest::writeText(dir + "/_iconfig.txt", "1\n0\n-1\n-1\n2\n0\n");
  kvotest::writeText(dir + "/tkrmode4.out", "1\n");
}

}  // namespace

class ClusterRun : public simtest::DemoInstall {};

TEST_F(ClusterRun, MasterStartsSlaveAndPanelAndEndsThem) {
  // The slave is the master's child; once the master has ended it is ours.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const int port = freePort();
  std::remove(file("_____bat.txt").c_str());
  kvotest::writeText(file("pcluster.txt"), pcluster("primary", port, 0, 1, 1));
  const std::string slave = demo() + "/drive_d/PEMO/slave_r";
  const std::string panel = demo() + "/drive_d/PEMO/panel";
  roleFolder(slave, pcluster("slave", port, 1, 1, 1));
  roleFolder(panel, pcluster("panel", port, 2, 1, 1));

  EXPECT_EQ(run(demo(), 120), 0) << logText();

  // The slave and the panel end with the run; the slave ran its own
  // start-up in its folder.
  for (int ended = 0; ended < 2; ++ended) {
    int status = -1;
    pid_t pid = 0;
    for (int i = 0; i < 400 && (pid = ::waitpid(-1, &status, WNOHANG)) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(pid, 0) << "a started process did not end\n" << logText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << logText();
  }
  EXPECT_EQ(kvotest::readText(slave + "/_conds.txt"), "1\n0\n0\n0");
  EXPECT_EQ(kvotest::readText(panel + "/_conds.txt"), "1\n0\n0\n0");
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}
