#include <scene/CrossingFile.h>

#include <cstdio>

#include <kvo/files.h>
#include <kvo/paths.h>

namespace kvo1make {

bool hasSignCrossingFile(const std::string& dir) {
  // Asked without opening it: a FIFO of that name would block an open. Its
  // reader refuses what is no regular file.
  return kvo::fileExists(kvo::nativePath(dir + kSignCrossingFile));
}

std::string crossingFile(const std::string& dir, bool signFile) {
  if (signFile && hasSignCrossingFile(dir)) return kvo::nativePath(dir + kSignCrossingFile);
  return kvo::nativePath(dir + kRoadCrossingFile);
}

}  // namespace kvo1make
