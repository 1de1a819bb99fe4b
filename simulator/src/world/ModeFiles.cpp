/*
 * Turns the mode files in the working folder into the traffic record kwb09.out and brings the
 * chosen scene's files in from the scene library. distributeModeFiles runs the whole path: car
 * index and levels first, then the record, then the identification file that leads to the library
 * folder, then the copying. The record is written before the scene is looked at, so a run that
 * stops for want of a scene still leaves it behind. Failures in writing the record are fatal,
 * while scene failures show a message and return. The other public functions delete scene files or
 * compose the messages.
 */
#include "world/ModeFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <kvo/bytes.h>
#include <kvo/files.h>
#include <kvo/lines.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include <params/Kwb09Record.h>
#include "startup/TextLines.h"

const char* const kFileSystemCaption = "Ошибка в файловой системе автотренажера";

namespace {

// Stored as the fifth value of the kwb09.out record.
constexpr std::int32_t kKwbTag = 31248;
// The first 32-bit value of an identification file must equal this, or the file is refused with
// message kind 5.
constexpr std::int32_t kSidTag = 25160;
const char* const kCannotListScenes =
    "Программа не может открыть папку со сценами для чтения файлов сцены.  ";

// Indexed by kind - 1, so the order here is the numbering that callers pass as kind; a new text
// belongs at the end, together with a wider range check in fileSystemErrorText.
const char* const kKindText[] = {
    "Программа не может открыть по записи следующий файл:   \n\n",
    "Программа не может открыть по чтению следующий файл:   \n\n",
    "Программа не может произвести запись в следующий файл:   \n\n",
    "Программа не может произвести чтение из следующего файла:   \n\n",
    "Программа не может открыть сцену из-за ошибки в структуре файла:   \n\n",
    "Программа не может создать следующую папку:   \n\n",
    "Программа не может скопировать файл по следующему пути:   \n\n",
    "Программа не может определить рабочую директорию.   ",
    "Программа не может найти следующий файл:   \n\n",
};

// Callers carry on after their checks as if the operation had succeeded, so they depend on this
// not returning.
[[noreturn]] void fatalFileSystemError(const char* name, int kind) {
  TukSysClass::fatal1(fileSystemErrorText(name, kind).c_str(), kFileSystemCaption);
}

bool equalsNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Cuts at the last dot only: "scene000.kvo0" gives "scene000", but "scene000.a.b" gives
// "scene000.a" and so does not match as a scene file.
std::string stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// A file of the scene as the library keeps it: "scene000" with any
// extension, "_figdrxy.txt" and "ind.bin".
bool isSceneFile(const std::string& name) {
  return equalsNoCase(stem(name), "scene000") || equalsNoCase(name, "_figdrxy.txt") ||
         equalsNoCase(name, "ind.bin");
}

// Files of the folder, or nothing when it cannot be listed. Names that
// begin with '.' are passed over.
bool listFiles(const std::string& dir, std::vector<std::string>& out) {
  const std::string native = kvo::nativePath(dir.empty() ? "." : dir);
  // Lets the caller tell a folder that is not there (false, out untouched) from an empty one
  // (true, out empty).
  if (!kvo::isDirectory(native)) return false;
  out.clear();
  for (const std::string& n : kvo::listDirectory(native, "*", kvo::ListKind::Files))
    if (!n.empty() && n[0] != '.') out.push_back(n);
  return true;
}

void removeIfPresent(const char* name) {
  const std::string path = kvo::nativePath(name);
  if (kvo::fileExists(path)) std::remove(path.c_str());
}

// The index is on the second line. A missing or short file gives 0, and so does text that is not a
// number; the range is checked by distributeModeFiles.
int carIndexFromFile() {
  const auto lines = readTextLines("tkrmode2.out", 80, 2);
  if (!lines || lines->size() < 2) return 0;
  return std::atoi((*lines)[1].c_str());
}

void readLevels(std::int32_t record[5]) {
  const auto lines = readTextLines("tkrmode5.out", 80, 3);
  if (!lines) return;
  for (size_t i = 0; i < lines->size() && i < 3; ++i) {
    // The file counts levels from 0 and the record from 1: "4" is stored as 5, while "6" becomes
    // 7, is out of range and is stored as 3. Lines that are absent leave the caller's preset
    // value.
    const int level = std::atoi((*lines)[i].c_str()) + 1;
    record[1 + i] = level < 1 || level > 6 ? 3 : level;
  }
}

void writeTrafficRecord(const std::int32_t record[5]) {
  kvo::AtomicFile file(kvo::nativePath("kwb09.out"));
  if (!file.ok()) fatalFileSystemError("kwb09.out", 1);
  if (!file.write(kvo2parm::kwb09Bytes(record)) || !file.commit()) fatalFileSystemError("kwb09.out", 3);
}

// The scene's library folder from the identification file; false (with
// the message shown) when the file does not name a scene.
bool sceneFolderOf(const std::string& sidPath, bool vista, std::string& folder) {
  // The tag and the scene number are all that is read; a FIFO or a device
  // in the file's place is refused unopened, as a file that does not open.
  std::string head;
  // Eight bytes are the two 32-bit values read below, the tag and then the scene number.
  if (!kvo::readFileHead(kvo::nativePath(sidPath), head, 8)) {
    // Without its identification the scene is unknown: the working folder
    // keeps the scene it has.
    showFileSystemError(sidPath.c_str(), 2);
    return false;
  }
  kvo::ByteReader in(head);
  const std::int32_t tag = in.i32();
  // Checked before the tag is compared, so that a file too short is reported as a read failure (4)
  // and not as a wrong structure (5).
  if (!in.ok()) {
    showFileSystemError(sidPath.c_str(), 4);
    return false;
  }
  if (tag != kSidTag) {
    showFileSystemError(sidPath.c_str(), 5);
    return false;
  }
  const std::int32_t number = in.i32();
  if (!in.ok()) {
    showFileSystemError(sidPath.c_str(), 4);
    return false;
  }
  char buf[80];
  // Scene 42 without vista gives D:\dat_qvkvo\kvo_scene\Scenes\00042\. The path keeps its Windows
  // form here, and the caller passes it through kvo::nativePath. Even the longest 32-bit number
  // fits well within the 80 bytes.
  std::snprintf(buf, sizeof buf, "%s:\\dat_qvkvo\\kvo_scene\\Scenes\\%05d\\", vista ? "C" : "D",
                number);
  folder = buf;
  return true;
}

void writeSceneName(const std::string& name) {
  // An empty name arises from a path such as "x\.sid", whose stem is empty; removing the file
  // keeps an earlier scene's name from staying.
  if (name.empty()) {
    std::remove(kvo::nativePath("sce_name.txt").c_str());
    return;
  }
  kvo::writeFileAtomic(kvo::nativePath("sce_name.txt"), name + "\n");
}

}  // namespace

std::string fileSystemErrorText(const char* name, int kind) {
  // An unknown kind yields the bare name, and a null name yields an empty text. Kind 8, the
  // working folder, takes no name after it.
  if (kind < 1 || kind > 9) return name ? name : "";
  std::string text = kKindText[kind - 1];
  if (kind != 8 && name) text += name;
  return text;
}

// Unlike fatalFileSystemError this leaves the decision to the caller, which returns or goes on by
// itself.
void showFileSystemError(const char* name, int kind) {
  TukSysClass::tukBox1(fileSystemErrorText(name, kind).c_str(), kFileSystemCaption);
}

// Goes by the name before the extension, in either letter case, so it also catches scene000 files
// that the fixed lists below do not hold.
void clearWorkingSceneFiles() {
  std::vector<std::string> names;
  if (!listFiles(".", names)) {
    TukSysClass::tukBox1(kCannotListScenes, (std::string(kFileSystemCaption) + " (2)").c_str());
    return;
  }
  for (const std::string& n : names)
    if (equalsNoCase(stem(n), "scene000") || equalsNoCase(n, "_figdrxy.txt"))
      std::remove(kvo::nativePath(n).c_str());
}

// Also deletes tkr_name.out, the file that names the scene, so a later distributeModeFiles finds
// no scene to copy.
void removeSceneFiles() {
  static const char* const kNames[] = {
      "scene000.kvo0", "scene000.kvo1", "scene000.kvo2", "scene000.kvo3", "scene000.kvo4",
      "scene000.kvo5", "scene000.kvo6", "scene000.x02",  "scene000.x05",  "scene000.rac",
      "scene000.cms",  "scene000.idn",  "scene000.sgp",  "scene000.ld1",  "scene000.ld2",
      "scene000.sta",  "scene000.b01",  "scene000.g01",  "scene000.t01",  "scene000.z01",
      "scene000.x03",  "scene000.x04",  "scene000.fnr",  "scene000.ive",  "aux_file.x01",
      "aux_file.x02",  "tkr_name.out",  "scene000.tas",  "scene000.bbi",  "scene000.t02",
      "scene000.g02",  "scene000.ist"};
  for (const char* n : kNames) removeIfPresent(n);
}

// A shorter list than in removeSceneFiles: tkr_name.out and scene000.ive, among others, stay in
// place.
void removeEditionSceneFiles() {
  static const char* const kNames[] = {
      "scene000.kvo0", "scene000.kvo1", "scene000.kvo2", "scene000.kvo3", "scene000.kvo4",
      "scene000.kvo5", "scene000.kvo6", "scene000.x02",  "scene000.x03",  "scene000.x04",
      "scene000.fnr",  "aux_file.x01",  "aux_file.x02"};
  for (const char* n : kNames) removeIfPresent(n);
}

void distributeModeFiles(Kvo2ParmClass& parm) {
  // Car index, three levels preset to 3, and the tag; a mode file that is missing leaves its
  // presets standing.
  std::int32_t record[5] = {0, 3, 3, 3, kKwbTag};
  int car = carIndexFromFile();
  // In this mode the index from the file is dropped, so an out-of-range value there is not fatal.
  if (parm.isVodez()) {
    car = 0;
  } else {
    if (car > 6) TukSysClass::fatal(55, "TKR2KWB: ucar tip > 6");
    if (car < 0) TukSysClass::fatal(55, "TKR2KWB: ucar tip < 0");
  }
  parm.TukSetUcarTip(car);
  record[0] = car;
  readLevels(record);
  writeTrafficRecord(record);

  const auto nameLines = readTextLines("tkr_name.out", 256, 1);
  // Without a scene path the working folder keeps the scene files it has.
  if (!nameLines || nameLines->empty()) return;
  const std::string sidPath = kvo::stripLineEnd((*nameLines)[0]);
  if (sidPath.empty()) return;
  // Either kind of slash ends the folder part: "D:\a\b.sid" gives the scene name "b".
  const size_t slash = sidPath.find_last_of("\\/");
  const std::string sceneName = stem(slash == std::string::npos ? sidPath : sidPath.substr(slash + 1));

  std::string folder;
  if (!sceneFolderOf(sidPath, parm.vista(), folder)) return;
  // Done before copying, so that a file the new scene does not have is not left over from the old
  // one.
  clearWorkingSceneFiles();

  std::vector<std::string> names;
  if (!listFiles(folder, names)) {
    TukSysClass::tukBox1(kCannotListScenes, (std::string(kFileSystemCaption) + " (1)").c_str());
    return;
  }
  const std::string source = kvo::nativePath(folder);
  int copied = 0;
  for (const std::string& n : names) {
    if (!isSceneFile(n)) continue;
    // The slash is added only when the converted path does not already end in one; folder is never
    // empty here, so back() is valid.
    const std::string from = source + (source.back() == '/' ? "" : "/") + n;
    // The first failure stops the copying and leaves sce_name.txt as it was.
    if (!kvo::copyFile(from, kvo::nativePath(n), true)) {
      const std::string text = fileSystemErrorText("", 7) + "из папки:\n" + source +
                               "\n\nв папку:\n" + n;
      TukSysClass::tukBox1(text.c_str(), kFileSystemCaption);
      return;
    }
    ++copied;
  }
  // The name is recorded only when at least one file arrived.
  if (copied > 0)
    writeSceneName(sceneName);
  else
    TukSysClass::tukBox1("^^^^^^ Файлы указанной сцены не найдены ^^^^^^", "");
}
