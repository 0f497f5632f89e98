// zmfrc: converts the frame rate of video files with the converter filter.
#include <iostream>
#include <string>
#include <vector>

#include "tools/zmfrc/cli/command_options.h"
#include "tools/zmfrc/cli/conversion_job.h"
#include "tools/zmfrc/cli/demo_command.h"
#include "tools/zmfrc/cli/interrupt.h"
#include "tools/zmfrc/media/media_error.h"

// Exit status: 0 when the action succeeded, 2 for a bad command line or a file found unusable
// before the run, 1 for any other exception. The signal handlers go in first, before anything can
// create a temporary file.
int main(int argc, char** argv) {
  HandleInterrupts();
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    const CommandOptions options = ParseCommandLine(args);
    switch (options.action) {
      case CommandOptions::Action::kHelp:
        std::cout << UsageText();
        return 0;
      case CommandOptions::Action::kVersion:
        std::cout << "zmfrc " << ZMFRC_VERSION << '\n';
        return 0;
      case CommandOptions::Action::kDemo:
        RunDemo(options.output, std::cout);
        return 0;
      case CommandOptions::Action::kConvert: {
        // Notes, warnings and the summary go to standard error, because standard output may be
        // carrying the video. --quiet silences the summary but not notes or warnings.
        const auto note = [](const std::string& text) {
          std::cerr << "zmfrc: note: " << text << '\n';
        };
        const ConversionOutcome outcome = ConvertFile(options, {}, note);
        if (!outcome.warning.empty()) std::cerr << "zmfrc: warning: " << outcome.warning << '\n';
        if (!options.quiet)
          std::cerr << "zmfrc: " << SummaryLine(outcome.report, outcome.wallSeconds) << '\n';
        return 0;
      }
    }
  } catch (const UnusableError& e) {  // found before the run, as a bad command line is
    std::cerr << "zmfrc: " << e.what() << '\n';
    return 2;
  } catch (const UsageError& e) {
    std::cerr << "zmfrc: " << e.what() << '\n';
    return 2;
  } catch (const std::exception& e) {
    // Handlers are tried in order, so this general one has to stay last or it would swallow the
    // cases that return 2.
    std::cerr << "zmfrc: " << e.what() << '\n';
  }
  return 1;
}
