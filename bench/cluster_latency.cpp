// bench-libs: vornCluster
// Master-to-slave frame latency on loopback with 500 active objects of 64
// bytes each, against the same frame on a single master (no network).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <cluster/ClusterFrame.h>
#include <cluster/VornCluster.h>

namespace {

constexpr int kObjects = 500;
constexpr int kBytes = 64;

class Block : public ISerializable {
 public:
  void write(DataConverter* c) override {
    for (int i = 0; i < kBytes / 8; ++i) c->write8(value_ + i);
    value_ += 1.0;
  }
  void read(DataConverter* c) override {
    for (int i = 0; i < kBytes / 8; ++i) value_ = c->read8();
  }

 private:
  double value_ = 0;
};

// One frame: the master writes and publishes, the slave receives, checks
// and reads it; the time is the master-to-slave latency of that frame.
void BM_MasterToSlaveLoopback(benchmark::State& state) {
  VornCluster master, slave;
  vorn::ClusterSettings s;
  s.role = vorn::Role::Primary;
  s.port = 0;  // the system chooses; the settings tell
  s.slaves = 1;
  s.peers = {"127.0.0.1"};
  if (!master.configure(s)) {
    state.SkipWithError("cannot publish on loopback");
    return;
  }
  s.port = master.settings().port;
  s.role = vorn::Role::Slave;
  s.id = 1;
  slave.configure(s);
  std::vector<std::unique_ptr<Block>> a, b;
  for (int i = 0; i < kObjects; ++i) {
    a.push_back(std::make_unique<Block>());
    b.push_back(std::make_unique<Block>());
    master.addActiveObject(a.back().get());
    slave.addActiveObject(b.back().get());
  }
  master.joinTimeoutMs = 5000;
  master.runActions(nullptr);
  master.publishFrame(0, nullptr);
  if (slave.receiveFrame(nullptr, 5000) != VornCluster::Receive::Frame) {
    state.SkipWithError("the slave got no first frame");
    return;
  }
  for (auto _ : state) {
    master.runActions(nullptr);
    master.publishFrame(0, nullptr);
    if (slave.receiveFrame(nullptr, 5000) != VornCluster::Receive::Frame) {
      state.SkipWithError("frame lost");
      break;
    }
  }
  vorn::FramePayload f;
  for (int i = 0; i < kObjects; ++i) f.objects.push_back(std::string(kBytes, '\0'));
  state.counters["bytes_per_frame"] = static_cast<double>(vorn::encodeFrame(f).size());
  state.counters["objects"] = kObjects;
  state.counters["frames"] = static_cast<double>(master.frameNumber());
  master.endRun();
}
BENCHMARK(BM_MasterToSlaveLoopback)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same frame without a network: what the transport adds is the ratio.
void BM_SingleMasterFrame(benchmark::State& state) {
  VornCluster master;
  std::vector<std::unique_ptr<Block>> a;
  for (int i = 0; i < kObjects; ++i) {
    a.push_back(std::make_unique<Block>());
    master.addActiveObject(a.back().get());
  }
  for (auto _ : state) {
    master.runActions(nullptr);
    master.publishFrame(0, nullptr);
  }
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_SingleMasterFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
