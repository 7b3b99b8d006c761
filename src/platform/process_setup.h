#pragma once
// Process-wide settings every program of ours makes first thing in main().

namespace sarvel {

// A write past the file-size limit (ulimit -f) would otherwise end the process with SIGXFSZ
// before any clean-up runs; ignored, the write fails with EFBIG and the run fails the ordinary
// way, discarding its unfinished output.
void PrepareProcess();

}  // namespace sarvel
