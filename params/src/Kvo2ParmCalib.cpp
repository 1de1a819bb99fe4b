// Calibration checks of the cabin controls.
#include <cstdio>

#include <kvo/dumps.h>
#include <kvo/files.h>
#include <kvo/paths.h>
#include <kvo01sys/TukSysClass.h>
#include <params/Kvo2ParmClass.h>
#include "Kvo2ParmFiles.h"
#include "SharedState.h"

namespace {

// Sends the verdict to the box it names, or to fatal0 when box is -1. Call it only after ok() has
// failed, since a sound verdict would end the program as well.
[[noreturn]] void refuse(const kvo2parm::Verdict& v) {
  if (v.box > 0) TukSysClass::fatal(v.box, v.text.c_str());
  TukSysClass::fatal0(v.text.c_str());
}

}  // namespace

void Kvo2ParmClass::check_calib5us_file() {
  std::string text;
  // Room for the ten lines checkCalib5us asks for, at its limit of 80 each.
  if (!kvo2parm::readSmallFile("C:\\sys_pemo\\calib5us.out", text, 10 * 80)) {
    TukSysClass::fatal(55,
                       "\nПрограмма не может найти калибровочный файл  C:\\sys_pemo\\calib5us.out"
                       "\nПроведите, пожалуйста, калибровку тренажера заново...");
  }
  const kvo2parm::Verdict v = kvo2parm::checkCalib5us(text);
  if (!v.ok()) refuse(v);
}

void Kvo2ParmClass::getKMZgearData(int* xMin, int* yMin, int* xMax, int* yMax) {
  std::string text;
  // Seven lever positions with an X and a Y line each make the 14 lines.
  if (!kvo2parm::readSmallFile("C:\\sys_pemo\\calibkpp.out", text, 14 * 80)) {
    TukSysClass::fatal(55,
                       "\nПрограмма не может найти калибровочный файл  C:\\sys_pemo\\calibkpp.out"
                       "\nПроведите, пожалуйста, калибровку коробки передач заново...");
  }
  kvo2parm::GearThresholds t;
  // t holds thresholds only when the verdict is ok, so the refusal has to come before the dump and
  // the four outputs below.
  const kvo2parm::Verdict v = kvo2parm::checkCalibKpp(text, t);
  if (!v.ok()) refuse(v);

  // The thresholds dump is kept up to date only where someone asked for it.
  const std::string dump = kvo::nativePath("-kppdata.txt");
  if (kvo::dumpRequested(dump)) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "Xmin=<%6d> Xmax=<%6d>\nYmin=<%6d> Ymax=<%6d>", t.xMin, t.xMax,
                  t.yMin, t.yMax);
    kvo::writeDump(dump, buf);
  }
  *xMin = t.xMin;
  *yMin = t.yMin;
  *xMax = t.xMax;
  *yMax = t.yMax;
}
