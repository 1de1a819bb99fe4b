#pragma once
// The trainer password file "tkrdat01.bin" (working folder). Two forms:
//  - clear (as an outside program writes it): int32 tag 35134, int32
//    password, little-endian;
//  - salted hash (written by the installation tool): int32 tag 35136, int32
//    iteration count, 16 bytes salt, 32 bytes PBKDF2-HMAC-SHA256 of the
//    password's decimal text.
// The password is a number: leading zeros do not count; an empty entry
// never matches.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace tkr {

constexpr std::int32_t kPasswordTagClear = 35134;
constexpr std::int32_t kPasswordTagHashed = 35136;
constexpr int kPasswordSaltSize = 16;
constexpr int kPasswordHashSize = 32;
constexpr int kPasswordDefaultIterations = 200000;
// A file asking for more is refused: one check then takes about half a
// second, never several.
constexpr int kPasswordMaxIterations = 250000;

class TrainerPassword {
 public:
  enum class Status { Ok, CannotOpen, CannotRead, BadTag };

  // Reads the file; status tells which refusal applies.
  static TrainerPassword load(const std::string& path);
  // The same from the file's bytes.
  static TrainerPassword parse(const std::string& bytes);
  int iterations() const { return iterations_; }

  Status status() const { return status_; }
  bool hashed() const { return hashed_; }
  // Compares what the trainer typed: its leading decimal digits as a number.
  // Text without a leading digit (an empty entry) never matches.
  bool matches(const QString& entered) const;

  // The bytes of the hashed form for password value (0..2147483647).
  static QByteArray hashedFile(std::int32_t password, int iterations = kPasswordDefaultIterations);
  static QByteArray pbkdf2(const QByteArray& text, const QByteArray& salt, int iterations);

 private:
  Status status_ = Status::CannotOpen;
  bool hashed_ = false;
  std::int32_t clear_ = 0;
  int iterations_ = 0;
  QByteArray salt_, hash_;
};

// The leading decimal digits of text as a number; nothing when there are
// none or they exceed the range of a stored password.
std::optional<std::int64_t> enteredPasswordValue(const QString& text);

// Why the installation tool refuses a new password (its text as typed);
// empty when it can be stored. A stored value of 0 or a number whose
// leading zeros the comparison would drop is refused.
std::string newPasswordRefusal(const std::string& text);

}  // namespace tkr
