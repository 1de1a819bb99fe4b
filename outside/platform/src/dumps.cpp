/*
 * Writes a dump only where a regular file already stands, so creating that file is what switches
 * the dump on.
 */
#include <kvo/dumps.h>

#include <sys/stat.h>

#include <kvo/files.h>

namespace kvo {

bool dumpRequested(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

DumpWrite writeDump(const std::string& path, const std::string& text) {
  if (!dumpRequested(path)) return DumpWrite::Off;
  return writeFileAtomic(path, text) ? DumpWrite::Written : DumpWrite::Failed;
}

}  // namespace kvo
