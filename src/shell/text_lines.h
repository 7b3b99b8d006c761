#pragma once
// Text of the editor or the clipboard as the engines take it: one string per line, without
// the line ends.

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace sarvel {

// Splits at LF and drops the CR of a CR LF pair.
std::vector<std::string> TextToLines(const QString& text);
std::vector<std::string> TextToLines(const QStringList& lines);
// Joins lines with LF, as the text widgets hold them.
QString LinesToText(const std::vector<std::string>& lines);

}  // namespace sarvel
