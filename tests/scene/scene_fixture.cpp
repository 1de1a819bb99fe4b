#include "scene_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kvo/files.h"

void SceneTest::SetUp() {
  ASSERT_TRUE(dir_.enter());
}

void SceneTest::TearDown() { dir_.leave(); }

void SceneTest::put(const std::string& name, const std::string& bytes) const {
  ASSERT_TRUE(kvo::writeFileAtomic(path(name), bytes));
}

int SceneTest::read(Kvo1MakeClass& model, const std::string& bytes) const {
  if (!kvo::writeFileAtomic(path("Scene000.kvo1"), bytes)) return -1;
  return readScene(model);
}

int readSceneFile(Kvo1MakeClass& model, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  const int r = model.KVOreadScene(1, "Scene000.kvo1", f);
  std::fclose(f);
  return r;
}

void patchI16(std::string& b, std::size_t at, std::int16_t v) {
  std::string s;
  scenegen::putI16(s, v);
  b.replace(at, 2, s);
}
void patchI32(std::string& b, std::size_t at, std::int32_t v) {
  std::string s;
  scenegen::putI32(s, v);
  b.replace(at, 4, s);
}
void patchF32(std::string& b, std::size_t at, float v) {
  std::string s;
  scenegen::putF32(s, v);
  b.replace(at, 4, s);
}
