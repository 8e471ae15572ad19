// The oscillator record: the elastic stiffness per unit mass of the oscillator being integrated.
#pragma once

namespace torvek {

struct OscillatorRecord {
  double k = 0;  // elastic stiffness per unit mass, omega^2 (1/s^2)
};

// The one process-wide record that the exported routine TORVEK integrates with. The strength search
// writes the stiffness into it before every integration; that is why calls of TORVEK must not
// overlap. The C++ API gives every call an oscillator of its own instead.
OscillatorRecord& shared_oscillator();

}  // namespace torvek
