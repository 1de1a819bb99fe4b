#pragma once
// What the loopback tests and their slave helper agree on: the bytes each
// test object writes in a frame, the actions the master sends, and the
// lines both sides log.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <cluster/VornCluster.h>

namespace loop {

inline std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Object k's stream in frame f: int32 count, count bytes, a double.
inline void writeObject(DataConverter* c, std::uint64_t f, int k) {
  const int n = static_cast<int>((f * 7 + k * 13) % 40);
  c->write4(static_cast<std::int32_t>(n));
  for (int i = 0; i < n; ++i) c->write1(static_cast<std::uint8_t>(f + k + i));
  c->write8(f * 0.5 + k);
}

// Reads object k's stream back through the converter's operations and
// answers what was read as bytes; "!" when the stream was not whole.
inline std::string readObject(DataConverter* c) {
  std::string got;
  std::int32_t n = 0;
  if (!c->read4(n) || n < 0 || n > 1000) return "!";
  got.append(reinterpret_cast<const char*>(&n), 4);
  for (int i = 0; i < n; ++i) got += static_cast<char>(c->read1());
  double d = c->read8();
  got.append(reinterpret_cast<const char*>(&d), 8);
  if (c->overrun() || c->remaining() != 0) return "!";
  return got;
}

class Recorder : public ClusterActionHandler {
 public:
  Recorder(VornCluster* cluster, bool sender, std::string* log)
      : cluster_(cluster), sender_(sender), log_(log) {}
  void handleAction(osgViewer::CompositeViewer*, ClusterAction* a) override {
    // The sender runs a frame's actions before it numbers the frame.
    const std::uint64_t f = cluster_->frameNumber() + (sender_ ? 1 : 0);
    *log_ += "A " + std::to_string(f) + " " + std::to_string(a->id) + " " +
             hex(std::string(a->data ? a->data : "", a->size)) + "\n";
    // A countdown like the backdrop's: every process queues the next one.
    if (a->id == 26 && a->size == 4) {
      std::int32_t n;
      std::memcpy(&n, a->data, 4);
      if (n >= 1) {
        --n;
        cluster_->addAction(new ClusterAction(26, reinterpret_cast<const char*>(&n), 4));
      }
    }
  }

 private:
  VornCluster* cluster_;
  bool sender_;
  std::string* log_;
};

class Object : public ISerializable {
 public:
  Object(VornCluster* cluster, int k, std::string* log) : cluster_(cluster), k_(k), log_(log) {}
  void write(DataConverter* c) override {
    const size_t before = c->size();
    writeObject(c, cluster_->frameNumber() + 1, k_);
    *log_ += "O " + std::to_string(cluster_->frameNumber() + 1) + " " + std::to_string(k_) + " " +
             hex(c->bytes().substr(before)) + "\n";
  }
  void read(DataConverter* c) override {
    *log_ += "O " + std::to_string(cluster_->frameNumber()) + " " + std::to_string(k_) + " " +
             hex(readObject(c)) + "\n";
  }

 private:
  VornCluster* cluster_;
  int k_;
  std::string* log_;
};

}  // namespace loop
