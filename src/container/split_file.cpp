/*
 * Cuts an ASCII container into numbered piece files. SourceLines reads the source one line at a
 * time, and PieceFile buffers each piece's CRLF lines and hands them to an AtomicFile.
 * SplitArmourFile first counts the data lines, unless the caller passes the count, and then opens
 * the source a second time. It copies the source's Begin type into piece 1, fills each piece with
 * SplitLinesPerPiece lines, and commits the piece. Every exit records its outcome in a RunState,
 * which reaches the caller through status. Names of pieces that replaced a hard-linked file are
 * collected and reported only after the progress window closes.
 */
#include "container/split_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "container/armour_alphabet.h"
#include "platform/atomic_file.h"
#include "platform/input_file.h"

namespace sarvel {

namespace {

// The same text ends the counting in CountArmourDataLines and is written as the closing line of a
// piece.
constexpr std::string_view kEndLine = "End QEX";
// Longest line taken from the source at once; a longer one is copied in parts.
constexpr size_t kMaxSourceLine = 1024;

// The source text, read line by line; a line ends at LF, a CR before it is dropped.
class SourceLines {
  public:
    // The file stays closed (IsOpen() false) when the path cannot be opened as a regular input or
    // fdopen fails; on a failed fdopen the descriptor is closed here, so it is not leaked.
    explicit SourceLines(const std::string& path) {
        int fd = -1;
        if (OpenRegularInput(path, fd) == InputOpen::Opened) {
            file_ = ::fdopen(fd, "rb");
            if (file_ == nullptr) ::close(fd);
        }
    }
    ~SourceLines() {
        if (file_ != nullptr) std::fclose(file_);
    }
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    // Reads the next line into line; false at the end of the text.
    bool Read(std::string& line) {
        // Clearing first means a false return always leaves line empty.
        line.clear();
        int c = std::getc(file_);
        if (c == EOF) {
            if (std::ferror(file_)) error_ = errno;
            return false;
        }
        while (c != EOF && c != '\n') {
            line.push_back(static_cast<char>(c));
            // A 1024-character run is returned as one line without its end; the rest of that
            // source line comes back from the next Read.
            if (line.size() == kMaxSourceLine) break;
            c = std::getc(file_);
        }
        // A CR is dropped only before the LF that ended the line, so a lone CR inside a line or a
        // CR cut off at 1024 characters stays.
        if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
        // A line cut short by a read error is still returned; errno is kept so that Error() can
        // report it later.
        if (c == EOF && std::ferror(file_)) error_ = errno;
        return true;
    }

    // Peeks one character and pushes it back, so the next Read still sees it.
    bool AtEnd() {
        const int c = std::getc(file_);
        if (c == EOF) return true;
        std::ungetc(c, file_);
        return false;
    }

    // A read that failed looks like the end of the text to Read(); this tells them apart.
    bool Failed() const { return std::ferror(file_) != 0; }
    // EIO stands in when the stream failed without errno being set.
    int Error() const { return error_ != 0 ? error_ : EIO; }

  private:
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// One piece, written through the atomic writer in 8 KiB steps and put in place when complete.
class PieceFile {
  public:
    explicit PieceFile(const std::string& path) { open_ = file_.open(path, LinkPolicy::Follow); }
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    bool IsOpen() const { return open_; }

    // Lines gather in memory and go to the file only in steps of at least 8192 bytes, so a failed
    // write shows up at a later WriteLine or at Commit, never at once.
    void WriteLine(std::string_view text) {
        buffer_.append(text);
        buffer_.append("\r\n");
        if (buffer_.size() >= kChunk) Flush();
    }

    bool Commit() {
        Flush();
        // The rest of the buffer is flushed first. A write failure earlier in the piece makes this
        // false even when the commit itself would succeed.
        return ok_ && file_.commit();
    }
    bool SeparatedLinks() const { return file_.separatedLinks(); }
    int Error() const { return file_.error(); }

  private:
    static constexpr size_t kChunk = 8192;
    void Flush() {
        // The buffer is emptied even after a failed write, so memory stays bounded; ok_ stays
        // false from then on.
        if (!buffer_.empty() && !file_.write(buffer_)) ok_ = false;
        buffer_.clear();
    }
    AtomicFile file_;
    std::string buffer_;
    bool open_ = false;
    bool ok_ = true;
};

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TwoDigits(int n) {
    char digits[16];
    // Pads to two digits, so piece 3 gives "03"; 100 and more would give three digits.
    std::snprintf(digits, sizeof digits, "%02d", n);
    return digits;
}

int Percent(uint64_t done, uint64_t total) {
    // An empty total counts as finished rather than dividing by zero; otherwise, for example, 3 of
    // 8 gives 300 / 8 = 37.
    if (total == 0) return 100;
    return static_cast<int>(std::min<uint64_t>(100, done * 100 / total));
}

}  // namespace

int MaxSplitPieces(uint32_t dataLines) {
    // For example, 5 data lines allow 5 pieces and 500 allow 99.
    return static_cast<int>(std::min<uint32_t>(kMaxSplitPieces, dataLines));
}

uint32_t SplitLinesPerPiece(uint32_t dataLines, int pieces) {
    // Zero or negative pieces give 0 instead of dividing by zero.
    if (pieces <= 0) return 0;
    const auto n = static_cast<uint64_t>(pieces);
    // Rounds up in 64 bits so that dataLines near UINT32_MAX cannot overflow. For example, 250
    // lines in 3 pieces give (250 + 2) / 3 = 84, and the last piece gets 250 - 168 = 82.
    return static_cast<uint32_t>((uint64_t{dataLines} + n - 1) / n);
}

uint64_t SplitBytesPerFile(uint32_t dataLines, int pieces) {
    return uint64_t{SplitLinesPerPiece(dataLines, pieces)} * kArmourFileLineBytes;
}

std::string SplitPiecePath(const std::string& path, int piece) {
    // The extension is looked for in the file name only, never in a folder name.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    // For example, "out.asc" with piece 3 gives "out.P03", and "/mail/a.b/file" gives
    // "/mail/a.b/file.P03" because its only dot lies in a folder name.
    return (hasExtension ? path.substr(0, dot) : path) + ".P" + TwoDigits(piece);
}

int64_t CountArmourDataLines(const std::string& path) {
    SourceLines source(path);
    if (!source.IsOpen()) return -1;
    std::string line;
    for (int i = 0; i < 3; ++i) {
        // A file of fewer than 3 lines counts as having 0 data lines.
        if (!source.Read(line)) return 0;
    }
    int64_t count = 0;
    while (source.Read(line) && line != kEndLine) ++count;
    return count;
}

bool SplitArmourFile(const std::string& path, int pieces, Interaction& ui, int64_t dataLines,
                     RunStatus* status) {
    RunState state;
    // Every return goes through ended, so status receives the final state whichever way the split
    // ends.
    const auto ended = [&](bool result) {
        if (status != nullptr) *status = state.status();
        return result;
    };
    // Counting opens the file on its own and closes it, so the source is opened again on the next
    // line and read from its start.
    if (dataLines < 0) dataLines = CountArmourDataLines(path);
    SourceLines source(path);
    if (dataLines < 0 || !source.IsOpen()) {
        // errno here still comes from the failed open, in the counting or in SourceLines.
        state.fail(RunEnd::SourceError, path, errno);
        ui.message(Box::Error, "Error opening " + path, Buttons::Ok);
        return ended(false);
    }
    const auto total = static_cast<uint32_t>(std::min<int64_t>(dataLines, UINT32_MAX));
    // An impossible piece count ends the run without a message box.
    if (pieces < 2 || pieces > MaxSplitPieces(total)) {
        state.stop(RunEnd::Stopped);
        return ended(false);
    }

    // The first 3 lines are the framing of the unsplit file; its Begin line gives the type.
    std::string line;
    for (int i = 0; i < 3; ++i) source.Read(line);
    // "Begin QEXX" is 10 characters long, so the two type digits are characters 10 and 11. A
    // shorter line, or one cleared by a failed Read, gives empty digits.
    const std::string typeDigits = line.size() >= 12 ? line.substr(10, 2) : std::string();

    const std::string fileName = FileNameOf(path);
    const uint32_t linesPerPiece = SplitLinesPerPiece(total, pieces);
    Progress progress;
    progress.window = ProgressWindow::Gauge;
    progress.caption = "Splitting " + fileName;

    uint64_t copied = 0;
    bool cancelled = false;
    std::vector<std::string> separated;  // pieces that replaced a file with other hard links
    const auto endProgress = [&] {
        ui.progressEnd();
        for (const std::string& piecePath : separated) TellSeparatedLinks(ui, piecePath);
    };
    // A cancel seen at any progress call stops the loop before the next piece is started.
    for (int piece = 1; piece <= pieces && !cancelled; ++piece) {
        const std::string piecePath = SplitPiecePath(path, piece);
        PieceFile out(piecePath);
        if (!out.IsOpen()) {
            state.fail(RunEnd::WriteError, piecePath, out.Error());
            endProgress();
            ui.message(Box::Error, "Error creating " + piecePath, Buttons::Ok);
            return ended(false);
        }
        progress.line = FileNameOf(piecePath);
        progress.current = 0;
        progress.overall = Percent(copied, total);
        cancelled = !ui.progress(progress);

        out.WriteLine("Save this file as " + FileNameOf(piecePath));
        out.WriteLine("");
        out.WriteLine(piece == 1 ? "Begin QEXX" + typeDigits : "Begin QEX");

        for (uint32_t n = 0; n < linesPerPiece && !cancelled; ++n) {
            // When the source runs out early, the piece is closed with fewer lines than
            // linesPerPiece.
            if (!source.Read(line)) break;
            out.WriteLine(line);
            ++copied;
            progress.current = Percent(n + 1, linesPerPiece);
            progress.overall = Percent(copied, total);
            cancelled = !ui.progress(progress);
        }
        if (cancelled) break;  // the unfinished piece is dropped
        if (source.Failed()) {
            state.fail(RunEnd::SourceError, path, source.Error());
            endProgress();
            ui.message(Box::Error, "Error reading " + path, Buttons::Ok);
            return ended(false);
        }
        // With 8 data lines in 2 pieces of 4, the source's own End line is still unread after
        // piece 2, so "End QEX" is written. With 10 lines in 3 pieces, the third piece's reads
        // take in that End line, and no second one is added.
        if (!source.AtEnd()) out.WriteLine(kEndLine);
        if (!out.Commit()) {
            state.fail(RunEnd::WriteError, piecePath, out.Error());
            endProgress();
            ui.message(Box::Error, "Error creating " + piecePath, Buttons::Ok);
            return ended(false);
        }
        // The notice is held back until the progress window has closed.
        if (out.SeparatedLinks()) separated.push_back(piecePath);
    }

    ui.pause(250);
    // This runs after the last piece and also when a cancel stopped the loop, so pieces already
    // committed still get their link notices.
    endProgress();
    if (cancelled) {
        state.stop(RunEnd::Cancelled);
        ui.message(Box::Information, "Split function cancelled.", Buttons::Ok);
        return ended(false);
    }
    ui.message(Box::Information,
               fileName + " has been split into " + std::to_string(pieces) + " files\r" +
                   "with extensions of .P01 through .P" + TwoDigits(pieces),
               Buttons::Ok);
    return ended(true);
}

}  // namespace sarvel
