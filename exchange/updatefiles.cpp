#include "exchange/updatefiles.h"

#include "app/core/cp1252.h"
#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "exchange/articlefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace vandrel {

const QString UpdateFiles::keptMessage =
    QStringLiteral("De catalogus is niet bijgewerkt; de bestanden van de vorige update zijn bewaard.");

namespace {

const QString articleFileName = QStringLiteral("VDCDINFO");

bool removedWhenMissing(const QString& name)
{
    return name == QLatin1String("ADDIINFO.TXT") || name == QLatin1String("ALTEINFO.TXT");
}

// The article file starts as the import reads it: an article record or the end record.
bool startsWithRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ArticleFile reader(file);
    QByteArray record;
    if (!reader.readRecord(record))
        return false;
    FieldViews fields;
    splitFields(record, fields);
    return !fields.isEmpty()
        && (articleNumber(fields.at(0)) || cp1252::trimmed(fields.at(0)).startsWith("9999999"));
}

} // namespace

const QStringList& UpdateFiles::names()
{
    static const QStringList list{articleFileName,           QStringLiteral("GRPINFO.TXT"),
                                  QStringLiteral("ADDIINFO.TXT"), QStringLiteral("ALTEINFO.TXT"),
                                  QStringLiteral("CDUPDATE.EXE"), QStringLiteral("CDUPDATE.DEL")};
    return list;
}

bool UpdateFiles::install(const QString& archive, const QString& directory, ZipEvents& events, QString* problem,
                          const UnpackLimits& limits)
{
    QString ignored;
    QString& why = problem ? *problem : ignored;
    why.clear();
    const QString dir = QDir::fromNativeSeparators(AddBackslash(QDir::toNativeSeparators(directory)));
    QTemporaryDir staging(dir + QStringLiteral("VDCDINFO.UITPAK-XXXXXX"));
    if (!staging.isValid()) {
        why = QStringLiteral("In \"%1\" kan geen map worden aangemaakt om het update-archief uit te pakken.")
                  .arg(QDir::toNativeSeparators(dir));
        return false;
    }
    if (!ZipArchive::extract(archive, staging.path(), names(), true, events, limits))
        return false;

    // What came out, under the program's own spelling.
    const QStringList unpacked = QDir(staging.path()).entryList(QDir::Files | QDir::Hidden);
    QList<QString> staged;
    for (const QString& name : names()) {
        QString found;
        for (const QString& file : unpacked) {
            if (file.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!found.isEmpty()) {
                why = QStringLiteral("Het update-archief bevat het bestand %1 meer dan eens.").arg(name);
                return false;
            }
            found = staging.filePath(file);
        }
        staged << found;
    }
    if (staged.first().isEmpty()) {
        why = QStringLiteral("Het update-archief is onvolledig: het artikelbestand %1 ontbreekt.").arg(articleFileName);
        return false;
    }
    if (!startsWithRecord(staged.first())) {
        why = QStringLiteral("Het artikelbestand %1 in het update-archief bevat geen geldige artikelregels.")
                  .arg(articleFileName);
        return false;
    }

    // Old files aside, new ones in; every step can be undone until the last has succeeded.
    const QString aside = staging.filePath(QStringLiteral("vorige"));
    if (!QDir().mkpath(aside)) {
        why = QStringLiteral("In \"%1\" kan geen map worden aangemaakt om het update-archief uit te pakken.")
                  .arg(QDir::toNativeSeparators(dir));
        return false;
    }
    struct Step {
        QString oldPath;
        QString backup;
        QString placed;
    };
    QList<Step> done;
    // Puts the old files back. A new file is removed only where no old one replaces it;
    // an old one goes back over the new in one step, so neither is ever lost. An old file
    // that cannot go back keeps the staging folder, and the user is told where it is.
    const auto undo = [&done, &staging, &why] {
        QStringList stranded;
        for (qsizetype i = done.size() - 1; i >= 0; --i) {
            const Step& step = done[i];
            if (step.backup.isEmpty()) {
                if (!step.placed.isEmpty())
                    QFile::remove(step.placed);
                continue;
            }
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(step.backup.toStdU16String()),
                                    std::filesystem::path(step.oldPath.toStdU16String()), error);
            if (error)
                stranded << QDir::toNativeSeparators(step.backup);
        }
        if (!stranded.isEmpty()) {
            staging.setAutoRemove(false);
            why += QStringLiteral("\nDe vorige bestanden konden niet worden teruggezet en staan nog in:\n") +
                   stranded.join(QLatin1Char('\n'));
        }
    };
    for (qsizetype i = 0; i < names().size(); ++i) {
        const QString& name = names()[i];
        if (staged[i].isEmpty() && !removedWhenMissing(name))
            continue;
        Step step;
        const QString existing = quickpak::localPath(dir + name);
        if (QFileInfo::exists(existing)) {
            step.oldPath = existing;
            step.backup = aside + QLatin1Char('/') + name;
            if (!QFile::rename(existing, step.backup)) {
                why = QStringLiteral("Het bestand \"%1\" kan niet worden vervangen.").arg(QDir::toNativeSeparators(existing));
                undo();
                return false;
            }
        }
        done << step;
        if (!staged[i].isEmpty()) {
            const QString target = dir + name;
            if (!QFile::rename(staged[i], target)) {
                why = QStringLiteral("Het bestand \"%1\" kan niet worden vervangen.").arg(QDir::toNativeSeparators(target));
                undo();
                return false;
            }
            done.last().placed = target;
        }
    }
    return true; // the old files go with the staging folder
}

} // namespace vandrel
