#pragma once
// Small builders for the pages: named buttons, radio groups whose checked index can be read
// and set, and the list boxes of the pages.

#include <QString>
#include <QStringList>

class QColor;
class QGroupBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace sarvel {

// A push button with its object name, caption and hint.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint = {});

// A group box with the given object name holding one radio button per item, in order, laid
// out in the given number of columns. The first item starts checked.
QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const QString& title,
                          const QStringList& items, int columns = 1);
// The index of the checked radio button of such a group (-1 when none is checked).
int CheckedIndex(const QGroupBox* group);
// Checks the button at index; an index outside the group changes nothing.
void SetCheckedIndex(QGroupBox* group, int index);

// Sets the text colour of a label or a list box.
void SetTextColour(QWidget* widget, const QColor& colour);

// A multi-select list box of file paths or keys.
QListWidget* MakeListBox(QWidget* parent, const char* name, bool fixedPitch = false);

}  // namespace sarvel
