#pragma once
// The Encrypt page's controls: the file list, source and target, and its buttons. The
// encryption pipeline binds to them.

#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace sarvel {

class EncryptPage : public QWidget {
    Q_OBJECT
  public:
    explicit EncryptPage(QWidget* parent = nullptr);

    QLabel* EncryptLabel = nullptr;
    QListWidget* EncryptListBox = nullptr;
    QGroupBox* EncryptSourceGB = nullptr;
    QGroupBox* EncryptTargetGB = nullptr;
    QWidget* EncryptPanel = nullptr;
    QPushButton* EncryptAddBtn = nullptr;
    QPushButton* EncryptRemoveBtn = nullptr;
    QPushButton* EncryptClearBtn = nullptr;
    QPushButton* EncryptEncryptBtn = nullptr;
    QPushButton* EncryptHelpBtn = nullptr;
};

}  // namespace sarvel
