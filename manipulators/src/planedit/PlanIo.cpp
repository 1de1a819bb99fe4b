#include "planedit/PlanIo.h"

#include <cluster/VornCluster.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>

namespace planedit {

FileRead readWhole(const std::string& path, std::string& bytes, std::size_t limit) {
  bytes.clear();
  kvo::ReadFault fault = kvo::ReadFault::None;
  if (kvo::readFileHead(kvo::nativePath(path), bytes, limit, &fault)) return FileRead::Read;
  if (!kvo::refused(fault)) return FileRead::Missing;
  refuseFile(5, path + " (" + kvo::readFaultText(fault) + ")");
  return FileRead::Refused;
}

bool writeWhole(const std::string& path, const std::string& bytes) {
  if (kvo::writeFileAtomic(kvo::nativePath(path), bytes)) return true;
  TukSysClass::tukBox(4, 0, 1, path.c_str());
  return false;
}

void queueAction(int id, const std::string& payload) {
  VornCluster::instance()->addAction(
      ClusterAction(id, payload.empty() ? nullptr : payload.data(), static_cast<int>(payload.size())));
}

int refuseFile(int number, const std::string& text) {
  TukSysClass::tukBox(number, 0, 1, text.c_str());
  return 1;
}

}  // namespace planedit
