// Every message number the product's code shows in a box has its wording in
// the message table, and the message and prompt tables are apart.
//
// The numbers are read from the product's sources: the first argument of
// tukBox and fatal (a number, or a choice between two), the helpers that
// pass their number on to a box, the fault records that the file readers
// fill for their callers' boxes, and the named constants that hold a
// message number. A box whose number comes through any other name fails
// the test, so that a new form is added here rather than missed.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <kvo01sys/TukSysClass.h>
#include "test_util.h"

#ifndef KVO_SOURCE_ROOT
#error "KVO_SOURCE_ROOT must name the source folder"
#endif

namespace message_table_test {

namespace fs = std::filesystem;

// The product's folders; the box library itself only passes numbers on.
const char* const kFolders[] = {"params",  "scene", "roadnet", "vorncar",    "manipulators",
                                "simulator", "outside", "tools", "instructor", "updatecheck"};
const char* const kBoxLibrary = "outside/kvo01sys";

// Helpers whose first argument is the message number of their box.
const std::set<std::string> kFirstArgument = {"tukBox", "fatal",  "box",    "refuse",
                                              "refuseFile", "drwBox", "cenlinBox"};
// Helpers that fill a fault record (or pass a table along) with the number
// as their second argument.
const std::set<std::string> kSecondArgument = {"fail", "markFail", "refuseThingFile", "bbiFault"};
// Variables and record fields that carry a number from an assignment to a box.
const std::set<std::string> kAssigned = {"box", "boxNo", "failure", "message"};
// What a box may be given besides numbers: the names above as they arrive.
const std::set<std::string> kForwarded = {"number", "n", "box", "failure", "message", "fault.box", "v.box",
                                           // a scene file codec's refusal (its numbers: kCodecs below)
                                           "parsed.refusal.box", "objectRefusalBox(f.refusal)", "lamps.box()"};
// The scene file codecs, whose refusals name their messages by returning them.
const char* const kCodecs = "scene/src/codec/";

// The text with its comments blanked out (string and character literals kept).
std::string withoutComments(const std::string& s) {
  std::string out(s);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      const char q = s[i];
      for (++i; i < s.size() && s[i] != q; ++i)
        if (s[i] == '\\') ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
    } else if (s.compare(i, 2, "/*") == 0) {
      const std::size_t end = s.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? s.size() : end + 2;
      for (; i < stop; ++i)
        if (out[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A named constant of a message number: k...Message.
bool messageConstant(const std::string& id) {
  const std::string tail = "Message";
  return id.size() > tail.size() && id[0] == 'k' &&
         id.compare(id.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The arguments of a call whose '(' is at open, split at the top-level
// commas; empty when the call does not close.
std::vector<std::string> callArguments(const std::string& s, std::size_t open) {
  std::vector<std::string> args;
  std::string cur;
  int depth = 0;
  for (std::size_t i = open + 1; i < s.size() && i < open + 2000; ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      const std::size_t start = i;
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
      cur += s.substr(start, i - start + 1);
      continue;
    }
    if (c == '(' || c == '{' || c == '[') ++depth;
    if ((c == ')' || c == '}' || c == ']') && depth-- == 0) {
      args.push_back(trimmed(cur));
      return args;
    }
    if (c == ',' && depth == 0) {
      args.push_back(trimmed(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return {};
}

// The numbers of an argument that is a number or a choice of two numbers.
std::vector<int> literalNumbers(const std::string& arg) {
  static const std::regex one(R"(\d+)"), choice(R"([^?]*\?\s*(\d+)\s*:\s*(\d+))");
  std::smatch m;
  if (std::regex_match(arg, one)) return {std::stoi(arg)};
  if (std::regex_match(arg, m, choice)) return {std::stoi(m[1]), std::stoi(m[2])};
  return {};
}

struct Scan {
  std::map<int, std::string> numbers;  // message number -> the first place it was seen
  std::vector<std::string> unseen;     // boxes given a name the scan does not follow
  void note(int n, const std::string& where) {
    if (n > 0) numbers.emplace(n, where);
  }
};

void scanFile(const std::string& path, const std::string& name, Scan& scan) {
  static const std::regex assigned(R"(^\s*=\s*(?:[^;?=]*\?\s*)?(\d+)\s*(?::\s*(\d+)\s*)?;)");
  static const std::regex verdict(R"(^\s*\{\s*(\d+))");
  static const std::regex constant(R"(^\s*=\s*(\d+))");
  const std::string s = withoutComments(kvotest::readText(path));
  if (name.rfind(kCodecs, 0) == 0) {
    static const std::regex returned(R"(return\s*\{?\s*(\d+))");
    for (std::sregex_iterator r(s.begin(), s.end(), returned), end; r != end; ++r)
      scan.note(std::stoi((*r)[1]), name);
  }
  for (std::size_t i = 0; i < s.size();) {
    if (!identChar(s[i]) || (i > 0 && identChar(s[i - 1]))) {
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < s.size() && identChar(s[e])) ++e;
    const std::string id = s.substr(i, e - i);
    std::size_t before = i;
    while (before > 0 && std::isspace(static_cast<unsigned char>(s[before - 1]))) --before;
    const bool member = before > 0 && (s[before - 1] == '.' || s[before - 1] == '>');
    const auto where = [&] {
      return name + ":" + std::to_string(std::count(s.begin(), s.begin() + static_cast<long>(i), '\n') + 1);
    };
    std::size_t open = e;
    while (open < s.size() && std::isspace(static_cast<unsigned char>(s[open]))) ++open;
    const bool call = open < s.size() && s[open] == '(';
    const bool assignment = kAssigned.count(id) || id == "Verdict" || messageConstant(id);
    const std::string rest = assignment ? s.substr(e, 300) : std::string();
    std::smatch m;

    if (call && !member && kFirstArgument.count(id)) {
      const std::vector<std::string> args = callArguments(s, open);
      if (!args.empty()) {
        const std::vector<int> numbers = literalNumbers(args[0]);
        for (int n : numbers) scan.note(n, where());
        const bool box = id == "tukBox" || id == "fatal";
        if (box && numbers.empty() && !kForwarded.count(args[0]) && !messageConstant(args[0]))
          scan.unseen.push_back(where() + ": " + id + "(" + args[0] + ", ...)");
      }
    }
    if (call && kSecondArgument.count(id)) {
      const std::vector<std::string> args = callArguments(s, open);
      if (args.size() > 1)
        for (int n : literalNumbers(args[1])) scan.note(n, where());
    }
    if (call && id == "tagRefusal") {
      const std::vector<std::string> args = callArguments(s, open);
      for (std::size_t k = 2; k < args.size(); ++k)
        for (int n : literalNumbers(args[k])) scan.note(n, where());
    }
    if (kAssigned.count(id) && std::regex_search(rest, m, assigned))
      for (std::size_t k = 1; k < m.size(); ++k)
        if (m[k].matched) scan.note(std::stoi(m[k]), where());
    if (id == "Verdict" && std::regex_search(rest, m, verdict)) scan.note(std::stoi(m[1]), where());
    if (messageConstant(id) && std::regex_search(rest, m, constant)) scan.note(std::stoi(m[1]), where());
    i = e;
  }
}

Scan scanProduct() {
  Scan scan;
  const fs::path root(KVO_SOURCE_ROOT);
  for (const char* folder : kFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = entry.path();
      const std::string ext = p.extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string name = p.lexically_relative(root).generic_string();
      if (name.rfind(kBoxLibrary, 0) == 0) continue;
      scanFile(p.string(), name, scan);
    }
  }
  return scan;
}

TEST(MessageTable, EveryNumberTheProductShowsInABoxHasItsWording) {
  const Scan scan = scanProduct();
  // A scan that found next to nothing looked in the wrong place.
  ASSERT_GT(scan.numbers.size(), 50u);
  for (const std::string& u : scan.unseen)
    ADD_FAILURE() << "a box whose number the scan cannot follow, " << u
                  << ": pass a number, a named constant k...Message, or add the form to this test";
  for (const auto& [number, where] : scan.numbers)
    EXPECT_STRNE(TukSysClass::text(number), "") << "message " << number << " (" << where << ") has no text";
}

TEST(MessageTable, MessagesAndPromptsAreLookedUpApart) {
  // The cabin's loss is a message only; a stop placement's title a prompt only.
  EXPECT_STRNE(TukSysClass::text(302), "");
  EXPECT_STREQ(TukSysClass::prompt(302), "");
  EXPECT_STRNE(TukSysClass::prompt(230), "");
  EXPECT_STREQ(TukSysClass::text(230), "");
  // Where a number names both, the box and the prompt line say different things.
  for (int n = 1; n < 1000; ++n) {
    if (*TukSysClass::text(n) && *TukSysClass::prompt(n)) {
      EXPECT_STRNE(TukSysClass::text(n), TukSysClass::prompt(n)) << n;
    }
  }
}

}  // namespace message_table_test
