/*
 * Shows the quotation's lines in a list widget, drawn in fixed columns by a private delegate, and
 * passes keys, right clicks, double clicks and article drops on to the owning FrmOfferte window's
 * handlers. rowHeight and columnRect give the delegate and the window's editor boxes one shared
 * geometry. Scrolling and resizing ask the window to place its editors again so that they stay
 * over their line. The list's own item editing is switched off and it only accepts drops, which
 * the window turns into lines.
 */
#include "documents/quotationlist.h"

#include "documents/documentwindow.h"

#include "documents/articledrop.h"
#include "documents/frmofferte.h"
#include "documents/quotationline.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace vandrel {

namespace {

// Draws a line in the columns of its fields, as the printout sets them: quantity,
// article number, description and the amount right-aligned at the end. Lines without a
// tab run across the whole row.
class LineDelegate : public QStyledItemDelegate {
public:
    // Keeps the list for its column geometry; the list is also its Qt parent.
    explicit LineDelegate(QuotationList* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The style draws the background and selection with the text cleared, so the text is then
        // drawn only once, column by column.
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        const QString line = background.text;
        background.text.clear();
        QStyle* style = background.widget ? background.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, background.widget);
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        const auto draw = [&](const QRect& r, const QString& text, Qt::Alignment align) {
            // Each column is inset 4 pixels on both sides, and text wider than that is cut with an
            // ellipsis.
            const QRect inner = r.adjusted(4, 0, -4, 0);
            painter->drawText(inner, int(align | Qt::AlignVCenter),
                              option.fontMetrics.elidedText(text, Qt::ElideRight, inner.width()));
        };
        if (quotation::tabCount(line) == 0) {
            draw(option.rect, line, Qt::AlignLeft);
        } else {
            draw(list_->columnRect(option.rect, QuotationList::QuantityColumn), quotation::field(line, 1), Qt::AlignLeft);
            draw(list_->columnRect(option.rect, QuotationList::ArticleColumn), quotation::field(line, 2), Qt::AlignLeft);
            // Field 4 runs to the end of the line and may hold further tabs; they are shown as
            // blanks.
            QString description = quotation::field(line, 4);
            description.replace(QLatin1Char('\t'), QLatin1Char(' '));
            draw(list_->columnRect(option.rect, QuotationList::DescriptionColumn), description, Qt::AlignLeft);
            draw(list_->columnRect(option.rect, QuotationList::AmountColumn), quotation::field(line, 3), Qt::AlignRight);
        }
        painter->restore();
    }
    // Every row takes the list's rowHeight, whatever the font's own hint.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), list_->rowHeight());
    }

private:
    QuotationList* list_;
};

} // namespace

// ---------------------------------------------------------------------------------------
// List1
// ---------------------------------------------------------------------------------------

QuotationList::QuotationList(FrmOfferte* window) : QListWidget(window), window_(window)
{
    setObjectName(QStringLiteral("List1"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setItemDelegate(new LineDelegate(this));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The probe is measured once per process; a larger list font still raises the height to its line
// height plus 6.
int QuotationList::rowHeight() const
{
    // A row is as high as an editor box, so the boxes sit exactly over it.
    static const int height = [] {
        QLineEdit probe;
        return probe.sizeHint().height();
    }();
    return std::max(height, fontMetrics().height() + 6);
}

// Widths are measured from strings of eights plus 12 pixels of padding. The description takes what
// is left, at least 40: a 600-pixel row with fixed columns of 70, 95 and 100 leaves 335. column
// must be 0 to 3, in the order quantity, article, description, amount.
QRect QuotationList::columnRect(const QRect& row, int column) const
{
    const QFontMetrics fm = fontMetrics();
    const int quantity = fm.horizontalAdvance(QStringLiteral("8888888")) + 12;
    const int article = fm.horizontalAdvance(QStringLiteral("8888888888")) + 12;
    const int amount = fm.horizontalAdvance(QStringLiteral("88888888,88")) + 12;
    const int description = std::max(40, row.width() - quantity - article - amount);
    int left = row.left();
    const int widths[] = {quantity, article, description, amount};
    for (int i = 0; i < column; ++i)
        left += widths[i];
    return QRect(left, row.top(), widths[column], row.height());
}

void QuotationList::keyPressEvent(QKeyEvent* event)
{
    // Without a current item the menu opens at the viewport's top-left corner.
    if (isContextMenuKey(event)) {
        const QRect row = currentItem() ? visualItemRect(currentItem()) : QRect();
        window_->List1_MouseUp(viewport()->mapToGlobal(row.isValid() ? row.center() : QPoint(0, 0)));
        event->accept();
        return;
    }
    // The window sees every other key first; true means it has handled the key.
    if (window_->List1_KeyDown(event))
        return;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QListWidget::keyPressEvent(event);
        return;
    default:
        window_->List1_KeyPress(event);
        event->accept(); // the list does nothing else with a key
    }
}

// The right button press is swallowed so it leaves the selection alone; the menu opens on the
// release.
void QuotationList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void QuotationList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        window_->List1_MouseUp(event->globalPosition().toPoint());
        return;
    }
    QListWidget::mouseReleaseEvent(event);
}

void QuotationList::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // The base handling runs first; the window is told only for a left double click on an item.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        window_->List1_DblClick();
}

void QuotationList::dragEnterEvent(QDragEnterEvent* event)
{
    if (!acceptArticleDrag(event))
        event->ignore();
}

void QuotationList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptArticleDrag(event))
        event->ignore();
}

void QuotationList::dropEvent(QDropEvent* event)
{
    // Anything that is not an article drag from a grid is refused. The copy action leaves the
    // source's rows in place.
    ArticleGrid* source = articleDragSource(event->mimeData(), event->source());
    if (!source) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    window_->List1_DragDrop(*source);
}

void QuotationList::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    window_->placeEditors(); // the editor boxes follow their line
}

void QuotationList::resizeEvent(QResizeEvent* event)
{
    // As after scrolling, the editor boxes move to their line's new position.
    QListWidget::resizeEvent(event);
    window_->placeEditors();
}

} // namespace vandrel
