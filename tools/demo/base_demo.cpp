// The working folder of a single master in the city edition: start-up
// files, dialog stand-ins, calibration, data folders and fonts.
#include <string>

#include <kvo/files.h>
#include "DemoWriter.h"

namespace {

std::string findFont(const char* name) {
  for (const std::string dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/"})
    if (kvo::fileExists(dir + name)) return dir + name;
  return "";
}

void writeStartupFiles(demo::DemoWriter& w) {
  w.text("__monitor.txt", "1\n0\n0\n");
  // role, mode, master address, port, cluster id, screen angle [cluster mode],
  // screen table, slaves, allowed peers ("0" none), panel. Mode M: the
  // simulator takes the instructor's car, traffic and scene choices from
  // the set-up program's files at every start.
  w.text("pcluster.txt", "single\nM\n127.0.0.1\n5560\n0\n0\n1\n0\n0\n0\n");
  // Mode M asks at every start whether a monitor wider than 1280 pixels may
  // be used; the demo answers yes once and for all (delete it to be asked).
  w.text("__1280.txt",
         "Чтобы восстановить проверку разрешающей способности монитора, просто удалите этот "
         "файл.\n");
  // window of monitor size, screen 0, no information panel
  w.text("_iconfig.txt", "1\n0\n-1\n-1\n2\n0\n");
  w.text("_____bat.txt", "");
  // car 0, the busiest moving traffic (level 6), parked traffic level 3,
  // pedestrian level 3; the set-up program's car and traffic files hold the
  // same choice, so its dialogs show what the runs do.
  w.int32s("kwb09.out", {0, 6, 3, 3, 31248});
  // The runs drive in the town: the exercise is the city, its scene the
  // town this folder holds (as a run that loaded it leaves its name). The
  // exam-ground runs write their own exercise file.
  w.text("tkrmode1.out", "3\n00000\n");
  w.text("sce_name.txt", "town\n");
  w.text("tkrmode2.out", "1\n0\n");
  w.text("tkrmode5.out", "5\n2\n2\n");
  w.text("tkrmode3.out", "0\n0\n");
  w.text("tkrmode4.out", "0\n");
  w.text("winter.out", "0\n");
  w.text("__vernum.dat", "3.0\n");
  w.text("Scene000.sgp", "300 300 300 700\n");
  w.text("carsettings.txt",
         "SafetyBelt\n0\nCheckSpeed\n1\nCheckLights\n1\nShowAutoTransmissionIndicator\n1\n"
         "ShowGearNumIndicator\n1\nYellowLightDuration\n2\nBipedOnRoadProbability\n0\n"
         "ExamMode\n0\nHasBipedTrafficLightStep\n1\n");
  w.text("_p_dat02.txt", "D\n");
  w.text("_p_dat03.txt", "D\n");
  w.text("_p_dat04.txt", "D\n");
}

// The outside dialog programs a master requires.
void writeStandIns(demo::DemoWriter& w) {
  const std::string standin = demo::programDir() + "/kvo_standin";
  for (const char* name : {"kwb01.exe", "kwb02.exe", "kwb03.exe", "vibor.exe"})
    w.executable(name, standin);
  // The sign editor's dialogs: one program acting by the name it runs under.
  const std::string dialogs = demo::programDir() + "/kvo_dialogs";
  for (const char* name : {"kwb04.exe", "kwb06.exe", "kwm06.exe", "kwb07.exe", "kwb08.exe", "kwb11.exe", "kwb12.exe",
                           "kwb13.exe", "kwb14.exe", "kwb15.exe", "kwb16.exe", "kwb17.exe"})
    w.executable(name, dialogs);
  // The text editor of the kiosk placement file, started by its bare name.
  w.executable("notepad", dialogs);
}

// Calibration of the cabin controls, as the calibration programs leave it.
void writeCalibration(demo::DemoWriter& w) {
  // wheel, accelerator, brake, clutch, hand brake: maximum then minimum
  w.text("drive_c/sys_pemo/calib5us.out", "900\n100\n800\n200\n800\n200\n800\n200\n800\n200\n");
  // lever X, Y of neutral, gears 1..5, reverse
  w.text("drive_c/sys_pemo/calibkpp.out",
         "500\n500\n800\n800\n500\n800\n500\n200\n200\n800\n200\n200\n800\n200\n");
}

void writeDataFolders(demo::DemoWriter& w) {
  for (const char* d : {"_kvo_data", "_kvo_dds", "_kvo_texu", "_kvo_shad/day", "_kvo_shad/night",
                        "_kvo_snd", "_kvo_font", "vornData/vornCarData/usercars",
                        "vornData/carSounds", "drive_d/zelvarin",
                        "drive_d/dat_qvkvo/kvo_scene/Scenes", "drive_d/dat_qvkvo/kvo_dbase"})
    w.dir(d);
  const std::string sans = findFont("DejaVuSans.ttf");
  const std::string mono = findFont("DejaVuSansMono-Bold.ttf");
  if (!sans.empty()) w.copy("_kvo_font/arialcyr.ttf", sans);
  if (!mono.empty()) w.copy("_kvo_font/courbd.ttf", mono);

  // Fallback ground texture and the asphalt.
  w.image("_kvo_texu/outland1.bmp", 64, 64, {0.35f, 0.55f, 0.25f, 1.0f});
  w.image("_kvo_texu/asphalt.jpg", 64, 64, {0.30f, 0.30f, 0.32f, 1.0f});
  w.image("_kvo_texu/asphalz.jpg", 64, 64, {0.75f, 0.75f, 0.80f, 1.0f});
  // The building texture atlases come with the buildings (buildings_demo).
}

void writeBase(demo::DemoWriter& w) {
  writeStartupFiles(w);
  writeStandIns(w);
  writeCalibration(w);
  writeDataFolders(w);
}

const bool baseRegistered = demo::registerStep("base", 0, &writeBase);

}  // namespace
