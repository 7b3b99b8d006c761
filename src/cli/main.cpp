// `sarvel`: the command line over the workbench's engines.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "platform/process_setup.h"

namespace sarvel::cli {
namespace {

// One line per command; a command joins the table when its file is written.
const Command kCommands[] = {
    {"encrypt", "encrypt files or standard input into a QEX container", runEncrypt},
    {"list", "list the entries of a QEX container", runList},
    {"decrypt", "decrypt entries of a QEX container", runDecrypt},
    {"test", "decrypt every entry to nowhere and check every CRC", runTest},
    {"split", "split an ASCII QEX file into pieces for e-mail", runSplit},
    {"wipe", "wipe files, file slack or free space", runWipe},
    {"keys", "create, list, export, import and delete keys", runKeys},
    {"sign", "sign a document with a key", runSign},
    {"verify", "verify a signature", runVerify},
    {"trustees", "show or change the trustee policy", runTrustees},
    {nullptr, nullptr, nullptr},
};

void printHelp(FILE* out) {
    std::fprintf(out,
                 "Usage: sarvel COMMAND [ARGUMENTS]\n"
                 "Encrypt, decrypt, wipe and sign from the command line.\n\nCommands:\n");
    for (const Command* c = kCommands; c->name != nullptr; ++c) {
        std::fprintf(out, "  %-9s %s\n", c->name, c->summary);
    }
    std::fprintf(out,
                 "\nRun 'sarvel COMMAND --help' for the options of a command.\n"
                 "  --help     show this help\n  --version  show the version\n");
}

}  // namespace
}  // namespace sarvel::cli

int main(int argc, char** argv) {
    using namespace sarvel::cli;
    sarvel::PrepareProcess();
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    const std::string first = argv[1];
    if (first == "--help" || first == "-h") {
        printHelp(stdout);
        return 0;
    }
    if (first == "--version") {
        std::printf("sarvel 3.12\n");
        return 0;
    }
    for (const Command* c = kCommands; c->name != nullptr; ++c) {
        if (first == c->name) return c->run(Arguments(argv + 2, argv + argc));
    }
    std::fprintf(stderr, "sarvel: unknown command '%s'\n", first.c_str());
    printHelp(stderr);
    return 2;
}
