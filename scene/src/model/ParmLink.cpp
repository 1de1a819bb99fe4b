/*
 * Creates each parameter object on first use and deletes neither here, so the whole process shares
 * the same two through these references.
 */
#include "model/ParmLink.h"

#include <kvo1parm/Kvo1ParmClass.h>
#include <params/Kvo2ParmClass.h>

namespace kvo1make {

Kvo2ParmClass& parm() {
  static Kvo2ParmClass* p = new Kvo2ParmClass;
  return *p;
}
float parmTrapRatio() { return parm().GetTrapRatio(); }
void parmSetTram(int value) { parm().set_is_tram(value); }

Kvo1ParmClass& roadParm() {
  static Kvo1ParmClass* p = new Kvo1ParmClass;
  return *p;
}

}  // namespace kvo1make
