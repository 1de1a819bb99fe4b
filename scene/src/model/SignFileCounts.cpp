// The counts at the head of the scene's sign file (".kvo4").
#include <cstdio>
#include <string>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo/streams.h>
#include <kvo1parm/Kvo1ParmClass.h>
#include <scene/Kvo1MakeClass.h>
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
  std::string head;
  const bool ok = kvo::readStream(f, 16, head);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  if (!ok) return -1;
  kvo::ByteReader in(head);
  const std::int64_t z1 = in.i32At(4);
  const std::int64_t t1 = in.i32At(8);
  const std::int64_t zr = in.i32At(12);
  // The counts size the sign arrays: they must describe records that fit
  // in the file (pairs of 2 bytes, references of 2, posts of 32).
  if (z1 < -1 || t1 < -1 || zr < -1) return -1;
  if (16 + 2 * (t1 + 1) + 2 * (zr + 1) + 32 * (z1 + 1) > static_cast<std::int64_t>(size)) return -1;
  *nT1 = static_cast<int>(t1);
  *nZref = static_cast<int>(zr);
  return static_cast<int>(z1);
}
