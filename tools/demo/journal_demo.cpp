// What the set-up program's settings dialogs and the update pre-check find in
// the demo installation: the general settings, the training-car folders
// whose dynamics the trainer sets, and an update package for the installed
// master folder. The trainee journal is created by the first import.
#include <string>

#include "DemoWriter.h"

namespace {

void writeSettings(demo::DemoWriter& w) {
  w.text("carsettings.txt",
         "SafetyBelt\n0\nCheckSpeed\n1\nCheckLights\n1\nShowAutoTransmissionIndicator\n1\n"
         "ShowGearNumIndicator\n1\nYellowLightDuration\n2\nBipedOnRoadProbability\n0\n"
         "ExamMode\n0\nHasBipedTrafficLightStep\n1\n");
  for (const char* car : {"v2107blu", "mini__01", "mini__02", "vw____01", "vw____02", "6mazda01",
                          "6mazda02"})
    w.dir(std::string("drive_d/zelvarin/master/vornData/vornCarData/usercars/") + car);
}

void writeUpdatePackage(demo::DemoWriter& w) {
  // The installation as its installer leaves it.
  w.text("drive_d/zelvarin/master/start.exe", "");
  w.text("drive_d/zelvarin/master/WK012.dll", "");
  w.text("drive_d/zelvarin/master/__vernum.dat", "3.2\n");
  w.dir("drive_c/sys_pemo/qv_pdf");
  // The package: kazrt is started in this folder.
  w.text("update_package/checker.txt", "D:\\zelvarin\\master\\\n3.2\nupdate 3.3\n");
  w.text("update_package/Manual.pdf", "%PDF-1.4\n%%EOF\n");
  const std::string standin = demo::programDir() + "/kvo_updater_standin";
  w.executable("update_package/qv-update.exe", standin);
  w.executable("update_package/qvuser-update.exe", standin);
}

void writeJournalParts(demo::DemoWriter& w) {
  writeSettings(w);
  writeUpdatePackage(w);
}

const bool journalRegistered = demo::registerStep("journal", 61, &writeJournalParts);

}  // namespace
