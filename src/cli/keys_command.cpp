// sarvel keys: key rings and the keys in them (new, list, create, export, import, delete).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/display_text.h"
#include "cli/key_options.h"
#include "crypto/group_parameters.h"
#include "keys/key_armour.h"
#include "keys/key_creation.h"
#include "keys/key_ring.h"
#include "keys/sign_document.h"
#include "platform/atomic_file.h"
#include "platform/file_paths.h"

namespace sarvel::cli {
namespace {

// Printed for -h or --help, and for "sarvel help keys", which runs this command with --help.
constexpr const char* kHelp =
    "Usage: sarvel keys ACTION RING [ARGUMENTS]\n"
    "Manage the public keys of a key ring (.ppk).\n"
    "\n"
    "  new RING                  create an empty key ring\n"
    "  list RING                 list the keys: label, owner\n"
    "  create RING --name NAME [--email ADDRESS] [--bits 512|1024|1536]\n"
    "                [--expires YYYY-MM-DD] [--pregenerated]\n"
    "                            make a key pair; asks for its password twice\n"
    "  export RING LABEL...      write the keys' armour blocks to standard output\n"
    "  import RING [FILE]        add the key blocks found in FILE (or standard input)\n"
    "  delete RING LABEL...      remove keys from the ring\n"
    "\n"
    "RING defaults to the profile's default key ring where one is set.\n"
    "  -f, --force               'new': replace an existing file\n"
    "  -y, --yes                 answer questions with yes\n"
    "      --password-file F     read passwords from F, one per line\n"
    "      --password-fd N       the same from descriptor N\n"
    "  -q, --quiet               no result message\n"
    "  -h, --help                show this help\n"
    "\n"
    "Examples:\n"
    "  sarvel keys create my.ppk --name 'Ann Smith' --email ann@example.org\n"
    "  sarvel keys export my.ppk +0123ABCD > ann.asc\n"
    "  sarvel keys import my.ppk bob.asc\n";

// The positional at index, else the profile's default ring; empty when neither is set. runKeys
// passes 1, because index 0 is the action.
std::string RingArgument(const OptionParser& options, size_t index) {
    const auto& args = options.positionals();
    if (args.size() > index) return args[index];
    return ReadKeyDefaults().ring;
}

// Success needs three things: the step itself succeeded, ui reported no error, and no interrupt
// arrived. The chosen status then goes through ui.end.
int Finish(TerminalInteraction& ui, bool ok) {
    return ui.end(ok && ui.errors() == 0 && !ui.interrupted() ? kExitSuccess : kExitFailure);
}

// An existing file is refused unless --force is given. A creation error adds the system's text
// when change.error is non-zero.
int NewRing(const std::string& ring, bool force, TerminalInteraction& ui) {
    if (!force && FileExists(ring)) {
        ui.message(Box::Error, ring + " already exists (use --force to replace it)");
        return ui.end(kExitFailure);
    }
    RingChange change;
    if (!CreateKeyRing(ring, &change)) {
        ui.fail("Error creating " + FileNameOf(ring) +
                (change.error != 0 ? std::string(": ") + std::strerror(change.error) : ""));
        return ui.end(kExitFailure);
    }
    // When the write reports separated links, the user is told about them for this ring.
    if (change.separatedLinks) TellSeparatedLinks(ui, ring);
    return kExitSuccess;
}

// Prints one line per record in ring order, with an expiry note on expired keys, then a count
// line. On success nothing goes through ui.
int ListRing(const std::string& ring, TerminalInteraction& ui) {
    KeyRing keys = ReadKeyRing(ring, SIZE_MAX);
    if (keys.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(keys.status, ring, keys.error));
        return ui.end(kExitFailure);
    }
    const CivilDate today = Today();
    for (const KeyRecord& record : keys.records) {
        std::string line = ListLine(record);
        // Expiry is judged against the date read once before the loop.
        if (IsExpired(record, today)) line += "  (expired " + DateText(record.expiry()) + ")";
        std::printf("%s\n", DisplayLine(line).c_str());
    }
    std::printf("%s\n", CountLine(keys.records.size(), FileNameOf(ring)).c_str());
    return kExitSuccess;
}

// Option checks come before the ring is read, and the ring's key count before the password
// prompts. A bad option or a full ring is therefore refused without asking for a password.
int CreateInRing(const std::string& ring, const OptionParser& options, TerminalInteraction& ui) {
    KeyRequest request;
    request.form.name = options.value(Opt::Name).value_or("");
    request.form.email = options.value(Opt::Email).value_or("");
    request.pregenerated = options.has(Opt::Pregenerated);
    if (auto bits = options.value(Opt::Bits)) {
        // The value must parse with 1536 passed as the limit and must pass IsGroupSize; otherwise
        // it is a usage error naming 512, 1024 and 1536.
        auto value = parseCount(*bits, 1536);
        if (!value || !IsGroupSize(static_cast<int>(*value)))
            return usageError("keys", "--bits takes 512, 1024 or 1536");
        request.bits = static_cast<int>(*value);
    }
    // Without --expires the key expires one year after today.
    request.form.expiry = OneYearLater(Today());
    if (auto expires = options.value(Opt::Expires)) {
        auto date = ParseIsoDate(*expires);
        // An impossible date goes to the key checks, which refuse it with their message.
        request.form.expiry = date.value_or(CivilDate{0, 0, 0});
    }
    if (request.form.name.empty()) return usageError("keys", "create needs --name NAME");
    // size() counts bytes, so a name in multibyte text reaches the limit before 64 visible
    // characters.
    if (request.form.name.size() > 64 || request.form.email.size() > 64)
        return usageError("keys", "--name and --email take at most 64 characters");
    // What can be refused without the password is refused before it is asked for.
    RingStatus status = RingStatus::Ok;
    // status is filled when the count fails. errno is read right away, and only for OpenFailed.
    const std::optional<size_t> count = CountKeyRecords(ring, &status);
    if (!count) {
        ui.fail(RingErrorText(status, ring, status == RingStatus::OpenFailed ? errno : 0));
        return kExitFailure;
    }
    // A ring already at the limit is refused before any password is asked for.
    if (*count >= kMaxKeysInRing) {
        ui.fail("This key ring is full: 1000 keys maximum.");
        return kExitFailure;
    }
    // Either prompt returning nothing ends with failure. The password and its confirmation are not
    // compared here; both go into the form for CreateKey.
    auto password = ui.askPassword("Password (case sensitive)", true);
    if (!password) return ui.end(kExitFailure);
    auto confirmation = ui.askPassword("Confirm", true);
    if (!confirmation) return ui.end(kExitFailure);
    request.form.password = std::move(*password);
    request.form.confirmation = std::move(*confirmation);
    // The pool generator lives only as long as this key creation.
    PoolGenerator pool;
    return Finish(ui, CreateKey(ring, request, pool.random(), ui).has_value());
}

// The ring's indexes of the keys with these labels, every label required.
std::optional<std::set<size_t>> Selected(const std::vector<KeyRecord>& records,
                                         const std::vector<std::string>& labels,
                                         TerminalInteraction& ui) {
    // The set keeps the indexes sorted and unique, so a key named twice is selected once and
    // callers see ring order. Every record matching a label is taken, not just the first. A label
    // that does not parse matches nothing and is reported as not found.
    std::set<size_t> selected;
    for (const std::string& label : labels) {
        auto wanted = ParseKeyLabel(label);
        bool found = false;
        for (size_t i = 0; wanted && i < records.size(); ++i) {
            if (records[i].sizeCode() == wanted->sizeCode && records[i].keyId() == wanted->keyId) {
                selected.insert(i);
                found = true;
            }
        }
        if (!found) {
            ui.message(Box::Error, "Key " + label + " not found");
            return std::nullopt;
        }
    }
    return selected;
}

// The whole ring is read, and every label must match before anything is written, so one unknown
// label means no output.
int ExportKeys(const std::string& ring, const std::vector<std::string>& labels,
               TerminalInteraction& ui) {
    KeyRing keys = ReadKeyRing(ring, SIZE_MAX);
    if (keys.status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(keys.status, ring, keys.error));
        return kExitFailure;
    }
    auto selected = Selected(keys.records, labels, ui);
    if (!selected) return kExitFailure;
    for (size_t index : *selected) {  // in ring order
        for (const std::string& line : ExportKeyBlock(keys.records[index]))
            std::printf("%s\r\n", line.c_str());
    }
    // The exit status comes from flushing standard output, so a write error that shows up at the
    // flush becomes a failure.
    return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
}

// args[2] is the FILE after the action and the ring; when it is absent or "-", standard input is
// read.
int ImportInto(const std::string& ring, const std::vector<std::string>& args,
               TerminalInteraction& ui) {
    std::vector<std::string> lines;
    if (args.size() > 2 && args[2] != "-") {
        auto read = ReadTextLines(args[2]);
        if (!read) {
            // errno is read right after ReadTextLines fails, so the message carries the system's
            // reason.
            ui.fail("Error opening " + args[2] + ": " + std::strerror(errno));
            return kExitFailure;
        }
        lines = std::move(*read);
    } else {
        auto read = ReadTextLinesFrom(STDIN_FILENO);
        if (!read) {
            ui.message(Box::Error, "cannot read standard input (at most 16 MiB of key blocks)");
            return kExitFailure;
        }
        lines = std::move(*read);
    }
    const ImportResult result = ImportKeys(lines, ring, ui);
    // A cancelled or stopped import fails; otherwise Finish still fails on any reported error or
    // interrupt.
    return Finish(ui, !result.cancelled && !result.stopped);
}

int DeleteFrom(const std::string& ring, const std::vector<std::string>& labels,
               TerminalInteraction& ui) {
    // The keys are looked up under the ring's lock, in the ring as it is then.
    const auto choose = [&](const std::vector<KeyRecord>& records) {
        // Selected runs inside DeleteKeyRecords on the records read under the lock. Its not-found
        // message is the only report when a label is missing.
        return Selected(records, labels, ui);
    };
    RingChange change;
    const RingStatus status = DeleteKeyRecords(ring, choose, &change);
    if (status == RingStatus::BadIndex) return kExitFailure;  // a label was not found: said
    if (status != RingStatus::Ok) {
        ui.message(Box::Error, RingErrorText(status, ring, change.error));
        return kExitFailure;
    }
    if (change.separatedLinks) TellSeparatedLinks(ui, ring);
    return kExitSuccess;
}

}  // namespace

// Labels that begin with '-' are moved behind "--" before parsing, so they arrive as positionals:
// action, ring, then labels. Help ends the run before any other check. The ring is checked before
// the action is, so an unknown action with no ring reports that RING is needed. A password source
// is built for every action.
int runKeys(const Arguments& arguments) {
    OptionParser options(kKeysOptions);
    if (!options.parse(LabelsAsArguments(arguments, kKeysOptions)))
        return usageError("keys", options.error());
    if (options.has(Opt::Help)) {
        std::fputs(kHelp, stdout);
        return kExitSuccess;
    }
    const auto& args = options.positionals();
    if (args.empty())
        return usageError("keys",
                          "an action is needed (new, list, create, export, import, delete)");
    const std::string& action = args[0];
    const std::string ring = RingArgument(options, 1);
    if (ring.empty()) return usageError("keys", "RING is needed");

    std::string problem;
    std::optional<PasswordSource> passwords = passwordSourceFrom(options, problem);
    if (!passwords) return usageError("keys", problem);
    TerminalOptions terminal;
    terminal.quiet = options.has(Opt::Quiet);
    terminal.assumeYes = options.has(Opt::Yes);
    TerminalInteraction ui(terminal, std::move(*passwords));
    // The positionals after the action and the ring; with two or fewer, the range is empty.
    const std::vector<std::string> labels(args.size() > 2 ? args.begin() + 2 : args.end(),
                                          args.end());

    if (action == "new") return NewRing(ring, options.has(Opt::Force), ui);
    if (action == "list") return ListRing(ring, ui);
    if (action == "create") return CreateInRing(ring, options, ui);
    // import gets all positionals, because it reads its FILE from args[2].
    if (action == "import") return ImportInto(ring, args, ui);
    if (action == "export" || action == "delete") {
        if (labels.empty()) return usageError("keys", action + " needs at least one LABEL");
        // Both actions need at least one label; the same list goes to whichever action was named.
        return action == "export" ? ExportKeys(ring, labels, ui) : DeleteFrom(ring, labels, ui);
    }
    return usageError("keys", "unknown action '" + action + "'");
}

}  // namespace sarvel::cli
