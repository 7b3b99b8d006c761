#include "crypto/gui/readable_colour.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace sarvel {
namespace {

constexpr double kReadable = 4.5;

double channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour(const QColor& wanted, const QColor& background) {
    // On a light background the colour is what the program was drawn with (grey included,
    // which is meant to look faint); only a dark one calls for a lighter shade.
    if (luminance(background) >= 0.18 || ContrastRatio(wanted, background) >= kReadable)
        return wanted;
    // Raise the lightness, keeping hue and saturation.
    float hue = 0, saturation = 0, lightness = 0, alpha = 1;
    wanted.getHslF(&hue, &saturation, &lightness, &alpha);
    hue = std::max(hue, 0.0f);  // black, grey and white have none
    for (int step = 1; step <= 20; ++step) {
        const float l = lightness + (1.0f - lightness) * float(step) / 20.0f;
        const QColor shade = QColor::fromHslF(hue, saturation, l, alpha);
        if (ContrastRatio(shade, background) >= kReadable) return shade;
    }
    return QColor(Qt::white);
}

void SetReadableTextColour(QWidget* widget, const QColor& wanted, QPalette::ColorRole role) {
    QPalette palette = widget->palette();
    const QColor background = palette.color(widget->backgroundRole());
    palette.setColor(role, ReadableColour(wanted, background));
    widget->setPalette(palette);
}

}  // namespace sarvel
