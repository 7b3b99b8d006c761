#pragma once
// TTrusteeForm, "Trustee Configuration": the trustee threshold (0-10, 0 switches trustees
// off) and "Disable password encryption". OK stores both and writes the trustee policy; when
// that fails, both return to what they were.

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace sarvel {

struct TrusteeSettings {
    int threshold = 0;
    bool passwordEncryptionDisabled = false;
};

class TTrusteeForm : public QDialog {
    Q_OBJECT
  public:
    // save writes the policy with the new settings and tells whether that worked (it shows
    // its own messages).
    using Save = std::function<bool(const TrusteeSettings&)>;
    TTrusteeForm(TrusteeSettings& settings, Save save, QWidget* parent = nullptr);

    // The line under the explanation that says where the policy and the ring are.
    void setLocation(const QString& text);
    // The controls from the settings, as on show.
    void load();
    void OKBtnClick();

    QSpinBox* Threshold = nullptr;
    QCheckBox* DisablePW = nullptr;
    QLabel* Location = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TrusteeSettings& settings_;
    Save save_;
};

}  // namespace sarvel
