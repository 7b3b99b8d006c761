// sarvel verify: checks a stand-alone signature file against its document, or a
// clear-signed text.

#include <cstdio>
#include <string>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/key_options.h"
#include "keys/sign_document.h"

namespace sarvel::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sarvel verify FILE [--document DOCUMENT] [--ring RING] [--key LABEL]\n"
    "Verify the signature in FILE, a signature file (.sig) or a clear-signed text, with the\n"
    "signer's key from RING. A stand-alone signature needs the signed DOCUMENT.\n"
    "RING and LABEL default to the profile's default key ring and key.\n"
    "Exit status 0: the signature is authentic; 1: it is not, or it could not be checked.\n"
    "\n"
    "      --document DOCUMENT   the signed file of a stand-alone signature\n"
    "      --ring RING           the key ring holding the signer's key\n"
    "      --key LABEL           the signer's key, e.g. +0123ABCD\n"
    "  -y, --yes                 answer questions with yes\n"
    "  -q, --quiet               no verdict message\n"
    "  -h, --help                show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel verify contract.sig --document contract.pdf\n"
    "  sarvel verify notice.signed.txt --ring friends.ppk --key +0123ABCD\n";

}  // namespace

// Verifies FILE with the signer's key. It ends with status 0 only for a valid signature on a run
// that was not interrupted.
int runVerify(const Arguments& arguments) {
    OptionParser options(kVerifyOptions);
    if (!options.parse(LabelsAsArguments(arguments, kVerifyOptions)))
        return usageError("verify", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    if (options.positionals().size() != 1) return usageError("verify", "one FILE is needed");
    // The label comes from --key or, per the help, the profile's default key. An empty label means
    // neither was available.
    const std::string label = KeyOption(options);
    if (label.empty()) return usageError("verify", "--key LABEL is needed (no default key is set)");
    std::string problem;
    // On failure passwordSourceFrom describes the problem in its out parameter, and that text
    // becomes the usage error.
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("verify", problem);
    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    TerminalInteraction ui(terminal, std::move(*passwords));

    // The --document value is read once, and both callbacks below capture it by reference.
    const std::optional<std::string> document = options.value(Opt::Document);
    // Only the stand-alone signature question is answered here; every other question falls through
    // to the usual rules. With --document the answer is OK. Without it a note explains what is
    // missing and the answer is Cancel, so the terminal is never asked.
    ui.setAnswerer([&](Box, std::string_view text, Buttons) -> std::optional<Reply> {
        if (!text.starts_with("Standalone signature found.")) return std::nullopt;
        if (!document) ui.note("sarvel verify: a stand-alone signature needs --document DOCUMENT");
        return document ? Reply::Ok : Reply::Cancel;
    });
    // A key that cannot be found ends the run through ui.end, so a reason held back by --quiet is
    // still shown.
    auto key = FindKey(RingOption(options), label, ui);
    if (!key) return ui.end(kExitFailure);

    VerifyRequest request;
    request.source = SignSource::File;
    request.signaturePath = options.positionals().front();
    request.today = Today();
    // The signed document is the --document path. When a question is reached without one, this
    // returns nothing.
    request.chooseSignedDocument = [&] { return document; };
    const VerifyOutcome outcome = VerifyDocument(*key, request, ui);
    // Any outcome other than Valid, or a Ctrl-C during the check, gives status 1, as the help
    // promises.
    return ui.end(outcome == VerifyOutcome::Valid && !ui.interrupted() ? kExitSuccess
                                                                       : kExitFailure);
}

}  // namespace sarvel::cli
