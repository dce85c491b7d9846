#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace vandrel {

// A date typed in a document's date box (the order's delivery date, the quotation date)
// or read back from its file. Three numbers in the order of the user's short date format
// (day-month-year, month-day-year or year-month-day), separated by "-", "/", "." or a
// blank, with a year of two digits (00-29: 20xx, else 19xx) or four; then the format
// itself; then day-month-year and ISO (yyyy-mm-dd). Nullopt for any other text, such as
// "z.s.m.", which the documents keep as typed.
std::optional<QDate> readDocumentDate(const QString& text, const QLocale& locale = QLocale());

// The text a date box shows for a date: the user's short date format.
QString documentDateText(const QDate& date, const QLocale& locale = QLocale());

// What a date box shows for the text of a file's date line: the date in the user's short
// format when the text is one, else the text as it stands.
QString shownDocumentDate(const QString& storedText, const QLocale& locale = QLocale());

} // namespace vandrel
