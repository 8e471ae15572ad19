// Runs the period sweep over a prepared record with the engine the caller chose.
#pragma once

#include "driver/prepare_record.hpp"
#include "oscillator/oscillator_record.hpp"
#include "torvek/torvek.hpp"

namespace torvek {

Spectrum sweep_record(const PreparedRecord& record, double damping_ratio, double target_ductility,
                      OscillatorRecord& oscillator, const EngineOptions& options);

}  // namespace torvek
