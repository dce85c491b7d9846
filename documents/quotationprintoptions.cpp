/*
 * Reads and writes the quotation print options in the PrintSettings section of the program's
 * settings file. load fills each field from its key and uses a default when the key is missing,
 * turning the flags into bools through settingsBool. save writes all eleven keys back in one call.
 * output picks the destination from the two export flags.
 */
#include "documents/quotationprintoptions.h"

#include "app/core/privateprofile.h"
#include "app/core/settings.h"

namespace vandrel {

namespace {

const QString kSection = QStringLiteral("PrintSettings");

QString read(const QString& key, const QString& defaultValue)
{
    return PrivateProfile::getString(kSection, key, defaultValue, settingsFileName());
}

QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

QuotationPrintOptions::Output QuotationPrintOptions::output() const
{
    // printEditor counts only when exportOptions is on; without exportOptions the printer is
    // chosen whatever printEditor holds.
    if (!exportOptions)
        return Output::Printer;
    return printEditor ? Output::Editor : Output::TabFile;
}

// Accepts TRUE and FALSE in any letter case, and numbers, where any nonzero value is true ("1",
// "-1", "0.5"). Any other text gives defaultValue.
bool settingsBool(const QString& text, bool defaultValue)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    return ok ? n != 0 : defaultValue;
}

// Margin text as the options accept it: one to three digits after trimming. " 20 " passes, while
// "1000", "2.5" and "-5" do not.
bool isMarginText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 3)
        return false;
    for (QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QuotationPrintOptions QuotationPrintOptions::load()
{
    QuotationPrintOptions o;
    // Margins stay text as stored; printing reads them as numbers through marginMm.
    o.leftMargin = read(QStringLiteral("LeftMargin"), QStringLiteral("20"));
    o.rightMargin = read(QStringLiteral("RightMargin"), QStringLiteral("20"));
    o.topMargin = read(QStringLiteral("TopMargin"), QStringLiteral("20"));
    o.botMargin = read(QStringLiteral("BotMargin"), QStringLiteral("20"));
    o.firstPageTopMargin = read(QStringLiteral("FirstPageTopMargin"), QStringLiteral("20"));
    o.printHeader = settingsBool(read(QStringLiteral("PrintHeader"), QStringLiteral("FALSE")), false);
    o.printCodes = settingsBool(read(QStringLiteral("PrintCodes"), QStringLiteral("TRUE")), true);
    o.printOfferte = settingsBool(read(QStringLiteral("PrintOfferte"), QStringLiteral("FALSE")), false);
    o.printValues = settingsBool(read(QStringLiteral("PrintValues"), QStringLiteral("TRUE")), true);
    o.exportOptions = settingsBool(read(QStringLiteral("ExportOptions"), QStringLiteral("FALSE")), false);
    o.printEditor = settingsBool(read(QStringLiteral("PrintEditor"), QStringLiteral("FALSE")), false);
    return o;
}

bool QuotationPrintOptions::save() const
{
    // Flags are written as 1 or 0, except PrintEditor, which is written as TRUE or FALSE.
    // settingsBool reads both forms back.
    const auto entry = [](const char* key, const QString& value) {
        return PrivateProfile::Entry{kSection, QString::fromLatin1(key), value};
    };
    // One write for the whole section: all keys or none.
    return PrivateProfile::writeStrings(
        {entry("LeftMargin", leftMargin), entry("RightMargin", rightMargin), entry("TopMargin", topMargin),
         entry("BotMargin", botMargin), entry("FirstPageTopMargin", firstPageTopMargin),
         entry("PrintHeader", bit(printHeader)), entry("PrintCodes", bit(printCodes)),
         entry("PrintOfferte", bit(printOfferte)), entry("PrintValues", bit(printValues)),
         entry("ExportOptions", bit(exportOptions)),
         entry("PrintEditor", printEditor ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))},
        settingsFileName());
}

} // namespace vandrel
