#include <cluster/VornCluster.h>

#include <zmq.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cluster/ClusterFrame.h>
#include <kvo/bytes.h>
#include <kvo/clock.h>
#include <kvo/devicelink.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/world.h>
#include <kvo01sys/TukSysClass.h>

// ---------------------------------------------------------------- actions

ClusterAction::ClusterAction(int id_, const char* data_, int size_) { assign(id_, data_, size_); }

ClusterAction::ClusterAction(const ClusterAction& other) : osg::Referenced() {
  assign(other.id, other.data, other.size);
}

ClusterAction::~ClusterAction() { delete[] data; }

void ClusterAction::assign(int id_, const char* data_, int size_) {
  delete[] data;
  data = nullptr;
  size = 0;
  id = id_;
  if (data_ != nullptr && size_ > 0) {
    data = new char[size_];
    std::memcpy(data, data_, size_);
    size = size_;
  }
}

void ClusterAction::write(DataConverter* c) {
  c->write4(static_cast<std::int32_t>(id));
  c->write4(static_cast<std::int32_t>(size));
  c->writeBytes(data, static_cast<size_t>(size));
}

bool ClusterAction::read(DataConverter* c) {
  std::int32_t newId = 0, n = 0;
  if (!c->read4(newId) || !c->read4(n)) return false;
  if (n < 0 || static_cast<size_t>(n) > c->remaining()) return false;
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0 && !c->readBytes(&bytes[0], bytes.size())) return false;
  assign(newId, bytes.data(), n);
  return true;
}

bool FileCopy::copy(std::string, unsigned int) { return true; }

// -------------------------------------------------------------- transport

namespace {

using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

std::string endpoint(const std::string& address, int port) {
  return "tcp://" + address + ":" + std::to_string(port);
}

// A receiver names itself in a subscription of its own beside the one that
// takes every frame: "KVCJ" u8 version, u8 role, u8 cluster id, u64 token
// (one per cluster object, so two processes of one role count twice and a
// reconnecting one once), then the run key (below). No frame begins with it.
const char kJoinMagic[4] = {'K', 'V', 'C', 'J'};
constexpr std::uint8_t kJoinVersion = 2;
constexpr size_t kRunKeySize = 16;
constexpr size_t kJoinTopicSize = 4 + 1 + 1 + 1 + 8 + kRunKeySize;

std::string joinTopic(vorn::Role role, int id, std::uint64_t token, const std::string& key) {
  std::string out;
  kvo::ByteWriter w(out);
  w.bytes(kJoinMagic, 4);
  w.u8(kJoinVersion);
  w.u8(static_cast<std::uint8_t>(role));
  w.u8(static_cast<std::uint8_t>(id));
  w.u64(token);
  w.bytes(key.data(), kRunKeySize);
  return out;
}

// The run key: random bytes the primary leaves in a private folder (only
// its account may enter it) under its port. A process on the master's own
// computer finds it there and names itself with it, so another account's
// program that connects over the loopback cannot pass for a slave.
// Processes on other computers have no key (all zeros); the addresses
// allowed to join are their check.
//
// The folder is the installation's run folder. When that cannot hold the
// key (another account's, no folder, not writable) it is a private folder
// of this account for this installation outside it, in the account's
// runtime folder, or in /tmp without one: the master and its slaves of one
// installation, one account on one computer, choose the same, so such a
// cluster still runs. Refusing the cluster instead would stop every
// cluster of an installation whose run folder another account made.
constexpr int kRunKeyElsewhereMessage = 340;
constexpr int kNoRunKeyMessage = 341;

struct KeyPlace {
  std::string path;      // the key file; "" without a folder for it
  std::string runFault;  // why the run folder is not used ("" when it is)
  std::string fault;     // why there is no folder at all
};

// This account's folder for this installation when its run folder cannot
// be used: "kvo-<uid>-<hash of the installation's path>".
std::string ownKeyFolder() {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : kvo::installRoot()) h = (h ^ c) * 1099511628211ull;
  char name[64];
  std::snprintf(name, sizeof name, "kvo-%u-%016llx", static_cast<unsigned>(::getuid()),
                static_cast<unsigned long long>(h));
  // The runtime folder is taken as it is, never changed: only when it is
  // this account's and closed to the others.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  const bool useRuntime = runtime && runtime[0] == '/' && ::lstat(runtime, &st) == 0 &&
                          S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
  return std::string(useRuntime ? runtime : "/tmp") + "/" + name;
}

KeyPlace runKeyPlace(int port) {
  KeyPlace place;
  std::string dir = kvo::runFolder(&place.runFault);
  if (!dir.empty() && ::access(dir.c_str(), W_OK | X_OK) != 0)
    place.runFault = dir + ": cannot be written (" + std::strerror(errno) + ")";
  if (!place.runFault.empty()) {
    dir = ownKeyFolder();
    if (!kvo::privateFolder(dir, &place.fault)) {
      place.fault = place.runFault + "; " + place.fault;
      return place;
    }
  }
  place.path = dir + "/cluster-" + std::to_string(port) + ".key";
  return place;
}

std::string noKey() { return std::string(kRunKeySize, '\0'); }

// A new key written whole to path; "" when none can be made or written.
// An all-zero key is never made: it is what a process without one names.
std::string makeRunKey(const std::string& path) {
  // A secret, not a simulation draw: the system's entropy source, never the
  // run's seedable generator.
  std::string key;
  try {
    std::random_device entropy;
    while (key.size() < kRunKeySize) {
      const std::uint32_t v = entropy();
      for (int b = 0; b < 4 && key.size() < kRunKeySize; ++b) key.push_back(static_cast<char>(v >> (8 * b)));
    }
  } catch (const std::exception&) {
    return "";
  }
  if (key == noKey() || !kvo::writeFileAtomic(path, key)) return "";
  return key;
}

// The key of the run on port, or all zeros with the reason in why.
std::string readRunKey(int port, std::string& why) {
  const KeyPlace place = runKeyPlace(port);
  if (place.path.empty()) {
    why = "no folder for the run key: " + place.fault;
    return noKey();
  }
  std::string key;
  kvo::ReadFault fault = kvo::ReadFault::None;
  const bool read = kvo::readFile(place.path, key, kRunKeySize, &fault);
  if (read && key.size() == kRunKeySize && key != noKey()) return key;
  why = !read && fault == kvo::ReadFault::Missing
            ? "no run key at " + place.path +
                  ": the primary master has not started yet, or it runs from another installation"
            : "the file " + place.path + " cannot be read or holds no run key";
  return noKey();
}

// An address of this computer: the loopback network or one of its own.
bool onThisComputer(const std::string& address) {
  if (address.rfind("127.", 0) == 0) return true;
  in_addr want{};
  if (inet_pton(AF_INET, address.c_str(), &want) != 1) return false;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next)
    found = a->ifa_addr && a->ifa_addr->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr == want.s_addr;
  ::freeifaddrs(list);
  return found;
}

// A peer on the master's own computer: the loopback network or the
// master's own address.
bool localPeer(const char* address, const std::string& masterAddress) {
  if (!address) return false;
  const std::string a(address);
  return a.rfind("127.", 0) == 0 || a == masterAddress;
}

}  // namespace

struct VornCluster::Transport {
  zmq::context_t ctx{1};
  // primary
  std::unique_ptr<zmq::socket_t> pub;
  std::thread zap;
  std::atomic<bool> stop{false};
  std::mutex refusedLock;
  std::vector<std::string> refused;  // addresses refused since last look
  std::vector<std::string> allowed;
  std::set<std::string> reported;
  // The peers that named themselves, by role; counted up to what the
  // settings expect of each role.
  std::set<std::string> slaves, panels, secondaries;
  int expectedSlaves = 0, expectedPanels = 0, expectedSecondaries = 0;
  int joined = 0;
  // The run key a local peer must name itself with ("" without one) and
  // its file, removed when the run ends.
  std::string key, keyPath;
  std::string masterAddress;
  // receivers
  std::unique_ptr<zmq::socket_t> sub;
  std::unique_ptr<zmq::socket_t> monitor;
  std::string monitorAddress;

  ~Transport() {
    if (!keyPath.empty()) std::remove(keyPath.c_str());
    stop = true;
    if (zap.joinable()) zap.join();
    if (sub) zmq_socket_monitor(sub->handle(), nullptr, 0);
    monitor.reset();
    sub.reset();
    pub.reset();
    ctx.close();
  }

  // Answers the handshake of every peer: only the configured addresses.
  void serveZap(zmq::socket_t* rep) {
    while (!stop) {
      zmq::pollitem_t item{rep->handle(), 0, ZMQ_POLLIN, 0};
      zmq::poll(&item, 1, std::chrono::milliseconds(50));
      if (!(item.revents & ZMQ_POLLIN)) continue;
      std::vector<zmq::message_t> parts;
      for (;;) {
        zmq::message_t m;
        if (!rep->recv(m, zmq::recv_flags::none)) break;
        const bool more = m.more();
        parts.push_back(std::move(m));
        if (!more) break;
      }
      if (parts.size() < 6) continue;
      const std::string requestId = parts[1].to_string();
      const std::string address = parts[3].to_string();
      bool ok = false;
      for (const std::string& a : allowed) ok = ok || a == address;
      if (!ok) {
        std::lock_guard<std::mutex> lock(refusedLock);
        refused.push_back(address);
      }
      const char* status = ok ? "200" : "400";
      const char* text = ok ? "OK" : "peer not configured";
      rep->send(zmq::buffer(std::string("1.0")), zmq::send_flags::sndmore);
      rep->send(zmq::buffer(requestId), zmq::send_flags::sndmore);
      rep->send(zmq::buffer(std::string(status)), zmq::send_flags::sndmore);
      rep->send(zmq::buffer(std::string(text)), zmq::send_flags::sndmore);
      rep->send(zmq::buffer(std::string()), zmq::send_flags::sndmore);
      rep->send(zmq::buffer(std::string()), zmq::send_flags::none);
    }
  }

  // Counts the peers whose subscriptions name them as a role this run
  // expects; a subscriber that does not name itself is not counted.
  void drainJoins(int timeoutMs) {
    zmq::pollitem_t item{pub->handle(), 0, ZMQ_POLLIN, 0};
    zmq::poll(&item, 1, std::chrono::milliseconds(timeoutMs));
    while (item.revents & ZMQ_POLLIN) {
      zmq::message_t m;
      if (!pub->recv(m, zmq::recv_flags::dontwait)) break;
      kvo::ByteReader r(m.data(), m.size());
      if (r.u8() != 1 || r.remaining() != kJoinTopicSize) continue;  // not a subscription that names
      if (r.view(4) != std::string_view(kJoinMagic, 4) || r.u8() != kJoinVersion) continue;
      const std::uint8_t role = r.u8();
      r.u8();   // cluster id
      r.u64();  // token
      const std::string_view named = r.view(kRunKeySize);
      // A peer on this computer names the run's key; one that cannot is
      // not one of the run's processes. Without a key (never so on a
      // running primary) no local peer counts.
      if (localPeer(zmq_msg_gets(m.handle(), "Peer-Address"), masterAddress) &&
          (key.empty() || named != std::string_view(key)))
        continue;
      const std::string topic(static_cast<const char*>(m.data()) + 1, kJoinTopicSize);
      if (role == static_cast<std::uint8_t>(vorn::Role::Slave))
        slaves.insert(topic);
      else if (role == static_cast<std::uint8_t>(vorn::Role::Panel))
        panels.insert(topic);
      else if (role == static_cast<std::uint8_t>(vorn::Role::Secondary))
        secondaries.insert(topic);
    }
    auto upTo = [](const std::set<std::string>& named, int expected) {
      return std::min(static_cast<int>(named.size()), expected);
    };
    joined = upTo(slaves, expectedSlaves) + upTo(panels, expectedPanels) +
             upTo(secondaries, expectedSecondaries);
  }
};

// ---------------------------------------------------------------- cluster

VornCluster* VornCluster::instance() {
  return &kvo::World::current().slot<VornCluster>([] { return VornCluster(); });
}

VornCluster::VornCluster() = default;

VornCluster::~VornCluster() { close(); }

void VornCluster::close() {
  if (isPrimaryMaster() && !ended_) endRun();
  transport_.reset();
}

bool VornCluster::isMaster() const {
  return settings_.role == vorn::Role::Single || settings_.role == vorn::Role::Primary ||
         settings_.role == vorn::Role::Secondary;
}
bool VornCluster::isPrimaryMaster() const { return settings_.role == vorn::Role::Primary; }
bool VornCluster::isSecondaryMaster() const { return settings_.role == vorn::Role::Secondary; }
bool VornCluster::isSingleMaster() const { return settings_.role == vorn::Role::Single; }
bool VornCluster::isSlave() const { return settings_.role == vorn::Role::Slave; }
bool VornCluster::isPanel() const { return settings_.role == vorn::Role::Panel; }

void VornCluster::report(const std::string& text) {
  report_ = text;
  std::fprintf(stderr, "message: cluster: %s\n", text.c_str());
  TukSysClass::log("cluster: " + text);
}

void VornCluster::readSettings(const char* path) {
  std::string text;
  kvo::ReadFault fault = kvo::ReadFault::Missing;
  if (path == nullptr || !kvo::readFile(kvo::nativePath(path), text, kvo::kTextFileLimit, &fault)) {
    if (kvo::refused(fault)) TukSysClass::fatal(5, path);
    configure(vorn::ClusterSettings());
    return;
  }
  vorn::ClusterSettings s;
  int line = 0;
  std::string why;
  if (!vorn::parseClusterSettings(text, s, line, why))
    TukSysClass::fatal(7, ("pcluster.txt (line " + std::to_string(line) + ": " + why + ")").c_str());
  if (!configure(s)) {
    const std::string detail = "pcluster.txt: " + report_;
    if (keyRefused_) TukSysClass::fatal(kNoRunKeyMessage, detail.c_str());
    TukSysClass::fatal(55, detail.c_str());
  }
}

bool VornCluster::configure(const vorn::ClusterSettings& s) {
  transport_.reset();
  settings_ = s;
  screenAngle = s.screenAngle;
  clusterMode = s.clusterMode;
  copyPort = static_cast<unsigned int>(s.port) + 1;
  frame_ = 0;
  ended_ = false;
  joined_ = false;
  keyRefused_ = false;
  if (s.role == vorn::Role::Single) return true;

  auto t = std::make_unique<Transport>();
  try {
    if (s.role == vorn::Role::Primary) {
      // Without a list only processes on the master's own computer (its
      // configured address) may join.
      t->allowed = s.peers.empty() ? std::vector<std::string>{s.masterAddress} : s.peers;
      // The handshake handler must be listening before any peer connects.
      auto rep = std::make_shared<zmq::socket_t>(t->ctx, zmq::socket_type::rep);
      rep->bind("inproc://zeromq.zap.01");
      Transport* tp = t.get();
      t->zap = std::thread([tp, rep]() mutable {
        tp->serveZap(rep.get());
        rep->set(zmq::sockopt::linger, 0);
        rep.reset();
      });
      t->expectedSlaves = s.slaves;
      t->expectedPanels = s.panels;
      t->expectedSecondaries = s.secondaries;
      t->pub = std::make_unique<zmq::socket_t>(t->ctx, zmq::socket_type::xpub);
      t->pub->set(zmq::sockopt::xpub_verbose, 1);
      t->pub->set(zmq::sockopt::zap_domain, "kvo");
      t->pub->set(zmq::sockopt::sndhwm, 1000);
      t->pub->set(zmq::sockopt::linger, 2000);
      if (s.port == 0) {
        // A port the system chooses, free by construction; the settings
        // then carry it for the peers.
        t->pub->bind("tcp://" + s.masterAddress + ":*");
        const std::string bound = t->pub->get(zmq::sockopt::last_endpoint);
        settings_.port = std::atoi(bound.c_str() + bound.rfind(':') + 1);
        copyPort = static_cast<unsigned int>(settings_.port) + 1;
      } else {
        t->pub->bind(endpoint(s.masterAddress, s.port));
      }
      // Once the port is ours: a key under it is this run's. Without one
      // the cluster does not start: a peer on this computer could not be
      // told from another account's program.
      t->masterAddress = s.masterAddress;
      const KeyPlace place = runKeyPlace(settings_.port);
      if (!place.path.empty()) t->key = makeRunKey(place.path);
      if (t->key.empty()) {
        keyRefused_ = true;
        report("no run key: " + (place.path.empty() ? place.fault : "cannot write " + place.path));
        return false;
      }
      t->keyPath = place.path;
      if (!place.runFault.empty())
        TukSysClass::tukBox(kRunKeyElsewhereMessage, 0, 1,
                            (place.runFault + "; the key is kept in " + place.path).c_str());
    } else {
      t->sub = std::make_unique<zmq::socket_t>(t->ctx, zmq::socket_type::sub);
      t->sub->set(zmq::sockopt::rcvhwm, 1000);
      t->sub->set(zmq::sockopt::maxmsgsize, static_cast<int64_t>(vorn::kMaxFrameBytes));
      t->sub->set(zmq::sockopt::linger, 0);
      t->sub->set(zmq::sockopt::subscribe, "");
      // Counted by the primary only once it has named itself; on the
      // master's computer only with the run's key, so a process without
      // one is told why.
      std::string why;
      const std::string key = readRunKey(s.port, why);
      if (key == noKey() && onThisComputer(s.masterAddress))
        report(why + "; the primary master does not count this process");
      t->sub->set(zmq::sockopt::subscribe,
                  joinTopic(s.role, s.id,
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(this),
                            key));
      t->monitorAddress = "inproc://kvo-cluster-monitor-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
      if (zmq_socket_monitor(t->sub->handle(), t->monitorAddress.c_str(),
                             ZMQ_EVENT_HANDSHAKE_FAILED_AUTH | ZMQ_EVENT_HANDSHAKE_FAILED_PROTOCOL |
                                 ZMQ_EVENT_HANDSHAKE_FAILED_NO_DETAIL) != 0)
        throw zmq::error_t();
      t->monitor = std::make_unique<zmq::socket_t>(t->ctx, zmq::socket_type::pair);
      t->monitor->connect(t->monitorAddress);
      std::string ep = "tcp://";
      if (!s.localAddress.empty()) ep += s.localAddress + ":0;";
      ep += s.masterAddress + ":" + std::to_string(s.port);
      t->sub->connect(ep);
    }
  } catch (const zmq::error_t& e) {
    report(std::string("cannot open ") + endpoint(s.masterAddress, s.port) + ": " + e.what());
    t.reset();
    return false;
  }
  transport_ = std::move(t);
  return true;
}

int VornCluster::frameWaitMs() const {
  return kvo::scaledMs(frame_ == 0 ? firstFrameTimeoutMs : frame_ == 1 ? firstDrawTimeoutMs : lossTimeoutMs);
}

int VornCluster::joinWaitMs() const { return kvo::scaledMs(joinTimeoutMs); }

int VornCluster::joinedPeers() const { return transport_ ? transport_->joined : 0; }

void VornCluster::addAction(ClusterAction* action) {
  if (action == nullptr) return;
  osg::ref_ptr<ClusterAction> keep(action);
  if (!isSingleMaster() && !isPrimaryMaster()) return;
  queue_.push_back(keep);
}

void VornCluster::addAction(const ClusterAction& action) { addAction(new ClusterAction(action)); }

void VornCluster::addActiveObject(ISerializable* object, bool flag) {
  if (object == nullptr) return;
  auto e = std::make_unique<Entry>();
  e->object = object;
  e->flag = flag;
  e->converter.setName("object " + std::to_string(objects_.size()));
  objects_.push_back(std::move(e));
}

void VornCluster::runActions(osgViewer::CompositeViewer* viewer) {
  sent_.clear();
  sent_.swap(queue_);
  // Actions queued while these run go to the next frame.
  for (const osg::ref_ptr<ClusterAction>& a : sent_)
    if (handler_.valid()) handler_->handleAction(viewer, a.get());
}

void VornCluster::publishFrame(double time, const osg::Matrixd* view) {
  // Every master writes its objects each frame, so a writer behaves the
  // same with or without listeners; only the primary sends the bytes.
  const bool send = isPrimaryMaster() && transport_;
  for (auto& e : objects_) {
    e->converter.reset();
    e->object->write(&e->converter);
  }
  if (send) {
    vorn::FrameWriter w(wire_, vorn::FrameKind::Frame, frame_ + 1, time);
    w.actions(static_cast<std::uint32_t>(sent_.size()));
    for (const osg::ref_ptr<ClusterAction>& a : sent_)
      w.action(a->id, a->data, a->data ? static_cast<size_t>(a->size) : 0);
    w.objects(static_cast<std::uint32_t>(objects_.size()));
    for (const auto& e : objects_) w.object(e->converter.bytes().data(), e->converter.size());
    w.panel(dataConverter.bytes().data(), dataConverter.size());
    w.view(view ? view->ptr() : nullptr);
  }
  sent_.clear();
  dataConverter.reset();
  ++frame_;
  if (!send) return;

  Transport& t = *transport_;
  if (!joined_) {
    joined_ = true;
    const int expected = settings_.slaves + settings_.panels + settings_.secondaries;
    const auto deadline = Clock::now() + std::chrono::milliseconds(joinWaitMs());
    while (t.joined < expected && msLeft(deadline) > 0) t.drainJoins(std::min(50, msLeft(deadline)));
    if (t.joined < expected)
      report(std::to_string(t.joined) + " of " + std::to_string(expected) +
             " processes joined; the run goes on without the others");
  } else {
    t.drainJoins(0);
  }
  {
    std::lock_guard<std::mutex> lock(t.refusedLock);
    // Each address once: a refused peer may keep knocking.
    for (const std::string& a : t.refused)
      if (t.reported.insert(a).second) report("refused a peer at " + a + ": not configured");
    t.refused.clear();
  }
  // Never blocks: a slave that is gone or too slow only loses frames.
  try {
    t.pub->send(zmq::buffer(wire_), zmq::send_flags::dontwait);
  } catch (const zmq::error_t&) {
  }
}

void VornCluster::endRun() {
  if (ended_) return;
  ended_ = true;
  if (!isPrimaryMaster() || !transport_) return;
  vorn::FramePayload f;
  f.kind = vorn::FrameKind::End;
  f.frame = frame_ + 1;
  const std::string bytes = vorn::encodeFrame(f);
  try {
    transport_->pub->send(zmq::buffer(bytes), zmq::send_flags::dontwait);
  } catch (const zmq::error_t&) {
  }
}

VornCluster::Receive VornCluster::receiveFrame(osgViewer::CompositeViewer* viewer, int timeoutMs,
                                               double* time, osg::Matrixd* view) {
  if (ended_) return Receive::End;
  if (!transport_ || !transport_->sub) return Receive::Nothing;
  Transport& t = *transport_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    zmq::pollitem_t items[2] = {{t.sub->handle(), 0, ZMQ_POLLIN, 0},
                                {t.monitor->handle(), 0, ZMQ_POLLIN, 0}};
    zmq::poll(items, 2, std::chrono::milliseconds(msLeft(deadline)));
    if (items[1].revents & ZMQ_POLLIN) {
      zmq::message_t ev;
      (void)t.monitor->recv(ev, zmq::recv_flags::dontwait);
      const std::uint16_t event = kvo::ByteReader(ev.data(), ev.size()).u16();
      while (ev.more()) {
        zmq::message_t rest;
        if (!t.monitor->recv(rest, zmq::recv_flags::dontwait)) break;
        ev.move(rest);
      }
      const std::string at = endpoint(settings_.masterAddress, settings_.port);
      report(event == ZMQ_EVENT_HANDSHAKE_FAILED_AUTH
                 ? "refused by the master at " + at
                 : "the peer at " + at + " is not a cluster master");
      ended_ = true;
      return Receive::Lost;
    }
    if (items[0].revents & ZMQ_POLLIN) {
      zmq::message_t m;
      if (!t.sub->recv(m, zmq::recv_flags::dontwait)) continue;
      // The streams stay in the message while the frame is applied.
      vorn::FrameView& f = received_;
      std::string why;
      if (!vorn::decodeFrame(m.data(), m.size(), f, &why)) {
        report("bad frame from the master: " + why);
        ended_ = true;
        return Receive::Lost;
      }
      if (f.kind == vorn::FrameKind::End) {
        report("the master ended the run");
        ended_ = true;
        return Receive::End;
      }
      if (frame_ == 0 && f.frame != 1) {
        report("joined late: the first frame received is " + std::to_string(f.frame));
        ended_ = true;
        return Receive::Lost;
      }
      if (frame_ != 0 && f.frame != frame_ + 1) {
        report("frames lost: expected " + std::to_string(frame_ + 1) + ", received " +
               std::to_string(f.frame));
        ended_ = true;
        return Receive::Lost;
      }
      frame_ = f.frame;
      applyFrame(viewer, f);
      if (time) *time = f.time;
      if (view && f.hasView) *view = osg::Matrixd(f.view);
      return Receive::Frame;
    }
    if (msLeft(deadline) == 0) return Receive::Nothing;
  }
}

void VornCluster::applyFrame(osgViewer::CompositeViewer* viewer, const vorn::FrameView& f) {
  for (const vorn::FrameView::Action& fa : f.actions) {
    osg::ref_ptr<ClusterAction> a =
        new ClusterAction(fa.id, fa.data.data(), static_cast<int>(fa.data.size()));
    if (handler_.valid()) handler_->handleAction(viewer, a.get());
  }
  // A panel holds no active objects; it reads the panel stream only.
  if (!isPanel() && f.objects.size() != objects_.size() && f.objects.size() != lastObjectMismatch_) {
    lastObjectMismatch_ = f.objects.size();
    report("the master sends " + std::to_string(f.objects.size()) + " active objects, " +
           std::to_string(objects_.size()) + " are registered here");
  }
  for (size_t i = 0; i < objects_.size(); ++i) {
    Entry& e = *objects_[i];
    const std::string_view bytes = i < f.objects.size() ? f.objects[i] : std::string_view();
    e.converter.load(bytes.data(), bytes.size());
    e.object->read(&e.converter);
  }
  dataConverter.load(f.panel.data(), f.panel.size());
}
