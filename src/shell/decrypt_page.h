#pragma once
// The Decrypt page's controls: the entry list, source and target, the Info box and the
// buttons. The decryption pipeline binds to them.

#include <QWidget>

class QGroupBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QPushButton;

namespace sarvel {

class DecryptPage : public QWidget {
    Q_OBJECT
  public:
    explicit DecryptPage(QWidget* parent = nullptr);

    QLabel* DecryptLabel = nullptr;
    QListWidget* DecryptListBox = nullptr;
    QHeaderView* DecryptListHeader = nullptr;  // column captions over the list lines
    QGroupBox* DecryptSourceGB = nullptr;
    QGroupBox* DecryptTargetGB = nullptr;
    QGroupBox* DecryptInfoGB = nullptr;
    QLabel* DecryptInfo1 = nullptr;  // algorithm
    QLabel* DecryptInfo2 = nullptr;  // binary or ASCII format
    QLabel* DecryptInfo3 = nullptr;  // public or private key
    QLabel* DecryptInfo4 = nullptr;  // signature
    QWidget* DecryptPanel = nullptr;
    QPushButton* DecryptOpenBtn = nullptr;
    QPushButton* DecryptSelectBtn = nullptr;
    QPushButton* DecryptDecryptBtn = nullptr;
    QPushButton* DecryptCloseBtn = nullptr;
    QPushButton* DecryptHelpBtn = nullptr;
};

}  // namespace sarvel
