#pragma once
// The Wipe page's controls: the wipe list, the source, the drive, the pass count and the
// buttons. The wipe engine binds to them.

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace sarvel {

class WipePage : public QWidget {
    Q_OBJECT
  public:
    explicit WipePage(QWidget* parent = nullptr);

    // Fills WipeDrive with the mounted local file systems, keeping the drive shown. A path
    // typed into the box names the file system that holds it.
    void fillDrives();

    QLabel* WipeLabel = nullptr;
    QListWidget* WipeListBox = nullptr;
    QGroupBox* WipeSourceGB = nullptr;
    QComboBox* WipeDrive = nullptr;
    QSpinBox* WipeSpinEdit = nullptr;
    QWidget* WipePanel = nullptr;
    QPushButton* WipeCopyBtn = nullptr;
    QPushButton* WipeAddBtn = nullptr;
    QPushButton* WipeRemoveBtn = nullptr;
    QPushButton* WipeClearBtn = nullptr;
    QPushButton* WipeWipeBtn = nullptr;
    QPushButton* WipeHelpBtn = nullptr;

  protected:
    // File systems come and go (a stick is plugged in): the drive box is read again
    // whenever the page is shown.
    void showEvent(QShowEvent* event) override;
};

}  // namespace sarvel
