#include "parm_link.h"

#if __has_include("Kvo2ParmClass.h")
#include "Kvo2ParmClass.h"

namespace kvo1make {

namespace {
Kvo2ParmClass& parm() {
  static Kvo2ParmClass* p = new Kvo2ParmClass;
  return *p;
}
}  // namespace

float parmTrapRatio() { return parm().GetTrapRatio(); }
void parmSetTram(int value) { parm().set_is_tram(value); }
int parmTram() { return parm().is_tram(); }

}  // namespace kvo1make
#else
// Until the parameter library joins the build: its constant and a flag of
// this library's own.
namespace kvo1make {
namespace {
int tramFlag = -1;
}
float parmTrapRatio() { return 3.0f; }
void parmSetTram(int value) { tramFlag = value; }
int parmTram() { return tramFlag; }
}  // namespace kvo1make
#endif

#include "Kvo1ParmClass.h"

namespace kvo1make {
Kvo1ParmClass& roadParm() {
  static Kvo1ParmClass* p = new Kvo1ParmClass;
  return *p;
}
}  // namespace kvo1make
