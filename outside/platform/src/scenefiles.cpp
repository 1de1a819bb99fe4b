/*
 * Keeps OpenSceneGraph from opening anything found on disk that is not a regular file. A read
 * callback set on the osgDB registry checks the reads that pass through it, including those a
 * reader makes for further files. The node and image loaders install it, check their own file and
 * then call osgDB; shaders are read as plain text without osgDB.
 */
#include <kvo/scenefiles.h>

#include <osgDB/Callbacks>
#include <osgDB/FileUtils>
#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <kvo/files.h>

namespace kvo {

namespace {

using RR = osgDB::ReaderWriter::ReadResult;

// A name that is found but is no regular file is refused unread; a name
// that is not found as a file (an archive member, a pseudo-loader's name)
// goes on to the reader, whose own reads come back here.
bool refusedUnread(const std::string& name, const osgDB::Options* options) {
  const std::string found = osgDB::findDataFile(name, options);
  return !found.empty() && !isRegularFile(found);
}

// Each override either returns a read error without opening the file or hands over to the base
// class, which does the registry's usual read.
class RegularFilesOnly : public osgDB::ReadFileCallback {
 public:
  RR readObject(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readObject(f, o);
  }
  RR readImage(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readImage(f, o);
  }
  RR readHeightField(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readHeightField(f, o);
  }
  RR readNode(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readNode(f, o);
  }
  RR readShader(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readShader(f, o);
  }
  RR readScript(const std::string& f, const osgDB::Options* o) override {
    return refusedUnread(f, o) ? RR(RR::ERROR_IN_READING_FILE) : ReadFileCallback::readScript(f, o);
  }
};

// Gives the check and the read the same options, and so the same search paths. The result may
// still be null when the registry has none.
const osgDB::Options* orRegistry(const osgDB::Options* options) {
  return options ? options : osgDB::Registry::instance()->getOptions();
}

}  // namespace

void guardSceneGraphReads() {
  osgDB::Registry* r = osgDB::Registry::instance();
  // The cast also yields null when no callback is set, so the first call installs one and later
  // calls change nothing. A callback of another type is replaced. The registry holds a counted
  // reference and so owns the new object.
  if (!dynamic_cast<RegularFilesOnly*>(r->getReadFileCallback())) r->setReadFileCallback(new RegularFilesOnly);
}

std::string sceneFileToRead(const std::string& name, const osgDB::Options* options) {
  const std::string found = osgDB::findDataFile(name, orRegistry(options));
  return !found.empty() && isRegularFile(found) ? found : std::string();
}

osg::ref_ptr<osg::Node> readNodeFile(const std::string& name, const osgDB::Options* options) {
  guardSceneGraphReads();
  const osgDB::Options* o = orRegistry(options);
  // Stricter than the callback: a name not found as a regular file ends here, so an archive member
  // or pseudo-loader name cannot be asked for directly.
  if (sceneFileToRead(name, o).empty()) return nullptr;
  return osgDB::readRefNodeFile(name, o);
}

osg::ref_ptr<osg::Image> readImageFile(const std::string& name, const osgDB::Options* options) {
  guardSceneGraphReads();
  const osgDB::Options* o = orRegistry(options);
  if (sceneFileToRead(name, o).empty()) return nullptr;
  return osgDB::readRefImageFile(name, o);
}

osg::ref_ptr<osg::Shader> readShaderFile(osg::Shader::Type type, const std::string& path, std::size_t limit) {
  std::string source;
  // An empty file counts as a failure, like an unreadable one.
  if (!readFile(path, source, limit) || source.empty()) return nullptr;
  osg::ref_ptr<osg::Shader> shader = new osg::Shader(type, source);
  // A shader built from source text knows no file, so the name is set by hand.
  shader->setFileName(path);
  return shader;
}

}  // namespace kvo
