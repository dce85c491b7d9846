#pragma once

#include <QListWidget>

namespace vandrel {

class FrmOfferte;

// List1 of the quotation window: a list of text lines drawn in the columns of their
// fields, whose keys, mouse clicks and drops the window handles.
class QuotationList : public QListWidget {
    Q_OBJECT
public:
    enum Column { QuantityColumn, ArticleColumn, DescriptionColumn, AmountColumn };

    explicit QuotationList(FrmOfferte* window);

    // Column rectangles of a row (viewport coordinates): quantity, article, amount,
    // description.
    QRect columnRect(const QRect& row, int column) const;
    int rowHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FrmOfferte* window_;
};

} // namespace vandrel
