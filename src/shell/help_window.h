#pragma once
// The help window: one page per topic ("main", "encrypt", "decrypt", "wipe", "keymgmt",
// "editor", "configure", "createkey", "recipients"), built into the program.

#include <QDialog>

class QTextBrowser;

namespace sarvel {

class HelpWindow : public QDialog {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the window at the topic; false (and the contents page) for an unknown topic.
    bool showTopic(const QString& topic);
    static QStringList topics();

    QTextBrowser* HelpBrowser = nullptr;
};

}  // namespace sarvel
