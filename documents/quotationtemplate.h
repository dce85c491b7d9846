#pragma once

#include "documents/quotationfile.h"

#include <QString>

namespace vandrel {

// Quotation templates: quotation files in the folder "sjablonen" of the program
// directory. One is opened as a new quotation (no document path, today's prices).

// The templates folder, made when it is missing.
QString templatesFolder();

// Reads a template without holding it (nothing is locked: any number of quotations can
// start from it at once). False with a file error number when it cannot be read.
bool readQuotationTemplate(const QString& path, QuotationFileContent& content, int& error);

// The new quotation a template starts: its lines, an empty reference and today's date
// (a template's own reference and date belong to the quotation it was made from).
QuotationFileContent quotationFromTemplate(const QuotationFileContent& templateContent, const QDate& today);

// Writes the quotation as a template file, soundly. 0 or a file error number.
int saveQuotationTemplate(const QString& path, const QuotationFileContent& content);

} // namespace vandrel
