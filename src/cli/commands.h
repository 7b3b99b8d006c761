#pragma once
// The sub-commands of `sarvel`. Each takes the arguments after its own name and returns the
// exit status: 0 success, 1 failure, 2 usage error.

#include <string>
#include <vector>

#include "cli/option_parser.h"

namespace sarvel::cli {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Arguments& arguments);
    OptionSet options;
};

// The table lives in main.cpp; each command is defined in its own file.
int runEncrypt(const Arguments& arguments);
int runList(const Arguments& arguments);
int runDecrypt(const Arguments& arguments);
int runTest(const Arguments& arguments);
int runSplit(const Arguments& arguments);
int runWipe(const Arguments& arguments);
int runKeys(const Arguments& arguments);
int runSign(const Arguments& arguments);
int runVerify(const Arguments& arguments);
int runTrustees(const Arguments& arguments);

// The bash completion script for these commands and their options.
std::string BashCompletion(std::span<const Command> commands);

}  // namespace sarvel::cli
