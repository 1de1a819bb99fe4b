/*
 * Moves whole byte strings between the editor and the disk, and turns refused reads and failed
 * writes into numbered message boxes plus a result the caller must check. Paths are converted by
 * kvo::nativePath just before the disk is touched, while messages show them as the caller wrote
 * them.
 */
#include "planedit/PlanIo.h"

#include <sys/stat.h>

#include <cerrno>

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>

namespace planedit {

FileRead readWhole(const std::string& path, std::string& bytes, std::size_t limit, bool head) {
  bytes.clear();
  kvo::ReadFault fault = kvo::ReadFault::None;
  const std::string native = kvo::nativePath(path);
  if (head ? kvo::readFileHead(native, bytes, limit, &fault) : kvo::readFile(native, bytes, limit, &fault))
    return FileRead::Read;
  // A failure that is not a refusal is reported as Missing without any message, leaving the caller
  // to decide whether that matters.
  if (!kvo::refused(fault)) return FileRead::Missing;
  refuseFile(5, path + " (" + kvo::readFaultText(fault) + ")");
  return FileRead::Refused;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  if (kvo::writeFileAtomic(kvo::nativePath(path), bytes)) return true;
  TukSysClass::tukBox(4, 0, 1, path.c_str());
  return false;
}

bool writeTogether(const std::vector<FileBytes>& files) {
  std::vector<kvo::FileContent> set;
  for (const FileBytes& f : files) set.push_back({kvo::nativePath(f.path), f.bytes});
  const kvo::SetReplace r = kvo::replaceFileSet(set);
  if (r.ok) return true;
  // r.failed indexes files directly, so set must be built in the same order with no entry skipped.
  std::string text = files[r.failed].path;
  if (!r.blockedBy.empty())
    text += " (не записан: в папке остался журнал прерванного сохранения " + r.blockedBy +
            ", который запуск не смог выполнить. Проверьте файлы сцены, удалите журнал и сохраните снова)";
  else if (!r.settled)
    text += " (при следующем запуске файлы будут записаны до конца или возвращены к прежним)";
  TukSysClass::tukBox(4, 0, 1, text.c_str());
  return false;
}

bool fileThere(const std::string& path) {
  struct stat st;
  // Only a missing entry or a path through a non-folder counts as absent; another error, such as
  // denied access, answers true.
  return ::stat(kvo::nativePath(path).c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

void queueAction(int id, const std::string& payload) {
  VornCluster::instance()->addAction(
      ClusterAction(id, payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size())));
}

int refuseFile(int number, const std::string& text) {
  TukSysClass::tukBox(number, 0, 1, text.c_str());
  return 1;
}

// Only answer 1 is a yes.
bool authorAllowsWriteOver(const std::string& path) { return TukSysClass::tukBox(320, 1, 3, path.c_str()) == 1; }

}  // namespace planedit
