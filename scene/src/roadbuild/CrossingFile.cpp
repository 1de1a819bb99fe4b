#include "CrossingFile.h"

#include <cstdio>

#include "kvo/paths.h"

namespace kvo1make {

bool hasSignCrossingFile(const std::string& dir) {
  std::FILE* f = std::fopen(kvo::nativePath(dir + kSignCrossingFile).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string crossingFile(const std::string& dir, bool signFile) {
  if (signFile && hasSignCrossingFile(dir)) return kvo::nativePath(dir + kSignCrossingFile);
  return kvo::nativePath(dir + kRoadCrossingFile);
}

}  // namespace kvo1make
