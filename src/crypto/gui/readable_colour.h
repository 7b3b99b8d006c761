#pragma once
// The few text colours the program names (navy, maroon, black, grey) are for a light
// window. On a dark desktop theme they would vanish into the background, so each is drawn in
// the same hue made light enough to read; on a light theme it stays exactly as named.

#include <QColor>
#include <QPalette>

class QWidget;

namespace sarvel {

// The contrast ratio between two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// wanted on a light background, or on a dark one where it reads (a contrast ratio of 4.5 or
// more); otherwise the nearest lighter shade of it that does.
QColor ReadableColour(const QColor& wanted, const QColor& background);

// Gives the widget's text (its role) the colour wanted, made readable on the widget's
// background (its background role).
void SetReadableTextColour(QWidget* widget, const QColor& wanted,
                           QPalette::ColorRole role = QPalette::WindowText);

}  // namespace sarvel
