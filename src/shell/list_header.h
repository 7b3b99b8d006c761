#pragma once
// Column captions over a fixed-pitch list whose lines are laid out in character columns (the
// Decrypt page's entry list). The header follows the list's font, text margin and horizontal
// scrolling, so each caption stays over its column at any size and scale.

#include <QHeaderView>
#include <QString>
#include <vector>

class QListWidget;
class QStandardItemModel;

namespace sarvel {

struct ListColumn {
    QString title;
    int cells;  // width in characters of the list's font
    Qt::Alignment alignment;
};

class ListColumnHeader : public QHeaderView {
    Q_OBJECT
  public:
    ListColumnHeader(QListWidget* list, std::vector<ListColumn> columns, QWidget* parent);

    // Where a line's text starts inside the list's viewport, in pixels.
    int textIndent() const;
    // The width of one character of the list's font.
    int cellWidth() const;

    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void relayout();
    void follow();

    QListWidget* list_;
    std::vector<ListColumn> columns_;
    QStandardItemModel* captions_;
};

// The captions of the Decrypt page's list lines: name, size, ratio, date and CRC.
std::vector<ListColumn> DecryptListColumns();

}  // namespace sarvel
