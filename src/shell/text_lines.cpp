/*
 * Converts between Qt text and the engines' vector of std::string lines, in both directions.
 */
#include "shell/text_lines.h"

namespace sarvel {

std::vector<std::string> TextToLines(const QString& text) {
    std::vector<std::string> lines;
    // split keeps a trailing empty piece, so "a\r\nb\n" gives "a", "b" and "", and LinesToText
    // turns those back into "a\nb\n".
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(line.toStdString());
    }
    return lines;
}

std::vector<std::string> TextToLines(const QStringList& lines) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(lines.size()));
    for (const QString& line : lines) result.push_back(line.toStdString());
    return result;
}

QString LinesToText(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    return text.join('\n');
}

}  // namespace sarvel
