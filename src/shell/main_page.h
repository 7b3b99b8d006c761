#pragma once
// The Main page: the product title and version with Help, Configure and Exit.

#include <QWidget>

class QLabel;
class QPushButton;

namespace sarvel {

class MainPage : public QWidget {
    Q_OBJECT
  public:
    explicit MainPage(QWidget* parent = nullptr);

    QWidget* MainPanel1 = nullptr;  // title and version
    QWidget* MainPanel2 = nullptr;  // the buttons
    QLabel* MainTitle = nullptr;
    QLabel* MainVersion = nullptr;
    QPushButton* MainHelpBtn = nullptr;
    QPushButton* MainConfigBtn = nullptr;
    QPushButton* MainExitBtn = nullptr;
};

}  // namespace sarvel
