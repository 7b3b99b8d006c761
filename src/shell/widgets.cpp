/*
 * Creates the shell's common widgets with fixed settings and object names, and reads or sets the
 * checked radio button in a group made here. MakeRadioGroup attaches a QButtonGroup directly to
 * the group box, and CheckedIndex and SetCheckedIndex find it again by looking at the box's direct
 * children. SetTextColour and MakeListBox adjust the palette and font of widgets they are given or
 * create.
 */
#include "shell/widgets.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "crypto/gui/readable_colour.h"

namespace sarvel {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setMinimumWidth(88);
    // With auto-default off, pressing Enter in a dialog does not trigger this button.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* MakeRadioGroup(QWidget* parent, const char* name, const QString& title,
                          const QStringList& items, int columns) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* buttons = new QButtonGroup(group);
    auto* layout = new QGridLayout(group);
    // Radio buttons carry their own padding: close rows keep the pages usable at the window's
    // minimum height.
    layout->setVerticalSpacing(2);
    // Buttons fill columns top to bottom: 5 items in 2 columns give 3 rows, so item 3 sits at row
    // 0, column 1.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], group);
        radio->setObjectName(QString("%1_%2").arg(name).arg(i));
        // The button id is the item index, which is what CheckedIndex returns and SetCheckedIndex
        // expects.
        buttons->addButton(radio, i);
        layout->addWidget(radio, i % rows, i / rows);
    }
    // The first item starts checked, so a fresh group never reports -1.
    if (!items.isEmpty()) buttons->button(0)->setChecked(true);
    return group;
}

static QButtonGroup* buttonsOf(const QGroupBox* group) {
    return group->findChild<QButtonGroup*>(QString(), Qt::FindDirectChildrenOnly);
}

int CheckedIndex(const QGroupBox* group) {
    const QButtonGroup* buttons = buttonsOf(group);
    // Gives -1 for a box with no button group of its own, or when no button is checked.
    return buttons ? buttons->checkedId() : -1;
}

void SetCheckedIndex(QGroupBox* group, int index) {
    QButtonGroup* buttons = buttonsOf(group);
    if (buttons == nullptr) return;
    // An index with no button leaves the current choice unchanged.
    if (QAbstractButton* button = buttons->button(index)) button->setChecked(true);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    // Lists draw their text on the base colour, labels on the window colour.
    QPalette palette = widget->palette();
    // ReadableColour is given the wanted colour and the background each role draws on, so both
    // list text and label text get a value chosen against their own background.
    palette.setColor(QPalette::Text, ReadableColour(colour, palette.color(QPalette::Base)));
    palette.setColor(QPalette::WindowText,
                     ReadableColour(colour, palette.color(widget->backgroundRole())));
    widget->setPalette(palette);
}

QListWidget* MakeListBox(QWidget* parent, const char* name, bool fixedPitch) {
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Uniform item sizes let the list skip measuring each row, which suits fixed-height text
    // lines.
    list->setUniformItemSizes(true);
    if (fixedPitch) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        list->setFont(font);
    }
    return list;
}

}  // namespace sarvel
