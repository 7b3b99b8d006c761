#include "shell/list_header.h"

#include <QEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace sarvel {

std::vector<ListColumn> DecryptListColumns() {
    // A list line: the name in 20 characters, the size right-aligned in 8, a space, the ratio
    // with its "%" in 3 and a space, "mm-dd-yy hh:nna" and a space, then the 8-digit CRC.
    return {
        {"Name", 20, Qt::AlignLeft | Qt::AlignVCenter},
        {"Size", 8, Qt::AlignRight | Qt::AlignVCenter},
        {"Ratio", 5, Qt::AlignHCenter | Qt::AlignVCenter},
        {"Date", 16, Qt::AlignLeft | Qt::AlignVCenter},
        {"CRC", 8, Qt::AlignLeft | Qt::AlignVCenter},
    };
}

ListColumnHeader::ListColumnHeader(QListWidget* list, std::vector<ListColumn> columns,
                                   QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), list_(list), columns_(std::move(columns)) {
    captions_ = new QStandardItemModel(0, static_cast<int>(columns_.size()), this);
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        captions_->setHeaderData(i, Qt::Horizontal, columns_[i].title, Qt::DisplayRole);
        captions_->setHeaderData(i, Qt::Horizontal, int(columns_[i].alignment),
                                 Qt::TextAlignmentRole);
    }
    setModel(captions_);
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setStretchLastSection(true);
    setTextElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &ListColumnHeader::follow);
    list_->installEventFilter(this);
    relayout();
}

int ListColumnHeader::cellWidth() const {
    return QFontMetrics(list_->font()).horizontalAdvance(QLatin1Char('0'));
}

int ListColumnHeader::textIndent() const {
    // The item delegate places the text where the style says; ask it the same way.
    QStyleOptionViewItem option;
    option.initFrom(list_->viewport());
    option.font = list_->font();
    option.fontMetrics = QFontMetrics(list_->font());
    option.rect = QRect(0, 0, 1000, option.fontMetrics.height() + 4);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QStyle* style = list_->style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, list_);
    // The style keeps a margin inside that rectangle when it draws the text.
    return text.left() + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
}

void ListColumnHeader::relayout() {
    // The first caption also covers the list's frame and text margin, so the captions start
    // flush with the list's outer edge and each column boundary falls where its text begins.
    // Glyph advances are fractional: a column starts where the text of that many characters
    // ends, not at a whole-pixel multiple of one character.
    const QFontMetricsF metrics(list_->font());
    const int lead = list_->viewport()->geometry().left() + textIndent();
    int cells = 0;
    int start = -lead;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        cells += columns_[i].cells;
        const int end = qRound(metrics.horizontalAdvance(QString(cells, QLatin1Char('0'))));
        resizeSection(i, end - start);
        start = end;
    }
    follow();
}

void ListColumnHeader::follow() {
    setOffset(list_->horizontalScrollBar()->value());
}

QSize ListColumnHeader::minimumSizeHint() const {
    // One line of captions; the scroll area's own minimum would make room for scroll bars.
    return QSize(0, sizeHint().height());
}

bool ListColumnHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_) {
        switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::Resize:
            case QEvent::Show:
                relayout();
                break;
            default:
                break;
        }
    }
    return QHeaderView::eventFilter(watched, event);
}

}  // namespace sarvel
