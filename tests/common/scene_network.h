#pragma once
// A street network read back by the scene model as the drive reads it: for
// tests that write one (an editor's save, the generator's bytes) and check
// what the scene makes of it. Only for test programs that link the scene
// library.
#include <cstdio>
#include <string>

#include <kvo/files.h>
#include <scene/Kvo1MakeClass.h>

namespace kvotest {

// The scene model reads the network file at path (relative to the working
// folder, where the model finds the scene's other files): 0 when it reads,
// the reader's answer when it refuses, -1 when the file cannot be opened.
inline int readNetwork(Kvo1MakeClass& model, const std::string& path = "Scene000.kvo1") {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  const int read = model.KVOreadScene(1, "Scene000.kvo1", f);
  std::fclose(f);
  return read;
}

// Writes a network's bytes to path whole, then reads it back as
// readNetwork does; -1 when it cannot be written.
inline int writeAndReadNetwork(Kvo1MakeClass& model, const std::string& bytes,
                               const std::string& path = "Scene000.kvo1") {
  if (!kvo::writeFileAtomic(path, bytes)) return -1;
  return readNetwork(model, path);
}

}  // namespace kvotest
