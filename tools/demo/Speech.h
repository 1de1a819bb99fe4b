#pragma once
// Spoken messages of the demo installation: texts read by a speech
// synthesiser (espeak-ng's Russian voice) into wave files.
#include <string>
#include <vector>

#include "DemoWriter.h"

namespace demo {

struct SpokenText {
  std::string rel;   // the wave file, relative to the installation
  std::string text;  // what is said
};

// Speaks every text into its file, a few synthesiser runs at a time. Each
// file is written whole or not at all. A synthesiser that cannot be started,
// fails or writes no wave file gets a numbered message and the writer's
// failure: the installation never holds silence in place of a message.
// program: the synthesiser (searched on PATH), replaceable for tests.
bool speak(DemoWriter& w, const std::vector<SpokenText>& texts,
           const std::string& program = "espeak-ng");

}  // namespace demo
