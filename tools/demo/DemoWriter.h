#pragma once
// Building blocks of the demo-installation generator: text, binary,
// image and model files written under one installation folder.
#include <osg/Image>
#include <osg/Node>
#include <osg/Vec4>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

class DemoWriter {
 public:
  // A relative root is taken from the current folder once: steps that
  // change into the root (InFolder) still write where the rest lands.
  explicit DemoWriter(std::string root);

  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const;

  // Every writer creates the folders it needs and counts what it wrote.
  void dir(const std::string& rel);
  void text(const std::string& rel, const std::string& contents);
  void binary(const std::string& rel, const std::string& bytes);
  void int32s(const std::string& rel, const std::vector<std::int32_t>& values);
  // A solid image of size w x h, in the format the extension names; ".dnz"
  // and ".dnw" are written as dds.
  void image(const std::string& rel, int w, int h, const osg::Vec4& colour);
  // A generated image, written as image() writes a solid one.
  void image(const std::string& rel, const osg::Image& img);
  void model(const std::string& rel, osg::Node* node);
  // A 16-bit mono wav file at 22050 Hz from f, a function of time
  // (seconds) giving -1..1 (clipped), lasting seconds.
  void wav(const std::string& rel, double seconds, const std::function<double(double)>& f);
  void copy(const std::string& rel, const std::string& from);
  void executable(const std::string& rel, const std::string& from);

  int filesWritten() const { return files_; }
  bool ok() const { return ok_; }
  // A step that could not make a file reports it here.
  void fail(const std::string& what);

 private:
  std::string root_;
  int files_ = 0;
  bool ok_ = true;
};

// Changes into a folder for the builders that read and write a scene's
// files in the working folder; the old one comes back at scope end.
class InFolder {
 public:
  explicit InFolder(const std::string& dir);
  ~InFolder();
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// A part of the demo installation. Each subsystem's part lives in its own
// "<area>_demo.cpp" and registers itself:
//   static const bool registered = demo::registerStep("town", 20, &writeTown);
// Steps run in ascending order.
using StepFunction = void (*)(DemoWriter&);
bool registerStep(const char* name, int order, StepFunction fn);
// Runs every registered step; false when a step could not write its files.
bool runSteps(DemoWriter& w);

// The folder of the running program (where the stand-ins lie beside it).
std::string programDir();

// A box of the given size standing on the ground at its centre.
osg::ref_ptr<osg::Node> boxModel(float sx, float sy, float sz, const osg::Vec4& colour);

}  // namespace demo
