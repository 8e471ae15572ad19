/*
 * Keeps the shared record in a function-local static, constructed on first call.
 */
#include "oscillator/oscillator_record.hpp"

namespace torvek {

OscillatorRecord& shared_oscillator() {
  static OscillatorRecord record;
  return record;
}

}  // namespace torvek
