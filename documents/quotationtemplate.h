#pragma once

#include "documents/quotationfile.h"

#include <QString>

namespace vandrel {

// Quotation templates: quotation files in the folder "sjablonen" of the program
// directory. One is opened as a new quotation (no document path, today's prices).

// The templates folder, made when it is missing.
QString templatesFolder();

// Writes the quotation as a template file, soundly. 0 or a file error number.
int saveQuotationTemplate(const QString& path, const QuotationFileContent& content);

} // namespace vandrel
