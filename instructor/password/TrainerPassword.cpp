/*
 * Decides whether a typed number is the trainer password and builds the hashed file that stores
 * it. load reads the bytes, parse sorts them by tag into a clear number or a salted hash, and
 * matches compares the entry with whichever form was found. Both sides of the hash use the
 * number's plain decimal text, and hashedFile must put its bytes exactly where parse looks for
 * them.
 */
#include <instructor/TrainerPassword.h>

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <kvo/bytes.h>
#include <kvo/files.h>

namespace tkr {

namespace {
// Tag and iteration count, salt, hash: 8 + 16 + 32 = 56 bytes.
constexpr int kHashedSize = 8 + kPasswordSaltSize + kPasswordHashSize;
}  // namespace

// Stops at the first non-digit, so "007x" gives 7 and "x7" gives nothing.
std::optional<std::int64_t> enteredPasswordValue(const QString& text) {
  std::int64_t v = 0;
  int digits = 0;
  for (QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    v = v * 10 + (c.unicode() - '0');
    ++digits;
    // Checked after each digit, so even a very long entry cannot overflow v.
    if (v > 2147483647) return std::nullopt;
  }
  if (digits == 0) return std::nullopt;
  return v;
}

std::string newPasswordRefusal(const std::string& text) {
  // The cap of 10 digits also keeps std::stoll below from throwing.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
    return "the password must be a number of 1 to 10 digits";
  if (text.find_first_not_of('0') == std::string::npos)
    return "the password must not be 0: it would be stored as the number 0";
  if (text[0] == '0')
    return "the password must not begin with 0: it is stored as a number, so its leading zeros "
           "would be lost";
  if (std::stoll(text) > 2147483647) return "the password must be at most 2147483647";
  return std::string();
}

TrainerPassword TrainerPassword::load(const std::string& path) {
  std::string b;
  // A default object already has the status CannotOpen.
  if (kvo::isDirectory(path) || !kvo::readFile(path, b, kvo::kTextFileLimit)) return TrainerPassword();
  return parse(b);
}

TrainerPassword TrainerPassword::parse(const std::string& b) {
  TrainerPassword p;
  kvo::ByteReader in(b);
  const std::int32_t tag = in.i32();
  const std::int32_t second = in.i32();
  if (!in.ok()) {
    p.status_ = Status::CannotRead;
    return p;
  }
  if (tag == kPasswordTagClear) {
    p.clear_ = second;
    p.status_ = Status::Ok;
  } else if (tag == kPasswordTagHashed) {
    // A longer file is accepted; bytes after the 56th are ignored.
    if (b.size() < static_cast<size_t>(kHashedSize)) {
      p.status_ = Status::CannotRead;
      return p;
    }
    p.iterations_ = second;
    if (p.iterations_ < 1 || p.iterations_ > kPasswordMaxIterations) {
      p.status_ = Status::BadTag;
      return p;
    }
    p.salt_ = QByteArray(b.data() + 8, kPasswordSaltSize);
    p.hash_ = QByteArray(b.data() + 8 + kPasswordSaltSize, kPasswordHashSize);
    p.hashed_ = true;
    p.status_ = Status::Ok;
  } else {
    p.status_ = Status::BadTag;
  }
  return p;
}

bool TrainerPassword::matches(const QString& entered) const {
  if (status_ != Status::Ok) return false;
  const auto v = enteredPasswordValue(entered);
  if (!v) return false;
  if (!hashed_) return *v == clear_;
  // Formatting the parsed number again drops leading zeros, so "007" hashes as "7", the form
  // hashedFile uses.
  const QByteArray h = pbkdf2(QByteArray::number(static_cast<qlonglong>(*v)), salt_, iterations_);
  // Compare every byte, so the time says nothing about the match.
  unsigned char diff = 0;
  for (int i = 0; i < kPasswordHashSize; ++i) diff |= static_cast<unsigned char>(h[i] ^ hash_[i]);
  return diff == 0;
}

QByteArray TrainerPassword::pbkdf2(const QByteArray& text, const QByteArray& salt, int iterations) {
  // One 32-byte block of PBKDF2 with HMAC-SHA256.
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, text);
  QByteArray block = salt;
  // The block number 1 as four big-endian bytes, which PBKDF2 appends to the salt for its first
  // block.
  block.append('\0').append('\0').append('\0').append('\1');
  mac.addData(block);
  QByteArray u = mac.result();
  QByteArray t = u;
  for (int i = 1; i < iterations; ++i) {
    // reset keeps the key, so each round feeds in just the previous result u.
    mac.reset();
    mac.addData(u);
    u = mac.result();
    for (int k = 0; k < t.size(); ++k) t[k] = static_cast<char>(t[k] ^ u[k]);
  }
  return t;
}

QByteArray TrainerPassword::hashedFile(std::int32_t password, int iterations) {
  QByteArray salt(kPasswordSaltSize, '\0');
  // fillRange counts 32-bit words, not bytes: 16 / 4 = 4.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                        kPasswordSaltSize / 4);
  std::string head;
  kvo::ByteWriter w(head);
  w.i32(kPasswordTagHashed);
  w.i32(iterations);
  QByteArray out(head.data(), static_cast<qsizetype>(head.size()));
  out.append(salt);
  out.append(pbkdf2(QByteArray::number(password), salt, iterations));
  return out;
}

}  // namespace tkr
