#pragma once
// A small, strict parser for the options of one command: short options ("-m pc1", "-mpc1",
// grouped flags "-zH"), long options ("--algorithm pc1", "--algorithm=pc1"), "--" to end the
// options, and "-" as an ordinary argument. Options are named by their Opt enumerator.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/option_table.h"

namespace sarvel::cli {

using Arguments = std::vector<std::string>;

class OptionParser {
  public:
    explicit OptionParser(OptionSet allowed) : allowed_(allowed) {}

    // False on an unknown option or a missing value; error() says which.
    bool parse(const Arguments& arguments);
    const std::string& error() const { return error_; }

    bool has(Opt option) const;
    // The last value given for the option.
    std::optional<std::string> value(Opt option) const;
    // Every value given for the option, in order (for options that may be repeated).
    std::vector<std::string> values(Opt option) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

  private:
    const OptionDefinition* findShort(char name) const;
    const OptionDefinition* findLong(const std::string& name) const;

    OptionSet allowed_;
    std::vector<std::pair<Opt, std::string>> found_;
    std::vector<std::string> positionals_;
    std::string error_;
};

// Whether an argument is one of the set's options that takes a value ("--ring", "-o").
bool TakesValue(OptionSet allowed, const std::string& argument);

// Prints "sarvel COMMAND: message" and the hint to the help; returns the usage exit status 2.
int usageError(const char* command, const std::string& message);

}  // namespace sarvel::cli
