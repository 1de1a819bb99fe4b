#include "test_util.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kvotest {

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool glRequired() {
  const char* v = std::getenv("KVO_REQUIRE_GL");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

}  // namespace kvotest
