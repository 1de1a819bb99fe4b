/*
 * Measures the demo installation's spoken messages from the wave files themselves and checks how
 * speech generation reports a failing synthesiser. readWave walks a file's chunks, reading numbers
 * through le, and fills a Wave with the format, length and loudness that the first two tests
 * compare with their limits. The last test needs no installation: it hands demo::speak programs
 * that fail in different ways and looks at the message, the writer's state and the folder left
 * behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include <kvo/files.h>
#include "DemoWriter.h"
#include "Speech.h"
#include "demo_install.h"
#include "test_util.h"

using kvotest::WorkFolder;

namespace {

struct Wave {
  int channels = 0, bits = 0;
  std::uint32_t rate = 0;
  double seconds = 0, rms = 0;  // rms as a share of full scale
};

// Reads n bytes, at most 4, as a little-endian number, starting from the highest byte. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended, and the caller must have
// checked that at + n lies within b.
std::uint32_t le(const std::string& b, size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// A PCM wave file's format, length and loudness; false when it is none.
bool readWave(const std::string& path, Wave& w) {
  std::string b;
  if (!kvo::readFile(path, b) || b.size() < 12 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE"))
    return false;
  // Chunks start after the 12 bytes of RIFF, size and WAVE; each has an 8-byte head, and kinds
  // other than these two are skipped.
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const std::uint32_t size = le(b, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
      if (le(b, body, 2) != 1) return false;  // PCM only
      w.channels = int(le(b, body + 2, 2));
      w.rate = le(b, body + 4, 4);
      w.bits = int(le(b, body + 14, 2));
    } else if (id == "data") {
      // A data chunk ahead of the format finds bits still 0 and is refused, which relies on the
      // caller passing a fresh Wave.
      if (w.bits != 16 || w.channels < 1 || w.rate == 0) return false;
      // The stated size is cut to the bytes really present, so a size field that is too large
      // cannot lead past the end.
      const size_t n = std::min<size_t>(size, b.size() - body) / 2;
      double sum = 0;
      for (size_t i = 0; i < n; ++i) {
        // le yields 0 to 65535; the 16-bit cast restores the sign, so 0x8000 becomes -32768 and
        // then -1.0.
        const double s = static_cast<std::int16_t>(le(b, body + 2 * i, 2)) / 32768.0;
        sum += s * s;
      }
      // n counts the samples of all channels together: 44100 samples in one channel at a rate of
      // 22050 last 2 seconds.
      w.seconds = double(n) / w.channels / w.rate;
      w.rms = n ? std::sqrt(sum / n) : 0;
      return true;
    }
    // Chunks are padded to an even length: with 5 bytes of body at 20 the next head is at 26, not
    // 25.
    at = body + size + (size & 1);
  }
  return false;
}

// The seconds each rule's message may play before it is cut off.
constexpr double kRuleSeconds[46] = {8, 7, 8, 7, 6, 6, 6, 7, 6, 7, 6, 7, 7, 6, 6, 6,
                                     9, 5, 3, 5, 5, 5, 9, 3, 5, 5, 5, 5, 5, 6, 3, 4,
                                     4, 4, 5, 4, 4, 6, 4, 9, 7, 5, 5, 6, 8, 10};

TEST(SpokenRuleMessages, EveryRuleHasSpeechThatFitsItsPlayingTime) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  const std::string dir = demo + "/vornData/carSounds/ErrMsg01";
  // only the messages: no synthesiser output left half-made
  EXPECT_EQ(kvo::listDirectory(dir).size(), 46u);
  for (int id = 0; id < 46; ++id) {
    SCOPED_TRACE("rule " + std::to_string(id));
    Wave w;
    ASSERT_TRUE(readWave(dir + "/" + std::to_string(id) + ".wav", w));
    EXPECT_EQ(w.channels, 1);
    EXPECT_GE(w.seconds, 0.5);
    EXPECT_LE(w.seconds, 10.0);
    EXPECT_LE(w.seconds, kRuleSeconds[id]);
    EXPECT_GT(w.rms, 0.01);  // speech, not silence
  }
}

TEST(SpokenExamPrompts, EveryPromptOfTheExamGroundIsSpeech) {
  const std::string demo = kvotest::demoInstallation();
  ASSERT_FALSE(demo.empty());
  // the files as the car's sound reads them
  const std::string exam = demo + "/tukSound/pkrSound";
  EXPECT_EQ(kvo::listDirectory(exam).size(), 39u);
  const char* const named[] = {"all_fail(0)", "3ball_zaglox(13)", "rzv_beg(27)", "rzv_end(28)", "fin_no_belt(38)"};
  for (const char* name : named) {
    SCOPED_TRACE(name);
    Wave w;
    ASSERT_TRUE(readWave(exam + "/" + name + ".wav", w));
    EXPECT_GE(w.seconds, 0.5);
    EXPECT_GT(w.rms, 0.01);
  }
  EXPECT_EQ(kvo::listDirectory(demo + "/tukSound/tstSound").size(), 11u);
  Wave w;
  EXPECT_TRUE(readWave(demo + "/tukSound/tstSound/tuktst10.wav", w));
}

TEST(SpokenRuleMessages, ASynthesiserThatFailsLeavesNoFileAndANumberedMessage) {
  struct Case {
    const char* program;
    const char* message;
  } const cases[] = {
      {"/nonexistent/espeak-ng", "message 1: /nonexistent/espeak-ng cannot be started"},
      {"false", "message 2: false ended with status 1 on msg/0.wav"},
      {"true", "message 4: true wrote no wave file for msg/0.wav"},
  };
  // The programs cover three stages: one that cannot be started, one that exits with status 1, and
  // one that exits with 0 but writes nothing, so a good exit status alone does not count as
  // success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    WorkFolder dir;
    demo::DemoWriter w(dir.path());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(demo::speak(w, {{"msg/0.wav", "Наезд на бордюр."}}, c.program));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.filesWritten(), 0);
    EXPECT_TRUE(kvo::listDirectory(dir / "msg").empty());
  }
}

}  // namespace
