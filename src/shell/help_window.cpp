/*
 * Builds a help dialog around a text browser that loads HTML pages from the built-in ":/help"
 * resources. showTopic picks the page, falling back to "main" when the name is not in topics() or
 * has no resource file, and then brings the window to the front. Back follows the browser's
 * history, and Contents goes to the main page.
 */
#include "shell/help_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace sarvel {

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName("HelpWindow");
    setWindowTitle("Sarvel Help");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setAccessibleName("Help text");
    HelpBrowser->setObjectName("HelpBrowser");
    HelpBrowser->setOpenExternalLinks(false);
    // Relative links inside a help page resolve against the ":/help" resource folder, so pages can
    // link to each other by file name.
    HelpBrowser->setSearchPaths({":/help"});
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* back = buttons->addButton("&Back", QDialogButtonBox::ActionRole);
    QPushButton* contents = buttons->addButton("&Contents", QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    connect(back, &QPushButton::clicked, HelpBrowser, &QTextBrowser::backward);
    connect(HelpBrowser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(contents, &QPushButton::clicked, this, [this] { showTopic("main"); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // No page has been loaded yet, so there is no history; the browser enables Back once it has
    // one to go back to.
    back->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(HelpBrowser, 1);
    layout->addWidget(buttons);
    resize(640, 560);
}

QStringList HelpWindow::topics() {
    return {"main",   "encrypt",   "decrypt",   "wipe",      "keymgmt",
            "editor", "configure", "createkey", "recipients"};
}

bool HelpWindow::showTopic(const QString& topic) {
    // A topic must be both listed and present as a resource: for example, "wipe" without a
    // wipe.html resource still shows the main page and returns false.
    const bool known = topics().contains(topic) && QFile::exists(":/help/" + topic + ".html");
    HelpBrowser->setSource(QUrl("qrc:/help/" + (known ? topic : QString("main")) + ".html"));
    show();
    raise();
    activateWindow();
    return known;
}

}  // namespace sarvel
