/*
 * Builds the Main page as two centred panels stacked in a vertical layout: the title, subtitle and
 * version in a column, and the Help, Configure and Exit buttons in a row. The buttons are public
 * so the main window can connect them.
 */
#include "shell/main_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "sarvel_version.h"
#include "shell/widgets.h"

namespace sarvel {

MainPage::MainPage(QWidget* parent) : QWidget(parent) {
    setObjectName("MainPage");

    MainPanel1 = new QWidget(this);
    MainPanel1->setObjectName("MainPanel1");
    MainTitle = new QLabel("Sarvel", MainPanel1);
    MainTitle->setObjectName("MainTitle");
    MainTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = MainTitle->font();
    // The size is scaled from the theme's size rather than fixed, so a 10-point desktop font gives
    // a 32-point bold title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 3.2);
    titleFont.setBold(true);
    MainTitle->setFont(titleFont);
    auto* subtitle = new QLabel("Encryption workbench", MainPanel1);
    subtitle->setAlignment(Qt::AlignCenter);
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPointSizeF(subtitleFont.pointSizeF() * 1.3);
    subtitle->setFont(subtitleFont);
    // Secondary lines in the theme's own subdued text colour.
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    // Adjacent literals join at compile time, so SARVEL_VERSION must expand to a string literal.
    MainVersion = new QLabel("Ver " SARVEL_VERSION, MainPanel1);
    MainVersion->setObjectName("MainVersion");
    MainVersion->setAlignment(Qt::AlignCenter);
    MainVersion->setForegroundRole(QPalette::PlaceholderText);
    auto* panel1Layout = new QVBoxLayout(MainPanel1);
    panel1Layout->setSpacing(6);
    panel1Layout->addWidget(MainTitle);
    panel1Layout->addWidget(subtitle);
    panel1Layout->addSpacing(10);
    panel1Layout->addWidget(MainVersion);

    MainPanel2 = new QWidget(this);
    MainPanel2->setObjectName("MainPanel2");
    // The ampersand marks the mnemonic letter: Alt+H, Alt+C and Alt+X.
    MainHelpBtn = MakeButton(MainPanel2, "MainHelpBtn", "&Help", "Show help");
    MainConfigBtn = MakeButton(MainPanel2, "MainConfigBtn", "&Configure", "Change the options");
    MainExitBtn = MakeButton(MainPanel2, "MainExitBtn", "E&xit", "Close Sarvel");
    auto* panel2Layout = new QHBoxLayout(MainPanel2);
    panel2Layout->setSpacing(16);
    panel2Layout->addWidget(MainHelpBtn);
    panel2Layout->addWidget(MainConfigBtn);
    panel2Layout->addWidget(MainExitBtn);

    // Both panels stay centred horizontally whatever the window's size.
    auto* layout = new QVBoxLayout(this);
    // Stretch factors 2:1:2 share the spare height: 100 spare pixels give 40 above the title, 20
    // between the panels and 40 below.
    layout->addStretch(2);
    layout->addWidget(MainPanel1, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(MainPanel2, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

}  // namespace sarvel
