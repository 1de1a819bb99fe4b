/*
 * Reads the ten-line cluster settings text into a ClusterSettings and names the first line at
 * fault. The lines are gathered and trimmed first, then checked from top to bottom, because the
 * meaning of the address line depends on the role found in the first. Results collect in a local
 * copy that replaces the caller's only when every check has passed, so a refused text changes
 * nothing but the line number and the reason.
 */
#include <cluster/ClusterSettings.h>

#include <arpa/inet.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <kvo/lines.h>

namespace vorn {
namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The whole word a number in lo..hi.
bool toInt(const std::string& s, int lo, int hi, int& out) {
  // The number must use up the whole word, so "5560x" is refused rather than taken as 5560.
  std::size_t used = 0;
  int v = 0;
  if (kvo::parseInt(s, lo, hi, v, &used) != kvo::NumberParse::Ok || used != s.size()) return false;
  out = v;
  return true;
}

// Commas and semicolons become blanks before the split, so "a, b" and "a,,b" both give two words
// and no empty one.
std::vector<std::string> words(const std::string& s) {
  std::string t = s;
  for (char& c : t)
    if (c == ',' || c == ';') c = ' ';
  std::istringstream in(t);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

bool isIPv4(const std::string& text) {
  in_addr a;
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

const char* roleName(Role role) {
  switch (role) {
    case Role::Single: return "single";
    case Role::Primary: return "primary";
    case Role::Secondary: return "secondary";
    case Role::Slave: return "slave";
    case Role::Panel: return "panel";
  }
  return "?";
}

bool parseClusterSettings(const std::string& text, ClusterSettings& out, int& line,
                          std::string& error) {
  std::vector<std::string> lines;
  // Lines of any length; a byte-order mark before the first is no part of it.
  kvo::LineReader in(text);
  // The size is tested before the next read, so text after the tenth line is neither read nor
  // checked.
  for (std::string l; lines.size() < 10 && in.next(std::string::npos, l);) lines.push_back(trim(l));
  ClusterSettings s;
  auto bad = [&](int n, const std::string& why) {
    line = n;
    error = why;
    return false;
  };
  // The line reported is the first one absent: a text of seven lines gives 8.
  if (lines.size() < 10) return bad(static_cast<int>(lines.size()) + 1, "missing line");

  std::vector<std::string> w1 = words(lines[0]);
  std::string role = w1.empty() ? "" : w1[0];
  for (char& c : role) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Only a primary may carry a second word; for the other roles, and for a bare "primary",
  // secondaries stays 0.
  if (w1.size() > 2 || (w1.size() == 2 && role != "primary")) return bad(1, "unexpected text after the role");
  if (w1.size() == 2 && !toInt(w1[1], 0, 1, s.secondaries)) return bad(1, "secondary masters not 0 or 1");
  if (role == "single") s.role = Role::Single;
  else if (role == "primary") s.role = Role::Primary;
  else if (role == "secondary") s.role = Role::Secondary;
  else if (role == "slave") s.role = Role::Slave;
  else if (role == "panel") s.role = Role::Panel;
  else return bad(1, "unknown role");

  s.modeM = !lines[1].empty() && (lines[1][0] == 'M' || lines[1][0] == 'm');
  if (!isIPv4(lines[2])) return bad(3, "not an IPv4 address");
  s.masterAddress = lines[2];
  if (!toInt(lines[3], 1, 65535, s.port)) return bad(4, "port not in 1..65535");
  if (!toInt(lines[4], 0, 15, s.id)) return bad(5, "cluster id not in 0..15");

  std::vector<std::string> w6 = words(lines[5]);
  if (w6.empty() || w6.size() > 2) return bad(6, "expected screen angle [cluster mode]");
  char* end = nullptr;
  double angle = std::strtod(w6[0].c_str(), &end);
  // strtod also accepts words such as "inf" and "nan", hence the finite test; end must reach the
  // word's end, so "-45x" is refused.
  if (*end != '\0' || !std::isfinite(angle) || angle < -180.0 || angle > 180.0)
    return bad(6, "screen angle not in -180..180");
  s.screenAngle = static_cast<float>(angle);
  if (w6.size() == 2 && !toInt(w6[1], 0, 9, s.clusterMode)) return bad(6, "cluster mode not in 0..9");

  // Only the first character counts: "2 slaves" gives 2, and an empty line or a leading letter
  // gives 0. The 'x' stands in for an empty line as a character that is no digit.
  s.slaves = std::isdigit(static_cast<unsigned char>(lines[7].empty() ? 'x' : lines[7][0]))
                 ? lines[7][0] - '0'
                 : 0;
  if (s.slaves > 3) return bad(8, "more than three slaves");

  std::vector<std::string> addresses = words(lines[8]);
  // "0" means no address only when it stands alone; beside others it fails the IPv4 check below.
  if (addresses.size() == 1 && addresses[0] == "0") addresses.clear();
  for (const std::string& a : addresses)
    if (!isIPv4(a)) return bad(9, "not an IPv4 address: " + a);
  // The same line holds a list of allowed peers for a single or primary master, but one own
  // address for the other roles, a secondary master included.
  const bool master = s.role == Role::Single || s.role == Role::Primary;
  if (master) {
    s.peers = addresses;
  } else {
    if (addresses.size() > 1) return bad(9, "one own address expected");
    if (!addresses.empty()) s.localAddress = addresses[0];
  }

  // An empty line counts as 0; otherwise the first character must be 0 or 1, and subtracting '0'
  // turns it into the number.
  const char p = lines[9].empty() ? '0' : lines[9][0];
  if (p != '0' && p != '1') return bad(10, "panel flag not 0 or 1");
  s.panels = p - '0';
  out = s;
  return true;
}

}  // namespace vorn
