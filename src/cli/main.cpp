// `sarvel`: the command line over the workbench's engines.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"
#include "platform/process_setup.h"
#include "sarvel_version.h"

namespace sarvel::cli {
namespace {

// One line per command; a command joins the table when its file is written.
const Command kCommands[] = {
    {"encrypt", "encrypt files or standard input into a QEX container", runEncrypt,
     kEncryptOptions},
    {"list", "list the entries of a QEX container", runList, kReadOptions},
    {"decrypt", "decrypt entries of a QEX container", runDecrypt, kDecryptOptions},
    {"test", "decrypt every entry to nowhere and check every CRC", runTest, kReadOptions},
    {"split", "split an ASCII QEX file into pieces for e-mail", runSplit, kSplitOptions},
    {"wipe", "wipe files, file slack or free space", runWipe, kWipeOptions},
    {"keys", "create, list, export, import and delete keys", runKeys, kKeysOptions},
    {"sign", "sign a document with a key", runSign, kSignOptions},
    {"verify", "verify a signature", runVerify, kVerifyOptions},
    {"trustees", "show or change the trustee policy", runTrustees, kTrusteesOptions},
};

// Each command is printed with its name left-aligned in a nine-character column; the fixed lines
// after it cover help, the top-level options and exit statuses.
void printHelp(FILE* out) {
    std::fprintf(out,
                 "Usage: sarvel COMMAND [ARGUMENTS]\n"
                 "Encrypt, decrypt, wipe and sign from the command line.\n\nCommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-9s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "  help      show the help of a command: sarvel help COMMAND\n"
                 "\n"
                 "Run 'sarvel COMMAND --help' for the options of a command.\n"
                 "  -h, --help     show this help\n"
                 "  -V, --version  show the version\n"
                 "\n"
                 "Exit status: 0 success; 1 the command failed, was refused or cancelled (the\n"
                 "reason is on standard error, also with --quiet); 2 a usage error.\n"
                 "\n"
                 "Examples:\n"
                 "  tar c docs | sarvel encrypt --name docs.tar -o docs.qex\n"
                 "  sarvel decrypt docs.qex --stdout | tar x\n"
                 "  sarvel encrypt -a -o - letter.txt | mail -s letter bob@example.org\n");
}

// Linear search by exact name; null when no command matches.
const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Returns 2, the usage-error status, with the command list on standard error.
int unknownCommand(const std::string& name) {
    std::fprintf(stderr, "sarvel: unknown command '%s'\n", name.c_str());
    printHelp(stderr);
    return 2;
}

}  // namespace
}  // namespace sarvel::cli

int main(int argc, char** argv) {
    using namespace sarvel::cli;
    // Process setup runs before anything else, even before help or version output.
    sarvel::PrepareProcess();
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    const std::string first = argv[1];
    // "help" alone shows the top-level help; "help COMMAND" is handled below.
    if (first == "--help" || first == "-h" || (first == "help" && argc == 2)) {
        printHelp(stdout);
        return 0;
    }
    if (first == "--version" || first == "-V") {
        std::printf("sarvel %s\n", SARVEL_VERSION);
        return 0;
    }
    if (first == "help") {
        // argc is at least 3 here, because "help" alone was handled above, so argv[2] exists.
        const Command* command = findCommand(argv[2]);
        if (command == nullptr) return unknownCommand(argv[2]);
        // The command prints its own help through its --help path.
        return command->run({"--help"});
    }
    if (first == "completion") {
        // Only the exact form "completion bash" is accepted; anything else is a usage error.
        if (argc != 3 || std::strcmp(argv[2], "bash") != 0) {
            std::fprintf(stderr, "Usage: sarvel completion bash\n");
            return 2;
        }
        std::fputs(BashCompletion(kCommands).c_str(), stdout);
        return 0;
    }
    if (const Command* command = findCommand(first)) {
        // The program name and the command name are dropped; everything after them goes to the
        // command.
        return command->run(Arguments(argv + 2, argv + argc));
    }
    return unknownCommand(first);
}
