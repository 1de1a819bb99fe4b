#pragma once
// Reading the small exchange files of the set-up program: line by line with
// a length limit per line, the way the simulator and the launcher write them.
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tkr {

// Up to maxLines lines of path, each read as a C stream hands it out with a
// buffer of `limit` bytes and stripped of its line end. Nothing when the
// file cannot be opened.
std::optional<std::vector<std::string>> readLines(const std::string& path, int limit,
                                                  int maxLines);

// As readLines, but a line longer than the buffer holds is cut to what it
// holds with its line end (limit - 2 characters) and the rest of it is
// skipped: a long line never spills into the next one.
std::optional<std::vector<std::string>> readCutLines(const std::string& path, int limit, int maxLines);

// atoi-style decimal prefix: optional blanks and sign, then digits.
long long decimalPrefix(const std::string& text);
// strtod-style decimal prefix; nothing when the text starts with no number.
std::optional<double> decimalNumberPrefix(const std::string& text);

// A byte string from an exchange file as text: UTF-8 when it is valid UTF-8,
// otherwise the Cyrillic Windows code page the outside programs write.
QString fromFileBytes(const std::string& bytes);

// path joined to a name in the working folder ("." when dir is empty).
std::string inDir(const std::string& dir, const std::string& name);

}  // namespace tkr
