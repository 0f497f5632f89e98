// The manual page (docs/zmfrc.1) against the command's own --help: an option that --help names
// and the page does not, or one the page still describes after --help dropped it, fails here.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/zmfrc/cli/command_runner.h"

namespace {

// The long options a text names: "--name" in --help, "\-\-name" (roff's escaped hyphens) in
// the page.
std::set<std::string> LongOptions(const std::string& text, const std::string& dashes) {
  std::set<std::string> names;
  const std::regex option(dashes + dashes + "([a-z][a-z0-9]*((\\\\?-)[a-z0-9]+)*)");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it) {
    names.insert(std::regex_replace((*it)[1].str(), std::regex("\\\\-"), "-"));
  }
  return names;
}

class ManualPage : public CommandRunnerTest {};

TEST_F(ManualPage, DescribesEveryOptionOfHelpAndNoOther) {
  const std::string help = Output("'" + std::string(ZMFRC_PATH) + "' --help");
  const std::string page = ReadText(ZM_MANUAL_PAGE);
  ASSERT_FALSE(page.empty()) << ZM_MANUAL_PAGE;
  const std::set<std::string> helpOptions = LongOptions(help, "-");
  const std::set<std::string> pageOptions = LongOptions(page, "\\\\-");
  ASSERT_TRUE(helpOptions.count("fps")) << help;
  for (const std::string& name : helpOptions) {
    EXPECT_TRUE(pageOptions.count(name)) << "--" << name << " is in --help, not in the page";
  }
  // A build without FFmpeg's libraries leaves their options out of --help; the page keeps them.
  if (help.find("--codec") == std::string::npos) return;
  for (const std::string& name : pageOptions) {
    if (name == "help") continue;  // --help does not name itself
    EXPECT_TRUE(helpOptions.count(name)) << "--" << name << " is in the page, not in --help";
  }
}

// The page is valid man markup: groff (where installed) warns about nothing in it.
TEST_F(ManualPage, RendersWithoutWarnings) {
  if (Shell("groff --version >/dev/null").status != 0) GTEST_SKIP() << "no groff";
  const Result r = Shell("groff -man -ww -z '" + std::string(ZM_MANUAL_PAGE) + "'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

}  // namespace
