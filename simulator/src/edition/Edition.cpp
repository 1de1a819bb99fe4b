#include "Edition.h"

const Edition& cityEdition() {
  static const Edition e{"_kvo01con", "_kvo01con", false, 1,
                         false, true, false, true, true, true, true, false,
                         Edition::CITY_LOG, true, nullptr, {"_relief.txt", "_perak0.txt"},
                         Edition::AT_START, true, true, false, false, 2000.0, 2000.0};
  return e;
}

const Edition& examGroundEdition() {
  static const Edition e{"PERAK_1", "perak_1", false, 2,
                         true, false, true, false, false, false, true, true,
                         Edition::EXAM_LOG, true, "_perak0.txt", {"_relief.txt", nullptr},
                         Edition::WITH_MENU, false, false, true, true, 1000.0, 1000.0};
  return e;
}
