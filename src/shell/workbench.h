#pragma once
// The state that lives for the whole run of the workbench, owned by the shell and handed to
// whoever needs it: the options record, the two directories, the page settings, the trustee
// policy and the flags the hot key and the pipelines share.

#include <string>
#include <vector>

#include "keys/trustee_policy.h"
#include "shell/options.h"

namespace sarvel {

class GeneralRandom;
class RandomBytes;

struct Workbench {
    Options options;
    ShellDirectories dirs;
    PageSettings pages;
    TrusteePolicy trustee;
    std::string profilePath;  // sarvel.ini
    // Where the trustee ring and the trustee policy are looked up, in order.
    std::vector<std::string> trusteeFolders;
    bool hotKeyBusy = false;
    bool completed = false;  // set when an encryption, Open, Decrypt or signing run ends normally
    // The two random sources, owned by the program for its whole run.
    GeneralRandom* general = nullptr;
    RandomBytes* pool = nullptr;
};

}  // namespace sarvel
