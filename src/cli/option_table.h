#pragma once
// Every option of `sarvel` and of the extractor stubs, in one table indexed by Opt. Code
// names an option by its enumerator, so a misspelt option is a compile error; the table's
// order, the uniqueness of its long names and each command's short letters are checked by
// static_assert. The bash completion is generated from the same table.

#include <cstddef>
#include <span>

namespace sarvel::cli {

enum class Opt {
    Output,
    Algorithm,
    Armor,
    Compress,
    EncryptHeaders,
    Sfx,
    Split,
    CaseInsensitive,
    NoMinimum,
    Force,
    Text,
    Name,
    Recipient,
    Ring,
    Sign,
    Key,
    Trustee,
    Directory,
    Stdout,
    Overwrite,
    Email,
    Bits,
    Expires,
    Pregenerated,
    Document,
    Clear,
    Pieces,
    Passes,
    Slack,
    SlackDrive,
    FreeSpace,
    Threshold,
    DisablePasswordEncryption,
    AllowPasswordEncryption,
    Yes,
    No,
    PasswordFile,
    PasswordFd,
    Quiet,
    Help,
    Count,
};

struct OptionDefinition {
    Opt id;
    char shortName;         // 0 when the option has no short form
    const char* longName;   // without the leading "--"
    const char* valueName;  // nullptr for a flag
    // What the shell completes the value with: nullptr (nothing), "file", "dir", or a
    // space-separated list of words.
    const char* completion = nullptr;
};

inline constexpr OptionDefinition kOptionTable[] = {
    {Opt::Output, 'o', "output", "OUTPUT", "file"},
    {Opt::Algorithm, 'm', "algorithm", "NAME", "pc1 cast blowfish cascade"},
    {Opt::Armor, 'a', "armor", nullptr},
    {Opt::Compress, 'z', "compress", nullptr},
    {Opt::EncryptHeaders, 'H', "encrypt-headers", nullptr},
    {Opt::Sfx, 0, "sfx", nullptr},
    {Opt::Split, 0, "split", "N"},
    {Opt::CaseInsensitive, 0, "case-insensitive", nullptr},
    {Opt::NoMinimum, 0, "no-minimum", nullptr},
    {Opt::Force, 'f', "force", nullptr},
    {Opt::Text, 0, "text", nullptr},
    {Opt::Name, 0, "name", "NAME"},
    {Opt::Recipient, 'r', "recipient", "LABEL"},
    {Opt::Ring, 0, "ring", "RING", "file"},
    {Opt::Sign, 0, "sign", "LABEL"},
    {Opt::Key, 0, "key", "LABEL"},
    {Opt::Trustee, 0, "trustee", "LABEL"},
    {Opt::Directory, 'C', "directory", "DIR", "dir"},
    {Opt::Stdout, 0, "stdout", nullptr},
    {Opt::Overwrite, 0, "overwrite", "MODE", "ask all none"},
    {Opt::Email, 0, "email", "ADDRESS"},
    {Opt::Bits, 0, "bits", "BITS", "512 1024 1536"},
    {Opt::Expires, 0, "expires", "YYYY-MM-DD"},
    {Opt::Pregenerated, 0, "pregenerated", nullptr},
    {Opt::Document, 0, "document", "DOCUMENT", "file"},
    {Opt::Clear, 0, "clear", nullptr},
    {Opt::Pieces, 'n', "pieces", "PIECES"},
    {Opt::Passes, 'n', "passes", "PASSES"},
    {Opt::Slack, 0, "slack", nullptr},
    {Opt::SlackDrive, 0, "slack-drive", nullptr},
    {Opt::FreeSpace, 0, "free-space", nullptr},
    {Opt::Threshold, 0, "threshold", "N"},
    {Opt::DisablePasswordEncryption, 0, "disable-password-encryption", nullptr},
    {Opt::AllowPasswordEncryption, 0, "allow-password-encryption", nullptr},
    {Opt::Yes, 'y', "yes", nullptr},
    {Opt::No, 0, "no", nullptr},
    {Opt::PasswordFile, 0, "password-file", "F", "file"},
    {Opt::PasswordFd, 0, "password-fd", "N"},
    {Opt::Quiet, 'q', "quiet", nullptr},
    {Opt::Help, 'h', "help", nullptr},
};

constexpr const OptionDefinition& Definition(Opt id) {
    return kOptionTable[static_cast<size_t>(id)];
}

namespace detail {

constexpr bool SameText(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}

constexpr bool TableIsIndexed() {
    constexpr size_t n = sizeof kOptionTable / sizeof kOptionTable[0];
    if (n != static_cast<size_t>(Opt::Count)) return false;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<size_t>(kOptionTable[i].id) != i) return false;
        for (size_t k = 0; k < i; ++k) {
            if (SameText(kOptionTable[i].longName, kOptionTable[k].longName)) return false;
        }
    }
    return true;
}

}  // namespace detail

static_assert(detail::TableIsIndexed(),
              "kOptionTable must list every Opt once, in order, with a unique long name");

// True when no option appears twice and no short letter stands for two options.
template <size_t N>
constexpr bool DistinctOptions(const Opt (&set)[N]) {
    for (size_t i = 0; i < N; ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (set[i] == set[k]) return false;
            const char a = Definition(set[i]).shortName;
            if (a != 0 && a == Definition(set[k]).shortName) return false;
        }
    }
    return true;
}

using OptionSet = std::span<const Opt>;

// The options of each command (the stub's are its own).
inline constexpr Opt kEncryptOptions[] = {
    Opt::Output,    Opt::Armor,     Opt::Algorithm,    Opt::Compress,   Opt::EncryptHeaders,
    Opt::Sfx,       Opt::Split,     Opt::Text,         Opt::Name,       Opt::CaseInsensitive,
    Opt::NoMinimum, Opt::Recipient, Opt::Ring,         Opt::Sign,       Opt::Force,
    Opt::Yes,       Opt::No,        Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet,
    Opt::Help,
};
inline constexpr Opt kDecryptOptions[] = {
    Opt::Directory, Opt::Stdout, Opt::Overwrite,    Opt::Ring,       Opt::Key,   Opt::Trustee,
    Opt::Yes,       Opt::No,     Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet, Opt::Help,
};
// list and test: one container read, nothing written.
inline constexpr Opt kReadOptions[] = {
    Opt::Ring,         Opt::Key,        Opt::Trustee, Opt::Yes,  Opt::No,
    Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet,   Opt::Help,
};
// split and verify never ask for a password; the password options stay accepted so that
// existing scripts keep working.
inline constexpr Opt kSplitOptions[] = {Opt::Pieces, Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet,
                                        Opt::Help};
inline constexpr Opt kWipeOptions[] = {
    Opt::Passes, Opt::Slack, Opt::SlackDrive, Opt::FreeSpace,
    Opt::Yes,    Opt::No,    Opt::Quiet,      Opt::Help,
};
inline constexpr Opt kKeysOptions[] = {
    Opt::Name, Opt::Email,        Opt::Bits,       Opt::Expires, Opt::Pregenerated, Opt::Force,
    Opt::Yes,  Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet,   Opt::Help,
};
inline constexpr Opt kSignOptions[] = {
    Opt::Ring, Opt::Key,          Opt::Clear,      Opt::Output, Opt::Force,
    Opt::Yes,  Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet,  Opt::Help,
};
inline constexpr Opt kVerifyOptions[] = {
    Opt::Document,     Opt::Ring,       Opt::Key,   Opt::Yes,
    Opt::PasswordFile, Opt::PasswordFd, Opt::Quiet, Opt::Help,
};
inline constexpr Opt kTrusteesOptions[] = {
    Opt::Threshold, Opt::DisablePasswordEncryption, Opt::AllowPasswordEncryption, Opt::Quiet,
    Opt::Help,
};
inline constexpr Opt kStubOptions[] = {Opt::Directory, Opt::Overwrite, Opt::Help};

static_assert(DistinctOptions(kEncryptOptions));
static_assert(DistinctOptions(kDecryptOptions));
static_assert(DistinctOptions(kReadOptions));
static_assert(DistinctOptions(kSplitOptions));
static_assert(DistinctOptions(kWipeOptions));
static_assert(DistinctOptions(kKeysOptions));
static_assert(DistinctOptions(kTrusteesOptions));
static_assert(DistinctOptions(kSignOptions));
static_assert(DistinctOptions(kVerifyOptions));
static_assert(DistinctOptions(kStubOptions));

}  // namespace sarvel::cli
