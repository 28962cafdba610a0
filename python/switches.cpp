/*
 * Packs Python's arguments into the switch structs. RunSwitchesOf takes its law part from
 * LawSwitchesOf, so a law switch set there reaches both.
 */
#include "switches.h"

#include "pyrun.h"

namespace orv::python {

LawSwitches LawSwitchesOf(bool expPart, bool taoscope) {
  LawSwitches law;
  law.ExpPartOn = expPart;
  law.TaoscopeOn = taoscope;
  return law;
}

RunSwitches RunSwitchesOf(const std::string& boundary, bool blockade, bool cool, bool expPart,
                          bool taoscope) {
  RunSwitches sw;
  sw.boundary = BoundaryNamed(boundary);
  sw.Blockade = blockade;
  sw.Cool = cool;
  sw.law = LawSwitchesOf(expPart, taoscope);
  return sw;
}

}  // namespace orv::python
