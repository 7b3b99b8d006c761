#pragma once
// The Keys page's controls: the key list, the key-ring and public-key button panels, the
// Signature group with Sign and Verify. The Keys page logic binds to them.

#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace sarvel {

class KeysPage : public QWidget {
    Q_OBJECT
  public:
    explicit KeysPage(QWidget* parent = nullptr);

    QLabel* KeyLabel = nullptr;
    QListWidget* KeyListBox = nullptr;
    QGroupBox* KeyRingPanel = nullptr;
    QPushButton* KeyRingNewBtn = nullptr;
    QPushButton* KeyRingOpenBtn = nullptr;
    QPushButton* KeyRingCloseBtn = nullptr;
    QPushButton* KeyRingDefaultBtn = nullptr;
    QGroupBox* KeyPanel = nullptr;
    QPushButton* KeyCreateBtn = nullptr;
    QPushButton* KeyToEditorBtn = nullptr;
    QPushButton* KeyFromEditorBtn = nullptr;
    QPushButton* KeyDeleteBtn = nullptr;
    QGroupBox* Signature = nullptr;
    QPushButton* KeySignBtn = nullptr;
    QPushButton* KeyVerifyBtn = nullptr;
    QPushButton* KeyHelpBtn = nullptr;
};

}  // namespace sarvel
