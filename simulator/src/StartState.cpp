/*
 * Resolves the system folder and program files to native paths; an empty answer from the search
 * means that no such program exists.
 */
#include "StartState.h"

#include "kvo/files.h"
#include "kvo/paths.h"

std::string systemFolder(char drive) {
  std::string p = kvo::nativePath(std::string(1, drive) + ":\\zelvarin");
  // The closing slash lets callers append a name directly.
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string findProgram(const std::string& dir, const std::string& name) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string withExe = kvo::nativePath(base + name);
  if (kvo::fileExists(withExe)) return withExe;
  const std::string ext = ".exe";
  // Without a "kwb01.exe" a bare "kwb01" is accepted. The size test keeps ".exe" alone from
  // becoming an empty name.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
    const std::string bare = kvo::nativePath(base + name.substr(0, name.size() - ext.size()));
    if (kvo::fileExists(bare)) return bare;
  }
  return "";
}
