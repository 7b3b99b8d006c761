/*
 * Gives end-to-end tests a temporary folder of their own and a way to run a program as a child
 * process whose three standard streams are files in its working folder. startProgram writes the
 * input file and forks; finish waits for the child, reads the output files back and deletes all
 * three. The two calls share the fixed names .stdin, .stdout and .stderr in the folder, so both
 * must get the same cwd, and runs that overlap need folders of their own. runProgram and sarvel
 * chain the two calls, and the byte helpers let tests build inputs and read container fields.
 */
#pragma once
// Runs the real programs for the end-to-end tests: a private temporary folder, files in it,
// and a runner that starts a program with arguments, standard input from a string, and
// collects its exit status, standard output and standard error. The child runs in a new
// session, so it never finds a terminal to ask questions on.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace sarvel::clitest {

namespace fs = std::filesystem;

inline std::string binDir() {
    // SARVEL_BIN_DIR must be defined by the build as a string; the header does not compile without
    // it.
    return SARVEL_BIN_DIR;
}
inline std::string sarvelPath() {
    return binDir() + "/sarvel";
}

// status stays -1 when no child was started or waitpid did not reap it, which no exit code (0–255)
// or 128 + signal can be.
struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

inline std::string readFile(const fs::path& path) {
    // Opening at the end makes tellg the file size, so the string is sized once; a missing or
    // unreadable file gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The output depends only on count and seed, so a failing case sees the same bytes on every run;
// each byte is the low 8 bits of one engine draw.
inline std::string randomBytes(size_t count, unsigned seed) {
    std::mt19937 engine(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(engine() & 0xFF);
    return bytes;
}

// Owns one directory for the object's lifetime and removes it with everything in it; copying is
// deleted so two objects never remove the same folder.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, hence the mutable string; on
        // failure path_ stays empty and names built from it are relative to the current folder.
        std::string pattern = (fs::temp_directory_path() / "sarvel-cli-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when something inside cannot
        // be removed.
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Gives a string, so `dir / "pw"` is "<folder>/pw" and fits both string parameters and
    // fs::path ones.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// Starts program with arguments in folder cwd; stdin receives input. Collect it with finish().
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const fs::path& cwd, const std::string& input = "") {
    // Files rather than pipes: nobody has to read while the child runs, so output of any size
    // cannot block it.
    const fs::path in = cwd / ".stdin", out = cwd / ".stdout", err = cwd / ".stderr";
    writeFile(in, input);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // 126 marks a failure to set up the child, 127 a failed execv, so the two can be told
        // apart in RunResult::status.
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int fds[3] = {::open(in.c_str(), O_RDONLY),
                            ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        // Each file is duplicated onto descriptor 0, 1 or 2 in order, then its own descriptor is
        // closed so the program inherits only the standard three.
        for (int i = 0; i < 3; ++i) {
            if (fds[i] < 0 || ::dup2(fds[i], i) < 0) ::_exit(126);
            ::close(fds[i]);
        }
        // argv[0] is the program path and the array ends with nullptr as execv requires; the
        // pointers stay valid because the child only execs or exits.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return child;
}

inline RunResult finish(pid_t child, const fs::path& cwd) {
    RunResult result;
    int status = 0;
    // Blocks until the child ends; a fork failure (child <= 0) or a failed wait leaves status at
    // -1.
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        // A child killed by SIGKILL (9) gives 128 + 9 = 137.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.out = readFile(cwd / ".stdout");
    result.err = readFile(cwd / ".stderr");
    // Removing the stream files keeps them out of later folder listings and lets the next run in
    // the folder start clean.
    for (const char* name : {".stdin", ".stdout", ".stderr"}) fs::remove(cwd / name);
    return result;
}

inline RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                            const fs::path& cwd, const std::string& input = "") {
    return finish(startProgram(program, arguments, cwd, input), cwd);
}

inline RunResult sarvel(const std::vector<std::string>& arguments, const fs::path& cwd,
                        const std::string& input = "") {
    return runProgram(sarvelPath(), arguments, cwd, input);
}

// Little-endian: the byte at offset + 3 is the most significant, so bytes 01 00 00 00 give 1; at()
// throws if the four bytes run past the end.
inline uint32_t u32At(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(offset + i));
    return v;
}

// Little-endian like u32At: bytes 02 00 give 2.
inline uint16_t u16At(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(offset)) |
                                 (static_cast<unsigned char>(bytes.at(offset + 1)) << 8));
}

}  // namespace sarvel::clitest
