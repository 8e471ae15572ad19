/*
 * Defines the processing options on a command and checks them as a set. Most values are parsed
 * straight into the steps, while the baseline method is held as text until the whole command line
 * has been read. Only then is it converted and the combination checked, so the order in which
 * options are given has no effect on the outcome.
 */
#include "processing_options.hpp"

#include <CLI/CLI.hpp>

#include "choice_check.hpp"
#include "strict_options.hpp"

namespace torvek::cli {

const char* const kProcessingHelp = R"(
Processing (--resample, --baseline, --taper, --pad, --highpass, --lowpass): the steps run in this
order, whatever the order of the options: resample (linear interpolation; a coarser interval is
low-passed first at 0.8 of its Nyquist frequency, Butterworth order 8, zero phase), baseline
(mean; or a least-squares polynomial in time removed from the acceleration, degree 1 by default;
or a polynomial fitted to the displacement, degree 3 by default, whose second derivative is
removed), cosine taper over a fraction of the duration at each end, zeros padded at each end
(kept), Butterworth filter run forward and backward from rest (zero phase: the amplitude is
squared, so it is halved at a corner). Filtering and padding need an even sample interval.
)";

// The options and the callback keep references to c, so it must stay alive and in place until
// parsing is over. add_process_command ensures this with a shared options object.
void add_processing_options(CLI::App& cmd, ProcessingChoice& c) {
  const std::string group = "Processing";
  add_positive_decimal_option(cmd, "--resample", c.steps.resample_dt,
                              "Resample at this sample interval (s), before any other step")
      ->type_name("DT")
      ->group(group);
  cmd.add_option("--baseline", c.baseline,
                 "Baseline correction: the mean, a polynomial fitted to the acceleration, or one "
                 "fitted to the displacement")
      ->check(choice_check(kBaselineMethods))
      ->type_name(choice_type_name(kBaselineMethods))
      ->capture_default_str()
      ->group(group);
  // No default is shown by a default_str here because it depends on the baseline method, so the
  // help text spells it out.
  add_whole_option(cmd, "--baseline-degree", c.steps.baseline_degree, check_baseline_degree_range,
                   "Degree of the baseline polynomial (default 1 for acceleration, 3 for "
                   "displacement, which needs 2 or more)")
      ->type_name("N")
      ->group(group);
  add_decimal_option(cmd, "--taper", c.steps.taper, check_taper,
                     "Cosine (Tukey) taper over this fraction of the duration at each end, 0 to "
                     "0.5")
      ->type_name("FRACTION")
      ->group(group);
  add_positive_decimal_option(cmd, "--pad", c.steps.pad,
                              "Zeros added at each end, in seconds (kept in the record)")
      ->type_name("SECONDS")
      ->group(group);
  add_positive_decimal_option(cmd, "--highpass", c.steps.highpass,
                              "Butterworth high-pass corner (Hz); with --lowpass a band-pass")
      ->type_name("HZ")
      ->group(group);
  add_positive_decimal_option(cmd, "--lowpass", c.steps.lowpass,
                              "Butterworth low-pass corner (Hz); with --highpass a band-pass")
      ->type_name("HZ")
      ->group(group);
  // The shown default is taken from the steps themselves, so the help follows a change to the
  // initial value.
  add_whole_option(cmd, "--filter-order", c.steps.filter_order, check_filter_order,
                   "Poles of the Butterworth filter in each direction, 1 to 12")
      ->type_name("N")
      ->default_str(std::to_string(c.steps.filter_order))
      ->group(group);
  // The options together: a method's degree, corners in order.
  cmd.parse_complete_callback([&c] {
    // Dereferenced without a test because choice_check has already refused unknown names; the
    // initial text must therefore be a valid method name as well.
    c.steps.baseline = *parse_baseline_method(c.baseline);
    if (const std::string problem = check_processing(c.steps); !problem.empty()) {
      // A ValidationError is a CLI11 parse error, so Program::parse turns it into the usage exit
      // status like any mistyped option.
      throw CLI::ValidationError("processing", problem);
    }
  });
}

}  // namespace torvek::cli
