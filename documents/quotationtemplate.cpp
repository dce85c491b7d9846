/*
 * Handles quotation templates on disk: it finds the templates folder, reads a template through the
 * quickpak file calls, turns the template's lines into a fresh quotation, and writes a quotation
 * back as a template file.
 */
#include "documents/quotationtemplate.h"

#include "app/core/locations.h"
#include "app/core/quickpak.h"
#include "app/core/settings.h"
#include "app/core/soundsave.h"

#include <QDir>

#include <algorithm>

namespace vandrel {

QString templatesFolder()
{
    // The directory in the program state wins; when it is empty, the platform's program location
    // is used. mkpath also makes any missing parent folders.
    QString program = programState().programDirectory;
    if (program.isEmpty())
        program = locations::programDirectory();
    const QString folder = QDir(QDir::fromNativeSeparators(program)).filePath(QStringLiteral("sjablonen"));
    QDir().mkpath(folder);
    return folder;
}

bool readQuotationTemplate(const QString& path, QuotationFileContent& content, int& error)
{
    namespace fe = quickpak::fileerror;
    int handle = 0;
    quickpak::FOpenAll(path, quickpak::AccessRead, quickpak::ShareDenyNone, handle);
    if (quickpak::DOSError() || handle == 0) {
        // A failure that sets no error number is still reported, as a device I/O error.
        error = quickpak::WhichError() == fe::None ? fe::DeviceIoError : quickpak::WhichError();
        return false;
    }
    // The buffer is the file's length, clamped at zero; an empty file skips the read and decodes
    // zero bytes.
    QByteArray bytes(qsizetype(std::max<qint64>(0, quickpak::FLof(handle))), '\0');
    if (!bytes.isEmpty())
        quickpak::FGet(handle, bytes);
    // Reading up to the end of the file is not a failure; only an error other than InputPastEnd
    // counts.
    const bool failed = quickpak::DOSError() && quickpak::WhichError() != fe::InputPastEnd;
    error = failed ? quickpak::WhichError() : fe::None;
    quickpak::FClose(handle);
    if (failed)
        return false;
    content = quotationfile::decode(bytes);
    return true;
}

QuotationFileContent quotationFromTemplate(const QuotationFileContent& templateContent, const QDate& today)
{
    // Only the lines come from the template. Everything else comes from a new quotation for today,
    // with its reference cleared.
    QuotationFileContent content = quotationfile::newQuotation(today);
    content.reference.clear();
    content.lines = templateContent.lines;
    return content;
}

int saveQuotationTemplate(const QString& path, const QuotationFileContent& content)
{
    return soundsave::replaceFile(path, quotationfile::encode(content));
}

} // namespace vandrel
