#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace vandrel {

// The text of a list cell as the grids show it and the overview export writes it, by the
// column's number format: "0000000" (article numbers, seven digits), "Standard" (amounts,
// two decimals and the thousands separator) or "" (the value as stored).
QString cellText(const QVariant& value, const QString& numberFormat, const QLocale& locale = QLocale());

} // namespace vandrel
