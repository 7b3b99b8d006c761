/*
 * Adapts the two output forms to ContainerOutput so the encryption engine can write, mark, rewrite
 * and cut back without knowing which it has. BinaryOutput works in byte offsets of an AtomicFile;
 * ArmourOutput forwards everything to an ArmourWriter and works in line numbers. The armour
 * factories write the preamble before returning, so the output is ready for the first container
 * bytes.
 */
#include "container/container_output.h"

namespace sarvel {

namespace {

class BinaryOutput : public ContainerOutput {
  public:
    explicit BinaryOutput(AtomicFile& file) : file_(file) {}
    bool write(const uint8_t* data, size_t length) override { return file_.write(data, length); }
    bool closeLine() override { return true; }
    OutputMark mark() const override { return OutputMark{file_.position(), 0}; }
    bool rewrite(const OutputMark& at, const uint8_t* data, size_t length) override {
        // The end position is saved first so that, after patching at the mark, writing resumes at
        // the old end.
        uint64_t end = file_.position();
        return file_.seek(at.offset) && file_.write(data, length) && file_.seek(end);
    }
    bool cutBack(const OutputMark& at) override { return file_.truncate(at.offset); }
    bool nextEntryPosition(uint32_t& position) const override {
        // Entry positions are stored in 32 bits; a position beyond that cannot be recorded, so the
        // caller is told by a false result.
        if (file_.position() > 0xFFFFFFFFull) return false;
        position = static_cast<uint32_t>(file_.position());
        return true;
    }
    bool finish() override { return true; }
    bool isArmour() const override { return false; }

  private:
    AtomicFile& file_;
};

class ArmourOutput : public ContainerOutput {
  public:
    template <typename Target>
    ArmourOutput(Target& target, GeneralRandom& random) : writer_(target, random) {}
    bool start(const std::string& saveName, uint8_t type) {
        return writer_.WritePreamble(saveName, type);
    }
    bool write(const uint8_t* data, size_t length) override {
        return writer_.WriteBytes(data, length);
    }
    bool closeLine() override { return writer_.CloseLine(); }
    // Only the line number matters for armour; the byte offset stays 0.
    OutputMark mark() const override { return OutputMark{0, writer_.LineNumber()}; }
    bool rewrite(const OutputMark& at, const uint8_t* data, size_t length) override {
        return writer_.BeginRewrite(at.line) && writer_.WriteBytes(data, length) &&
               writer_.EndRewrite();
    }
    bool cutBack(const OutputMark& at) override { return writer_.TruncateFromLine(at.line); }
    bool nextEntryPosition(uint32_t& position) const override {
        // Counted from the Begin line rather than from the first line of the text.
        position = writer_.LineNumber() - writer_.BeginLineNumber();
        return true;
    }
    bool finish() override { return writer_.WriteEndLine(); }
    bool isArmour() const override { return true; }
    uint32_t dataLines() const { return writer_.DataLineCount(); }

  private:
    ArmourWriter writer_;
};

}  // namespace

std::unique_ptr<ContainerOutput> MakeBinaryOutput(AtomicFile& file) {
    return std::make_unique<BinaryOutput>(file);
}

std::unique_ptr<ContainerOutput> MakeArmourFileOutput(AtomicFile& file, GeneralRandom& random,
                                                      const std::string& saveName, uint8_t type,
                                                      bool& ok) {
    // The armour writer is given the file's descriptor; ok reports whether the preamble was
    // written, and the output is returned either way.
    int fd = file.fd();
    auto out = std::make_unique<ArmourOutput>(fd, random);
    ok = out->start(saveName, type);
    return out;
}

std::unique_ptr<ContainerOutput> MakeArmourLinesOutput(std::vector<std::string>& lines,
                                                       GeneralRandom& random,
                                                       const std::string& saveName, uint8_t type) {
    auto out = std::make_unique<ArmourOutput>(lines, random);
    // The preamble result is not passed back from this factory.
    out->start(saveName, type);
    return out;
}

uint32_t ArmourDataLines(const ContainerOutput& output) {
    if (!output.isArmour()) return 0;
    // The downcast relies on isArmour being true only for ArmourOutput among the outputs this file
    // makes.
    return static_cast<const ArmourOutput&>(output).dataLines();
}

}  // namespace sarvel
