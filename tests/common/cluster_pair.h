#pragma once
// A primary and one peer that talk over the loopback, as a test configures
// them (the programs read the same from their cluster files).
#include <cluster/ClusterSettings.h>
#include <cluster/VornCluster.h>
#include <gtest/gtest.h>

namespace kvotest {

// What the primary expects besides the peer, and the peer's screen.
struct LoopbackPair {
  int slaves = 0;
  int panels = 0;
  float screenAngle = 0;  // of the peer
};

// Configures primary on a port the system chooses and other, of `role`,
// on the same port (a slave or a panel has id 1). The failure names the
// side and what it reported.
inline ::testing::AssertionResult pairOnLoopback(VornCluster& primary, VornCluster& other, vorn::Role role,
                                                 const LoopbackPair& pair = {}) {
  vorn::ClusterSettings s;
  s.role = vorn::Role::Primary;
  s.port = 0;
  s.slaves = pair.slaves;
  s.panels = pair.panels;
  s.peers = {"127.0.0.1"};
  if (!primary.configure(s)) return ::testing::AssertionFailure() << "primary: " << primary.lastReport();
  s.port = primary.settings().port;
  s.role = role;
  if (role == vorn::Role::Slave || role == vorn::Role::Panel) s.id = 1;
  s.screenAngle = pair.screenAngle;
  if (!other.configure(s)) return ::testing::AssertionFailure() << "peer: " << other.lastReport();
  return ::testing::AssertionSuccess();
}

}  // namespace kvotest
