// sarvel sign: a stand-alone signature file for a document, or clear-signed text.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "keys/sign_document.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel sign FILE [--ring RING] [--key LABEL] [--clear] [-o OUTPUT]\n"
    "Sign FILE with a key of RING; asks for the key's password.\n"
    "\n"
    "Without --clear the signature goes to a stand-alone signature file, by default FILE\n"
    "with its extension replaced by .sig. With --clear the text of FILE ('-': standard\n"
    "input) is written clear-signed to OUTPUT or standard output.\n"
    "RING and LABEL default to the profile's default key ring and key.\n"
    "\n"
    "      --ring RING           the key ring holding the key\n"
    "      --key LABEL           the signing key, e.g. +0123ABCD\n"
    "      --clear               clear-sign the text instead\n"
    "  -o, --output OUTPUT       where the signature or signed text goes\n"
    "  -f, --force               replace OUTPUT if it exists\n"
    "  -y, --yes                 answer questions (an expired key, ...) with yes\n"
    "      --password-file F     read the password from F\n"
    "      --password-fd N       the same from descriptor N\n"
    "  -q, --quiet               no result message\n"
    "  -h, --help                show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel sign contract.pdf --ring my.ppk --key +0123ABCD\n"
    "  sarvel sign --clear notice.txt -o notice.signed.txt\n";

// The document's name with its last extension replaced by ".sig".
std::string SignatureName(const std::string& document) {
    // "dir/report.pdf" becomes "dir/report.sig", and "archive" becomes "archive.sig". "a.b/file"
    // (dot before the slash) becomes "a.b/file.sig". A name starting with a dot, as in ".profile",
    // gets ".sig" appended: with no slash, slash + 1 wraps to 0, so dot == 0 is caught.
    const size_t slash = document.find_last_of('/');
    const size_t dot = document.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return document + ".sig";
    return document.substr(0, dot) + ".sig";
}

std::optional<std::vector<std::string>> TextOf(const std::string& path) {
    return path == "-" ? ReadTextLinesFrom(STDIN_FILENO) : ReadTextLines(path);
}

bool WriteLines(const std::string& output, const std::vector<std::string>& lines, bool replace,
                TerminalInteraction& ui) {
    // An empty or "-" output prints lines with "\n" to standard output. A file gets "\r\n" line
    // endings through AtomicFile.
    if (output.empty() || output == "-") {
        for (const std::string& line : lines) std::printf("%s\n", line.c_str());
        return std::fflush(stdout) == 0;
    }
    AtomicFile out;
    if (!out.open(output, LinkPolicy::Follow)) return false;
    for (const std::string& line : lines) {
        if (!out.write(line.data(), line.size()) || !out.write("\r\n", 2)) return false;
    }
    // Without replace, success needs commitNew() to report Done.
    if (!(replace ? out.commit() : out.commitNew() == CommitResult::Done)) return false;
    if (out.separatedLinks()) TellSeparatedLinks(ui, output);
    return true;
}

}  // namespace

int runSign(const Arguments& arguments) {
    OptionParser options(kSignOptions);
    if (!options.parse(LabelsAsArguments(arguments, kSignOptions)))
        return usageError("sign", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    // Exactly one FILE is accepted; a second positional is a usage error too.
    if (options.positionals().size() != 1) return usageError("sign", "one FILE is needed");
    const std::string document = options.positionals().front();
    const std::string label = KeyOption(options);
    if (label.empty()) return usageError("sign", "--key LABEL is needed (no default key is set)");
    const bool clear = options.has(Opt::Clear);
    if (!clear && document == "-")
        return usageError("sign", "a stand-alone signature needs a FILE");
    const std::string output =
        options.value(Opt::Output).value_or(clear ? "-" : SignatureName(document));

    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("sign", problem);
    // Both would read descriptor 0. Only the literal last value "0" is caught.
    if (clear && document == "-" && options.value(Opt::PasswordFd) == "0")
        return usageError("sign", "standard input cannot carry both the text and the password");
    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    TerminalInteraction ui(terminal, std::move(*passwords));

    // Checked before the key is looked up, so an existing output ends the run without asking for a
    // password. Standard output is never checked.
    if (output != "-" && !options.has(Opt::Force) && FileExists(output)) {
        ui.message(Box::Error, output + " already exists (use --force to replace it)");
        return ui.end(kExitFailure);
    }
    // Only the stand-alone signature needs an existing file here; clear text is read later,
    // possibly from standard input.
    if (!clear && !StatFile(document)) {
        ui.message(Box::Error, "Error opening " + document);
        return ui.end(kExitFailure);
    }
    auto key = FindKey(RingOption(options), label, ui);
    if (!key) return ui.end(kExitFailure);

    SignRequest request;
    request.today = Today();
    if (clear) {
        auto text = TextOf(document);
        if (!text) {
            ui.message(Box::Error, "Error opening " + document);
            return ui.end(kExitFailure);
        }
        request.source = SignSource::Editor;
        request.textLines = std::move(*text);
        // Text from standard input is named "text", and a file by its name without the directory.
        request.sourceName = document == "-" ? "text" : FileNameOf(document);
    } else {
        request.documentPath = document;
        request.signaturePath = output;
        // For a stand-alone signature SignDocument is handed the output path and the --force
        // choice, and nothing is written here.
        request.replaceSignature = options.has(Opt::Force);
    }
    PoolGenerator pool;
    const SignResult result = SignDocument(*key, request, pool.random(), ui);
    if (!result.signedOk) return ui.end(kExitFailure);
    // The clear-signed lines are written only after signing succeeded; --force decides whether an
    // existing OUTPUT may be replaced.
    if (clear && !WriteLines(output, result.clearSigned, options.has(Opt::Force), ui)) {
        ui.message(Box::Error, "Error creating " + output);
        return ui.end(kExitFailure);
    }
    // A run interrupted after signing still ends with the failure status.
    return ui.interrupted() ? kExitFailure : kExitSuccess;
}

}  // namespace sarvel::cli
