#include "documents/quotationtemplate.h"

#include "app/core/locations.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"

#include <QDir>

namespace vandrel {

QString templatesFolder()
{
    QString program = programState().programDirectory;
    if (program.isEmpty())
        program = locations::programDirectory();
    const QString folder = QDir(QDir::fromNativeSeparators(program)).filePath(QStringLiteral("sjablonen"));
    QDir().mkpath(folder);
    return folder;
}

int saveQuotationTemplate(const QString& path, const QuotationFileContent& content)
{
    return soundsave::replaceFile(path, quotationfile::encode(content));
}

} // namespace vandrel
