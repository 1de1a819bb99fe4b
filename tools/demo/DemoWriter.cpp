/*
 * Turns strings, pixels, samples and scene nodes into files under one root folder, and runs the
 * registered steps that ask for them. The file writers resolve a relative name with path(), make
 * its folder, then either count the file or call fail(), which prints a message and clears the ok
 * flag for good. A failure does not stop the run; it shows in what runSteps returns.
 */
#include "DemoWriter.h"

#include <sys/stat.h>

#include <osg/Geode>
#include <osg/Image>
#include <osg/ShapeDrawable>
#include <osgDB/FileNameUtils>
#include <osgDB/WriteFile>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <kvo/bytes.h>
#include <kvo/files.h>

namespace demo {

DemoWriter::DemoWriter(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  // Started in /tmp, "demo//" becomes "/tmp/demo". If the current folder cannot be read, the root
  // stays relative.
  if (!root_.empty() && root_[0] != '/') {
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) root_ = std::string(buf) + "/" + root_;
  }
  kvo::makeDirs(root_);
}

InFolder::InFolder(const std::string& dir) {
  char buf[4096];
  old_ = ::getcwd(buf, sizeof buf) ? buf : ".";
  // A failed change leaves the working folder as it was, so test ok() before using relative names.
  ok_ = ::chdir(dir.c_str()) == 0;
}

InFolder::~InFolder() { (void)::chdir(old_.c_str()); }

std::string DemoWriter::path(const std::string& rel) const { return root_ + "/" + rel; }

void DemoWriter::fail(const std::string& what) {
  std::fprintf(stderr, "kvo_make_demo: cannot write %s\n", what.c_str());
  ok_ = false;
}

void DemoWriter::dir(const std::string& rel) {
  if (!kvo::makeDirs(path(rel))) fail(rel);
}

// text(), int32s() and wav() end here. A folder that cannot be made is not reported on its own; it
// shows when the write into it fails.
void DemoWriter::binary(const std::string& rel, const std::string& bytes) {
  const std::string p = path(rel);
  const std::string parent = osgDB::getFilePath(p);
  if (!parent.empty()) kvo::makeDirs(parent);
  if (!kvo::writeFileAtomic(p, bytes)) return fail(rel);
  ++files_;
}

void DemoWriter::text(const std::string& rel, const std::string& contents) { binary(rel, contents); }

void DemoWriter::int32s(const std::string& rel, const std::vector<std::int32_t>& values) {
  std::string bytes;
  kvo::ByteWriter out(bytes);
  for (auto v : values) out.i32(v);
  binary(rel, bytes);
}

void DemoWriter::image(const std::string& rel, int w, int h, const osg::Vec4& colour) {
  osg::ref_ptr<osg::Image> img = new osg::Image;
  img->allocateImage(w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE);
  unsigned char* d = img->data();
  // Channels are expected in 0..1 and are cut, not rounded: 0.5 gives 127.
  for (int i = 0; i < w * h; ++i) {
    d[4 * i + 0] = static_cast<unsigned char>(colour.r() * 255.0f);
    d[4 * i + 1] = static_cast<unsigned char>(colour.g() * 255.0f);
    d[4 * i + 2] = static_cast<unsigned char>(colour.b() * 255.0f);
    d[4 * i + 3] = static_cast<unsigned char>(colour.a() * 255.0f);
  }
  std::string p = path(rel);
  kvo::makeDirs(osgDB::getFilePath(p));
  const std::string ext = osgDB::getLowerCaseFileExtension(p);
  const bool alias = ext == "dnz" || ext == "dnw";
  const bool noAlpha = ext == "jpg" || ext == "jpeg" || ext == "bmp";
  if (noAlpha) {
    osg::ref_ptr<osg::Image> rgb = new osg::Image;
    rgb->allocateImage(w, h, 1, GL_RGB, GL_UNSIGNED_BYTE);
    // d points into the RGBA image, so img may be replaced only after this loop. Rows are packed
    // without padding, which puts pixel i at 3 * i whatever the width.
    for (int i = 0; i < w * h; ++i) std::memcpy(rgb->data() + 3 * i, d + 4 * i, 3);
    img = rgb;
  }
  // The image plugin is chosen by extension, so "a.dnw" is first written as "a.dnw.dds" and then
  // renamed.
  const std::string target = alias ? p + ".dds" : p;
  if (!osgDB::writeImageFile(*img, target)) return fail(rel);
  if (alias && std::rename(target.c_str(), p.c_str()) != 0) return fail(rel);
  ++files_;
}

// Alpha is not dropped here, so the caller's pixel format has to suit the extension.
void DemoWriter::image(const std::string& rel, const osg::Image& img) {
  const std::string p = path(rel);
  kvo::makeDirs(osgDB::getFilePath(p));
  const std::string ext = osgDB::getLowerCaseFileExtension(p);
  const bool alias = ext == "dnz" || ext == "dnw";
  const std::string target = alias ? p + ".dds" : p;
  if (!osgDB::writeImageFile(img, target)) return fail(rel);
  if (alias && std::rename(target.c_str(), p.c_str()) != 0) return fail(rel);
  ++files_;
}

void DemoWriter::wav(const std::string& rel, double seconds, const std::function<double(double)>& f) {
  constexpr std::uint32_t kRate = 22050;
  const std::uint32_t n = static_cast<std::uint32_t>(seconds * kRate);
  std::string pcm;
  pcm.reserve(n * 2);
  kvo::ByteWriter samples(pcm);
  for (std::uint32_t i = 0; i < n; ++i) {
    double v = f(double(i) / kRate);
    v = v > 1.0 ? 1.0 : v < -1.0 ? -1.0 : v;
    // After the clip, full scale is 32000, which stays inside the 16-bit limit of 32767.
    samples.i16(static_cast<std::int16_t>(std::lround(v * 32000.0)));
  }
  std::string out;
  kvo::ByteWriter head(out);
  head.bytes("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 of header less 8, plus the samples. Half a
  // second is 11025 samples or 22050 bytes, giving 22086. Both sizes need the samples made first.
  head.u32(static_cast<std::uint32_t>(36 + pcm.size()));
  head.bytes("WAVEfmt ");
  head.u32(16);
  head.u16(1);  // PCM
  head.u16(1);  // one channel
  head.u32(kRate);
  head.u32(kRate * 2);
  head.u16(2);   // 2 bytes a frame
  head.u16(16);  // 16 bits
  head.bytes("data");
  head.u32(static_cast<std::uint32_t>(pcm.size()));
  binary(rel, out + pcm);
}

void DemoWriter::model(const std::string& rel, osg::Node* node) {
  const std::string p = path(rel);
  kvo::makeDirs(osgDB::getFilePath(p));
  if (!node || !osgDB::writeNodeFile(*node, p)) return fail(rel);
  ++files_;
}

void DemoWriter::copy(const std::string& rel, const std::string& from) {
  const std::string p = path(rel);
  kvo::makeDirs(osgDB::getFilePath(p));
  if (!kvo::copyFile(from, p)) return fail(rel + " (from " + from + ")");
  ++files_;
}

void DemoWriter::executable(const std::string& rel, const std::string& from) {
  copy(rel, from);
  ::chmod(path(rel).c_str(), 0755);
}

namespace {
struct Step {
  const char* name;
  int order;
  StepFunction fn;
};
// A function-local static is built on first use, so steps can register during static
// initialisation, whose order between source files is not fixed.
std::vector<Step>& steps() {
  static std::vector<Step> s;
  return s;
}
}  // namespace

bool registerStep(const char* name, int order, StepFunction fn) {
  steps().push_back({name, order, fn});
  return true;
}

bool runSteps(DemoWriter& w) {
  std::vector<Step> s = steps();
  // Equal orders keep their registration order, which is not fixed between source files, so steps
  // that depend on one another need different numbers.
  std::stable_sort(s.begin(), s.end(), [](const Step& a, const Step& b) { return a.order < b.order; });
  for (const Step& step : s) {
    const int before = w.filesWritten();
    step.fn(w);
    std::printf("kvo_make_demo: %-12s %d files\n", step.name, w.filesWritten() - before);
  }
  return w.ok();
}

std::string programDir() {
  char buf[4096];
  // readlink adds no terminator, so the string below is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

osg::ref_ptr<osg::Node> boxModel(float sx, float sy, float sz, const osg::Vec4& colour) {
  // The centre is raised by half the height to put the underside at z = 0.
  osg::ref_ptr<osg::ShapeDrawable> box =
      new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, sz / 2), sx, sy, sz));
  box->setColor(colour);
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  geode->addDrawable(box);
  return geode;
}

}  // namespace demo
