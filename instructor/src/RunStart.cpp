/*
 * Prepares the start of a run from the settings files in the working folder. startRun picks code
 * 101 or 102, has the eight lines of "db2.out" built when a trainee is to drive, then writes the
 * code to "tkr_out.txt" and the description after it. leavePanel is the other way out: it writes a
 * code and clears old results. Failures to read or write show a box and go through ExitAfterError,
 * whereas a missing scene name only keeps the panel open.
 */
#include <instructor/RunStart.h>

#include <cstdio>

#include "TextFiles.h"
#include "Texts.h"

namespace tkr {

// "db2.out" stays last: ResultImport::setAside stops moving at the first failure, so the
// description remains and the next import still finds the run.
const char* const kResultFiles[8] = {"db6.out",  "db5.out",  "db4.out",  "db3a.out",
                                     "db3b.out", "db3c.out", "db3d.out", "db2.out"};

namespace {

constexpr std::size_t kRunLineLimit = 258;

// Reads line n of a settings file that exists; false when the line is missing.
bool settingsLine(const WorkFolder& wf, const char* name, int n, std::string& out) {
  // The file is reopened on each call, so n counts from its top, starting at 1. An absent file
  // also gives false, which is why callers test exists() first and keep their default.
  LineFile f(wf.path(name));
  return f.isOpen() && f.line(n, kRunLineLimit, out);
}

void errorBox(QWidget* parent, int message, const QString& file = QString()) {
  showBox(parent, BoxIcon::Exclamation, GetMessageText(0), GetMessageText(message) + file);
}

}  // namespace

bool writeExitCode(const WorkFolder& wf, int code) {
  return writeWhole(wf.path("tkr_out.txt"), std::to_string(code)) == WriteResult::Ok;
}

void ExitAfterError(const WorkFolder& wf) {
  const bool written = writeExitCode(wf, 3);
  if (!written)
    std::fprintf(stderr, "tkr05: \"tkr_out.txt\" cannot be written in %s; ending with status 2\n",
                 wf.dir().c_str());
  // Status 0 goes with code 3 in the file; status 2 tells that the file could not carry it.
  // endProcess is a hook that may be replaced by one that returns, so callers still return
  // ErrorExit.
  uiHooks().endProcess(written ? 0 : 2);
}

int decideRunCode(const WorkFolder& wf) {
  LineFile f(wf.path("tkrmode1.out"));
  std::string line;
  // Only the first character counts: a first line "3" gives 101, a city run; a missing file, an
  // empty line or another character gives 102, the exam ground.
  if (f.isOpen() && f.next(80, line) && !line.empty() && line[0] == '3') return 101;
  return 102;
}

void deleteResultFiles(const WorkFolder& wf) {
  for (const char* name : kResultFiles) wf.remove(name);
}

// An absent settings file means its default, but a file that exists without the wanted line makes
// the whole description Unreadable, with the partial text dropped and the file named in badFile.
RunDescription buildRunDescription(const WorkFolder& wf, int code) {
  RunDescription d;
  auto fail = [&d](const char* file) {
    d.status = RunDescription::Unreadable;
    d.badFile = file;
    d.text.clear();
    return d;
  };

  // Line 1: the exam-ground elements, or the scene of a city run.
  if (code == 102) {
    std::string flags = "00000";
    if (wf.exists("tkrmode1.out") && !settingsLine(wf, "tkrmode1.out", 2, flags))
      return fail("tkrmode1.out");
    // The leading '<' is what ResultImport::describeRun later recognizes as an exam-ground run;
    // without a mode file the line is "<00000".
    d.text += "<" + flags + "\n";
  } else {
    std::string scene;
    // "tkr_name.out" takes precedence: if it exists but yields no name, "sce_name.txt" is not
    // consulted.
    if (wf.exists("tkr_name.out")) {
      std::string path;
      if (!settingsLine(wf, "tkr_name.out", 1, path)) return fail("tkr_name.out");
      scene = splitPath(path).name;
    } else if (wf.exists("sce_name.txt")) {
      if (!settingsLine(wf, "sce_name.txt", 1, scene)) return fail("sce_name.txt");
    }
    // Without a scene a city run has nothing to drive on.
    if (scene.empty()) {
      d.status = RunDescription::NoSceneName;
      return d;
    }
    d.text += scene + "\n";
  }

  // Line 2: the car.
  std::string v = "0";
  if (wf.exists("tkrmode2.out") && !settingsLine(wf, "tkrmode2.out", 2, v))
    return fail("tkrmode2.out");
  // The import keeps only the text before the first '=', so "2=car model" is stored as "2".
  d.text += v + "=car model\n";

  // Lines 3 and 4: weather and road grip.
  std::string weather = "0", grip = "0";
  if (wf.exists("tkrmode3.out")) {
    if (!settingsLine(wf, "tkrmode3.out", 1, weather)) return fail("tkrmode3.out");
    if (!settingsLine(wf, "tkrmode3.out", 2, grip)) return fail("tkrmode3.out");
  }
  d.text += weather + "=weather\n";
  d.text += grip + "=koeff\n";

  // Line 5: day, evening or night.
  std::string daytime = "0";
  if (wf.exists("tkrmode4.out")) {
    std::string l;
    if (!settingsLine(wf, "tkrmode4.out", 1, l)) return fail("tkrmode4.out");
    // Two files combine here: '1' in "tkrmode4.out" gives 2, lowered to 1 when "tkrmod4a.out" also
    // starts with '1'. Otherwise the value stays 0 and the second file is not read.
    if (!l.empty() && l[0] == '1') {
      daytime = "2";
      if (wf.exists("tkrmod4a.out")) {
        std::string a;
        if (!settingsLine(wf, "tkrmod4a.out", 1, a)) return fail("tkrmod4a.out");
        if (!a.empty() && a[0] == '1') daytime = "1";
      }
    }
  }
  d.text += daytime + "=daytime\n";

  // Lines 6 to 8: traffic.
  std::string traffic[3] = {"0", "0", "0"};
  // Once the file exists, all three lines are required; one with two lines is refused.
  if (wf.exists("tkrmode5.out"))
    for (int i = 0; i < 3; ++i)
      if (!settingsLine(wf, "tkrmode5.out", i + 1, traffic[i])) return fail("tkrmode5.out");
  d.text += traffic[0] + "=comp_car\n";
  d.text += traffic[1] + "=park_car\n";
  d.text += traffic[2] + "=pedestrians\n";
  return d;
}

PanelEnd leavePanel(const WorkFolder& wf, int code, QWidget* parent, bool keepRunFiles) {
  // The code is written before anything is deleted, so a failure here leaves the result files in
  // place.
  if (!writeExitCode(wf, code)) {
    errorBox(parent, 5);
    ExitAfterError(wf);
    return PanelEnd::ErrorExit;
  }
  if (!keepRunFiles) deleteResultFiles(wf);
  return PanelEnd::Close;
}

PanelEnd startRun(const WorkFolder& wf, QWidget* parent) {
  ProgramState& st = programState();
  const int code = decideRunCode(wf);
  st.runCode = code;

  // The description is put together first, so that a refusal leaves no
  // code behind and a failure ends with code 3.
  RunDescription d;
  if (st.traineeRun) {
    d = buildRunDescription(wf, code);
    if (d.status == RunDescription::NoSceneName) {
      showBox(parent, BoxIcon::Exclamation, GetMessageText(0),
              QString::fromUtf8(text::kSceneNameMissing), true);
      return PanelEnd::StayOpen;
    }
    if (d.status == RunDescription::Unreadable) {
      errorBox(parent, 29, QString::fromStdString(d.badFile));
      ExitAfterError(wf);
      return PanelEnd::ErrorExit;
    }
  }

  if (!writeExitCode(wf, code)) {
    errorBox(parent, 5);
    ExitAfterError(wf);
    return PanelEnd::ErrorExit;
  }
  // Without a trainee the exit code alone is enough, and no "db2.out" is written.
  if (!st.traineeRun) return PanelEnd::Close;

  const WriteResult r = writeWhole(wf.path("db2.out"), d.text);
  if (r != WriteResult::Ok) {
    // The run code is already in "tkr_out.txt" at this point; ExitAfterError replaces it with 3,
    // so a run without its description is not announced.
    errorBox(parent, r == WriteResult::OpenFailed ? 55 : 56, "db2.out");
    ExitAfterError(wf);
    return PanelEnd::ErrorExit;
  }
  return PanelEnd::Close;
}

}  // namespace tkr
