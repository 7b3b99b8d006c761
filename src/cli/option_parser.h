#pragma once
// A small, strict parser for the options of one sub-command: short options ("-a pc1",
// "-apc1", grouped flags "-zH"), long options ("--algorithm pc1", "--algorithm=pc1"), "--"
// to end the options, and "-" as an ordinary argument.

#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace sarvel::cli {

struct OptionSpec {
    char shortName;        // 0 when the option has no short form
    const char* longName;  // the name the option is looked up by
    bool takesValue;
};

class OptionParser {
  public:
    explicit OptionParser(std::vector<OptionSpec> specs) : specs_(std::move(specs)) {}

    // False on an unknown option or a missing value; error() says which.
    bool parse(const Arguments& arguments);
    const std::string& error() const { return error_; }

    bool has(const char* longName) const;
    // The last value given for the option.
    std::optional<std::string> value(const char* longName) const;
    // Every value given for the option, in order (for options that may be repeated).
    std::vector<std::string> values(const char* longName) const;
    const std::vector<std::string>& positionals() const { return positionals_; }

  private:
    const OptionSpec* findShort(char name) const;
    const OptionSpec* findLong(const std::string& name) const;

    std::vector<OptionSpec> specs_;
    std::vector<std::pair<std::string, std::string>> found_;  // long name, value
    std::vector<std::string> positionals_;
    std::string error_;
};

// Prints "sarvel COMMAND: message" and the hint to the help; returns the usage exit status 2.
int usageError(const char* command, const std::string& message);

}  // namespace sarvel::cli
