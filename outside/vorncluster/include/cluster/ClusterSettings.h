#pragma once
// "pcluster.txt": ten lines, each read from its start.
//   1  role: single, primary, secondary, slave or panel; the primary may
//      add how many secondary masters join it (0 or 1): "primary 1"
//   2  'M'/'m': mode M (read by the program)
//   3  the primary master's IPv4 address (it publishes there)
//   4  port (1..65535)
//   5  cluster id of this process (0..15)
//   6  screen angle in degrees [cluster mode]   e.g. "-45 2"; mode 0 by default
//   7  (read by the program)
//   8  number of slaves, first character
//   9  a master: the addresses allowed to join, separated by blanks or
//      commas ("0" or empty: only the master's own address, line 3);
//      another process: its own address to connect from ("0" or empty:
//      the system chooses)
//  10  panel flag, first character (0 or 1)
#include <string>
#include <vector>

namespace vorn {

enum class Role { Single, Primary, Secondary, Slave, Panel };

struct ClusterSettings {
  Role role = Role::Single;
  bool modeM = false;
  std::string masterAddress = "127.0.0.1";
  int port = 5560;
  int id = 0;
  float screenAngle = 0.0f;
  int clusterMode = 0;
  int slaves = 0;
  int panels = 0;
  int secondaries = 0;  // secondary masters that join the primary
  std::vector<std::string> peers;  // master: allowed peers
  std::string localAddress;        // others: address to connect from
};

// Parses the text of the file. On a fault answers false and sets line to
// the line at fault (1..10) and error to the reason.
bool parseClusterSettings(const std::string& text, ClusterSettings& out, int& line,
                          std::string& error);

bool isIPv4(const std::string& text);
const char* roleName(Role role);

}  // namespace vorn
