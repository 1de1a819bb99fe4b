// The counts at the head of the scene's sign file (".kvo4").
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/streams.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
#include <scene/SignCodec.h>
#include "model/ParmLink.h"

using namespace kvo1make;

namespace {
// A scene name from the parameters: a drive path, or a name inside the
// working folder.
bool signFilePath(const char* sceneName, std::string& out) {
  const std::string name = std::string(sceneName) + ".kvo4";
  const bool drive = name.size() > 2 && name[1] == ':';
  if (!drive && !kvo::isContainedName(name)) return false;
  out = kvo::nativePath(name);
  return true;
}
}  // namespace

int Kvo1MakeClass::KVOreadLenZ1(int* nT1, int* nZref) {
  *nT1 = -1;
  *nZref = -1;
  Kvo1ParmClass& parm = roadParm();
  parm.KVOflagParm();
  std::string path;
  if (!signFilePath(parm.sceneName, path)) return -1;
  std::FILE* f = kvo::openRegularFile(path);
  if (!f) return -1;
  std::string bytes;
  const bool read = kvo::readRest(f, bytes, kvo::kReadLimit);
  std::fclose(f);
  if (!read) return -1;
  // The counts size the sign arrays: a head the codec refuses, or counts
  // of more records than the file holds, size nothing.
  const Parsed<SignFileHead> head = parseSignFileHead(bytes);
  if (!head.ok()) return -1;
  *nT1 = head.file.lastPair;
  *nZref = head.file.lastRef;
  return head.file.lastPost;
}
