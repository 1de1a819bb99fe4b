#pragma once
// The processes of one run as one cluster.
//
// A single master runs alone in its process, without any network. A
// primary master publishes, once per frame, the frame number, time, the
// actions queued for that frame, the bytes of every active object, the
// panel stream and its main view; slaves, the panel and a secondary master
// take the frames in order and apply them. Only peers at the configured
// addresses may join, and every frame is checked whole before it is used.
//
// Every process runs the frame's actions, in the order queued, through the
// installed handler on its main thread, before its own event traversal; the
// primary runs its own actions in the frame it publishes them with.
#include <osg/Referenced>
#include <osg/ref_ptr>
#include <osg/Matrixd>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cluster/ClusterFrame.h>
#include <cluster/ClusterSettings.h>
#include <cluster/DataConverter.h>

namespace osgViewer {
class CompositeViewer;
}

// An object whose state the master sends every frame. Slot 0 write,
// slot 1 read.
class ISerializable {
 public:
  virtual void write(DataConverter* converter) = 0;
  virtual void read(DataConverter* converter) = 0;
  virtual ~ISerializable() = default;
};

// A command for every process with its own copy of the payload.
class ClusterAction : public osg::Referenced {
 public:
  explicit ClusterAction(int id = 0, const char* data = nullptr, int size = 0);
  ClusterAction(const ClusterAction& other);
  ClusterAction& operator=(const ClusterAction&) = delete;

  virtual void write(DataConverter* converter);
  // Takes id, size and payload; false (action unchanged) on a short stream.
  virtual bool read(DataConverter* converter);

  int id = 0;
  char* data = nullptr;  // null when size is 0
  int size = 0;

  // Public: an action may also be built on the stack and queued by copy.
  ~ClusterAction() override;

 protected:
  void assign(int id, const char* data, int size);
};

class ClusterActionHandler : public osg::Referenced {
 public:
  virtual void handleAction(osgViewer::CompositeViewer* viewer, ClusterAction* action) = 0;

 protected:
  ~ClusterActionHandler() override = default;
};

// Called once at the primary master's start-up with the master's address
// and the cluster's copy port. Every process reads the scene from its own
// working folder, so nothing needs to be copied; answers true.
class FileCopy {
 public:
  static bool copy(std::string address, unsigned int port);
};

class VornCluster {
 public:
  static VornCluster* instance();

  VornCluster();
  ~VornCluster();
  VornCluster(const VornCluster&) = delete;
  VornCluster& operator=(const VornCluster&) = delete;

  // Reads "pcluster.txt". A missing file leaves a single master (the
  // program reports the missing file itself); a malformed one, or a
  // cluster that cannot start, is a fatal numbered message.
  void readSettings(const char* path);
  void readSettings(const std::string& path) { readSettings(path.c_str()); }
  // Takes settings directly; false (with a report) when the transport
  // cannot start, or a primary can make no run key. A primary given port 0
  // listens on a port the system chooses, which settings().port then
  // tells. A primary whose installation's run folder cannot hold the key
  // says so (a numbered message) and keeps it in a private folder of its
  // account; a process on the master's computer that finds no key reports
  // why.
  bool configure(const vorn::ClusterSettings& settings);
  const vorn::ClusterSettings& settings() const { return settings_; }

  bool isMaster() const;
  bool isPrimaryMaster() const;
  bool isSecondaryMaster() const;
  bool isSingleMaster() const;
  bool isSlave() const;
  bool isPanel() const;
  int getId() const { return settings_.id; }
  std::string getIP() const { return settings_.masterAddress; }
  int getNumSlaves() const { return settings_.slaves; }
  // The number of instrument panels of the run (0 or 1).
  int getNumPanels() const { return settings_.panels; }

  // Queues an action for the next frame of every process. On a process
  // that receives frames the call is dropped: the primary's handler queues
  // the same action, and its copy arrives in the same frame.
  void addAction(ClusterAction* action);
  void addAction(const ClusterAction& action);
  // Registration order must be the same on every process.
  void addActiveObject(ISerializable* object, bool flag = false);
  size_t activeObjectCount() const { return objects_.size(); }

  void setActionHandler(ClusterActionHandler* handler) { handler_ = handler; }
  ClusterActionHandler* getActionHandler() const { return handler_.get(); }

  // --- frame steps (the cluster viewer calls them) ---
  // A master: runs the actions queued until now, in order; they go out
  // with this frame.
  void runActions(osgViewer::CompositeViewer* viewer);
  // A master: writes every active object and the panel stream and
  // publishes the frame (the primary; a single master keeps nothing).
  void publishFrame(double time, const osg::Matrixd* view);
  // A receiving process: waits up to timeoutMs for the next frame and
  // applies it (actions through the handler, then the active objects and
  // the panel stream).
  enum class Receive { Frame, End, Nothing, Lost };
  Receive receiveFrame(osgViewer::CompositeViewer* viewer, int timeoutMs, double* time = nullptr,
                       osg::Matrixd* view = nullptr);
  // A primary master: tells the other processes that the run has ended.
  void endRun();
  // Ends the run if this process leads it and closes the connections,
  // waiting for what is still queued to go out.
  void close();

  std::uint64_t frameNumber() const { return frame_; }
  // How long a receiver waits now: for the first frame; for the second,
  // which follows the master's first drawing (it compiles the whole world,
  // minutes on a slow machine); then for each next one. Times the time
  // scale ($KVO_TIME_SCALE), as is the join wait.
  int frameWaitMs() const;
  int joinWaitMs() const;
  // Peers that joined a primary master.
  int joinedPeers() const;
  // Reports a cluster event on standard error and in the log; the last
  // one stays readable.
  void report(const std::string& text);
  const std::string& lastReport() const { return report_; }

  float screenAngle = 0.0f;
  int clusterMode = 0;
  unsigned int copyPort = 0;
  // The panel stream: the master writes it during its frame, the panel
  // reads it during its own.
  DataConverter dataConverter{"panel"};

  // Waits, in milliseconds before the time scale: how long the primary
  // waits for its slaves and panel before the first frame; how long a
  // receiver waits for the first frame, for the second (see frameWaitMs)
  // and, after them, for each next.
  int joinTimeoutMs = 20000;
  int firstFrameTimeoutMs = 60000;
  int firstDrawTimeoutMs = 180000;
  int lossTimeoutMs = 30000;

 private:
  struct Transport;
  struct Entry {
    ISerializable* object;
    bool flag;
    DataConverter converter;
    bool reported = false;
  };
  void applyFrame(osgViewer::CompositeViewer* viewer, const vorn::FrameView& frame);

  vorn::ClusterSettings settings_;
  std::vector<osg::ref_ptr<ClusterAction>> queue_;
  std::vector<std::unique_ptr<Entry>> objects_;
  osg::ref_ptr<ClusterActionHandler> handler_;
  std::vector<osg::ref_ptr<ClusterAction>> sent_;  // this frame's actions
  std::unique_ptr<Transport> transport_;
  // Kept from frame to frame so that neither side allocates per frame:
  // the primary's wire bytes, a receiver's decoded frame.
  std::string wire_;
  vorn::FrameView received_;
  std::uint64_t frame_ = 0;
  bool ended_ = false;
  bool joined_ = false;
  bool keyRefused_ = false;  // the last configure failed for want of a run key
  size_t lastObjectMismatch_ = 0;
  std::string report_;
};
