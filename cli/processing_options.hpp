// The record processing options (torvek/processing.hpp) of `torvek process` and of the spectra
// commands that take them directly (spectrum, elastic): one option set, one meaning everywhere.
#pragma once

#include <string>

#include "torvek/processing.hpp"

namespace CLI {
class App;
}

namespace torvek::cli {

struct ProcessingChoice {
  ProcessingSteps steps;
  std::string baseline = "none";  // a name of torvek::kBaselineMethods
};

// --resample, --baseline, --baseline-degree, --taper, --pad, --highpass, --lowpass, --filter-order.
// The steps together are checked when the command line has been read (a usage error, exit 1).
void add_processing_options(CLI::App& command, ProcessingChoice& choice);

// What --help shows about them.
extern const char* const kProcessingHelp;

}  // namespace torvek::cli
