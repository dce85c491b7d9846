#pragma once

#include "app/core/currency.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel {

class QuotationCatalog;
struct ClipboardArticle;
struct DroppedArticle;
struct QuotationArticle;
struct RecalcOptions;

// The editing rules of the quotation window that need no window.
namespace quotationedit {

// An article row as "&Kopiëren selectie" puts a line on the article clipboard: a line
// without tab is a description with all numbers 0; otherwise quantity (0 when field 1
// holds "%"), article number (0 when field 2 is no number), description and gross amount.
ClipboardArticle clipboardRow(const QString& line, const QLocale& locale = QLocale());

// The line "&Plakken" inserts for a clipboard row: an article line when it has a
// quantity, else the description alone.
QString pastedLine(const ClipboardArticle& row, const QLocale& locale = QLocale());

// The line a catalog row dropped on the list becomes.
QString droppedLine(const DroppedArticle& row, const QLocale& locale = QLocale());

// The amount box after the quantity changed: the unit price (remembered amount /
// remembered quantity, 0 when that cannot be computed) times the new quantity, "0.00".
QString rescaledAmount(const QString& rememberedQuantity, const QString& rememberedAmount,
                       const QString& newQuantity, const QLocale& locale = QLocale());

// The amount of a looked-up article: quantity x gross price / price unit, "0.00".
QString articleAmount(const QString& quantity, const QuotationArticle& article,
                      const QLocale& locale = QLocale());

// Characters the amount box takes.
bool isAmountCharacter(QChar c);

// The lines "&Plakken" inserts, in clipboard order.
QStringList pastedLines(const QList<ClipboardArticle>& rows, const QLocale& locale = QLocale());

// The lines a drop inserts, in drop order.
QStringList droppedLines(const QList<DroppedArticle>& rows, const QLocale& locale = QLocale());

// What "&Kopiëren selectie" puts on the article clipboard and, as text (each line with
// CR LF), on the system clipboard.
struct CopiedLines {
    QList<ClipboardArticle> rows;
    QString text;
};
CopiedLines copiedLines(const QStringList& selectedLines, const QLocale& locale = QLocale());

// The four boxes of the article editor: filled from a line with a tab, all empty for a
// text line; line() joins them back with tabs, as the editor writes its line.
struct ArticleFields {
    QString quantity;
    QString article;
    QString amount;
    QString description;
    static ArticleFields of(const QString& line);
    QString line() const;
};

// Which editor a character typed on the list opens, and what it starts with: a letter or
// '"' the free-text editor (a letter typed into it), a digit, '=' or '/' the article
// editor (a digit typed into the quantity), a blank the editor of the current line's kind.
// Any other character opens nothing.
enum class LineEditor { None, Text, Article };
struct EditorStart {
    LineEditor editor = LineEditor::None;
    QString typed;
};
EditorStart editorForCharacter(QChar c, const QString& currentLine);

// The amount and description the article editor takes when an article number is left:
// the catalog's article for that number priced for the quantity; nullopt when the text is
// no number or the catalog has no such article (the boxes then stay as they are).
struct LookedUpArticle {
    QString amount;
    QString description;
};
std::optional<LookedUpArticle> lookUpArticle(const QuotationCatalog& catalog, const QString& number,
                                             const QString& quantity, const QLocale& locale = QLocale());

// The article editor's boxes written into line `row` of the quotation. With `recalc`, and
// always for a calculation line (VAT, subtotal, total, discount), the quotation is then
// recalculated, so the line and every total agree with a fresh recalculation whatever the
// boxes held; fields.amount becomes the line's amount as it then stands. Returns the rows
// that changed.
QList<int> writeArticleFields(QStringList& lines, int row, ArticleFields& fields, const RecalcOptions& options,
                              bool recalc);

// The quantity box changed: an article line's amount is rescaled from the remembered unit
// price, a calculation line's (the rate of a VAT line) comes from the recalculation; then
// as writeArticleFields with recalculation.
QList<int> quantityEdited(QStringList& lines, int row, ArticleFields& fields, const QString& rememberedQuantity,
                          const QString& rememberedAmount, const RecalcOptions& options);

// An article line with one piece more, its amount rescaled from its own unit price (the
// same article scanned again). A line without a readable quantity is returned unchanged.
QString oneMore(const QString& line, const QLocale& locale = QLocale());

// Field 3 of the line becomes the amount typed as text under the regional settings; a
// text that is no amount, or a line with fewer than three tabs, leaves the line alone.
// True when the line changed.
bool setLineAmount(QString& line, const QString& amount, const QLocale& locale = QLocale());

} // namespace quotationedit
} // namespace vandrel
