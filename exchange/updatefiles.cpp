#include "exchange/updatefiles.h"

#include "app/core/cp1252.h"
#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "app/core/soundsave.h"
#include "exchange/articlefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace vandrel {

const QString UpdateFiles::keptMessage =
    QStringLiteral("De catalogus is niet bijgewerkt; de bestanden van de vorige update zijn bewaard.");

namespace {

const QString articleFileName = QStringLiteral("VDCDINFO");
const QString stagingPattern = QStringLiteral("VDCDINFO.UITPAK-");
const QString swapListName = QStringLiteral("wissel.lst");
const QString lockName = QStringLiteral("bezig.lock");
const QString asideName = QStringLiteral("vorige");
// How old an unpack folder without a lock must be to count as left behind.
constexpr qint64 unlockedLeftoverSeconds = 60 * 60;
// The list's marks: an old file goes aside (and comes back on undo), or a new file has
// no old one (and is removed on undo).
const QByteArray oldMark = "oud";
const QByteArray newMark = "nieuw";

bool removedWhenMissing(const QString& name)
{
    return name == QLatin1String("ADDIINFO.TXT") || name == QLatin1String("ALTEINFO.TXT");
}

// The whole article file as the import will read it, in one pass before anything is
// replaced: every record within the line limit and each an article record (or the end
// record). Empty when it is sound, else why not (in Dutch).
QString checkArticleFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Het artikelbestand %1 in het update-archief kan niet worden gelezen.").arg(articleFileName);
    ArticleFile reader(file);
    QByteArray record;
    qint64 records = 0;
    qint64 articleRecords = 0;
    while (reader.readRecord(record)) {
        ++records;
        // Only the first field decides; the import reads the others as it stores them.
        const qsizetype bar = record.indexOf('|');
        const QByteArrayView first = QByteArrayView(record).first(bar < 0 ? record.size() : bar);
        if (articleNumber(first) || cp1252::trimmed(first).startsWith("9999999")) {
            ++articleRecords;
            continue;
        }
        // Blank lines are joined to the record after them: a blank record is the file's end.
        if (bar < 0 && cp1252::trimmed(QByteArrayView(record)).isEmpty() && !reader.readRecord(record))
            break;
        return QStringLiteral("Het artikelbestand %1 in het update-archief is beschadigd: regel %2 is geen artikelregel.")
            .arg(articleFileName)
            .arg(records);
    }
    if (reader.overlong())
        return QStringLiteral("Het artikelbestand %1 in het update-archief is beschadigd: regel %2 is langer dan %3 MB.")
            .arg(articleFileName)
            .arg(records + 1)
            .arg(ArticleFile::maxLineBytes >> 20);
    if (file.error() != QFileDevice::NoError)
        return QStringLiteral("Het artikelbestand %1 in het update-archief kan niet worden gelezen.").arg(articleFileName);
    if (articleRecords == 0)
        return QStringLiteral("Het artikelbestand %1 in het update-archief bevat geen geldige artikelregels.")
            .arg(articleFileName);
    return {};
}

// Puts the folder's swap back as it was before it started: every old file that went
// aside back in place, every new file that had no old one removed. The stranded old files
// are added to stranded.
void undoSwap(const QString& dir, const QString& folder, const QList<std::pair<QString, bool>>& swap,
              QStringList& stranded)
{
    for (qsizetype i = swap.size() - 1; i >= 0; --i) {
        const auto& [name, hadOld] = swap[i];
        const QString target = quickpak::localPath(dir + name);
        if (!hadOld) {
            QFile::remove(target);
            continue;
        }
        const QString backup = folder + QLatin1Char('/') + asideName + QLatin1Char('/') + name;
        if (!QFileInfo::exists(backup))
            continue; // not moved aside yet: the old file is still in place
        // Over the new file in one step, so neither is ever lost.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(backup.toStdU16String()),
                                std::filesystem::path(target.toStdU16String()), error);
        if (error)
            stranded << QDir::toNativeSeparators(backup);
    }
}

QList<std::pair<QString, bool>> readSwapList(const QString& path, bool* ok)
{
    QList<std::pair<QString, bool>> swap;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return swap;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('|');
        if (parts.size() != 2)
            continue;
        const QString name = QString::fromLatin1(parts[0]);
        // Only the program's own names: the list is never a way to touch other files.
        if (UpdateFiles::names().contains(name) && (parts[1] == oldMark || parts[1] == newMark))
            swap.append({name, parts[1] == oldMark});
    }
    return swap;
}

} // namespace

void (*UpdateFiles::afterSwapStep)(int step) = nullptr;

bool UpdateFiles::recoverInterrupted(const QString& directory, QString* problem)
{
    QString ignored;
    QString& why = problem ? *problem : ignored;
    why.clear();
    if (directory.trimmed().isEmpty())
        return true;
    const QString dir = QDir::fromNativeSeparators(AddBackslash(QDir::toNativeSeparators(directory)));
    QStringList stranded;
    const QStringList folders =
        QDir(dir).entryList({stagingPattern + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& name : folders) {
        const QString folder = dir + name;
        const QString lockPath = folder + QLatin1Char('/') + lockName;
        // An install locks its folder right after making it: a young folder without a
        // lock is another copy's in that moment, not a leftover.
        if (!QFileInfo::exists(lockPath) && QFileInfo(folder).lastModified().secsTo(now) < unlockedLeftoverSeconds)
            continue;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0); // only a lock whose program has ended is stale
        if (!lock.tryLock(0))
            continue; // another copy of the program is installing there
        const QString listPath = folder + QLatin1Char('/') + swapListName;
        QStringList strandedHere;
        if (QFileInfo::exists(listPath)) {
            bool ok = false;
            const auto swap = readSwapList(listPath, &ok);
            if (!ok) {
                strandedHere << QDir::toNativeSeparators(folder);
            } else {
                undoSwap(dir, folder, swap, strandedHere);
                // The old files back on the disk before the list that could undo it goes.
                soundsave::syncFolder(dir);
                if (strandedHere.isEmpty()) {
                    QFile::remove(listPath);
                    soundsave::syncFolder(folder);
                }
            }
        }
        if (strandedHere.isEmpty()) {
            // Emptied while locked, the folder itself removed only once unlocked and empty:
            // a copy that takes it in between keeps what it puts there.
            const QFileInfoList entries = QDir(folder).entryInfoList(
                QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QFileInfo& entry : entries) {
                if (entry.fileName() == lockName)
                    continue;
                if (entry.isDir() && !entry.isSymLink())
                    QDir(entry.filePath()).removeRecursively();
                else
                    QFile::remove(entry.filePath());
            }
        }
        lock.unlock();
        if (strandedHere.isEmpty())
            QDir().rmdir(folder);
        stranded << strandedHere;
    }
    if (stranded.isEmpty())
        return true;
    why = QStringLiteral("Een eerder afgebroken update kon niet worden teruggedraaid. De vorige bestanden staan nog in:\n") +
          stranded.join(QLatin1Char('\n'));
    return false;
}

const QStringList& UpdateFiles::names()
{
    static const QStringList list{articleFileName,           QStringLiteral("GRPINFO.TXT"),
                                  QStringLiteral("ADDIINFO.TXT"), QStringLiteral("ALTEINFO.TXT"),
                                  QStringLiteral("CDUPDATE.EXE"), QStringLiteral("CDUPDATE.DEL")};
    return list;
}

bool UpdateFiles::install(const QString& archive, const QString& directory, ZipEvents& events, QString* problem,
                          const UnpackLimits& limits, bool* oldFilesKept)
{
    QString ignored;
    QString& why = problem ? *problem : ignored;
    why.clear();
    bool keptHere = true;
    bool& kept = oldFilesKept ? *oldFilesKept : keptHere;
    kept = true;
    const QString dir = QDir::fromNativeSeparators(AddBackslash(QDir::toNativeSeparators(directory)));
    // A swap an earlier install left half done is undone first: its old files are the
    // ones this install puts aside.
    if (!recoverInterrupted(directory, &why)) {
        kept = false; // an earlier update's files are still out of place
        return false;
    }
    QTemporaryDir staging(dir + stagingPattern + QStringLiteral("XXXXXX"));
    if (!staging.isValid()) {
        why = QStringLiteral("In \"%1\" kan geen map worden aangemaakt om het update-archief uit te pakken.")
                  .arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // Held until the folder goes, so no other copy takes this install for an ended one.
    QLockFile busy(staging.filePath(lockName));
    busy.setStaleLockTime(0);
    if (!busy.tryLock(0)) {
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
    why = checkArticleFile(staged.first());
    if (!why.isEmpty())
        return false;
    // Each new file on the disk before its name goes in place: after a power cut the
    // folder holds the old set or the new one, whole.
    for (const QString& file : staged) {
        if (file.isEmpty())
            continue;
        if (const int error = soundsave::syncFile(file)) {
            why = soundsave::failureMessage(file, error);
            return false;
        }
    }

    // Old files aside, new ones in; every step can be undone until the last has succeeded.
    const QString aside = staging.filePath(asideName);
    if (!QDir().mkpath(aside)) {
        why = QStringLiteral("In \"%1\" kan geen map worden aangemaakt om het update-archief uit te pakken.")
                  .arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // The swap: per name, whether an old file goes aside. Its list is on the disk before
    // the first file moves, so a start after the program ended part-way can undo it.
    QList<std::pair<QString, bool>> swap;
    QList<QString> incoming;
    QByteArray swapList;
    for (qsizetype i = 0; i < names().size(); ++i) {
        const QString& name = names()[i];
        const bool hasOld = QFileInfo::exists(quickpak::localPath(dir + name));
        if (staged[i].isEmpty() && !(removedWhenMissing(name) && hasOld))
            continue;
        swap.append({name, hasOld});
        incoming << staged[i];
        swapList += name.toLatin1() + '|' + (hasOld ? oldMark : newMark) + '\n';
    }
    const QString swapListPath = staging.filePath(swapListName);
    if (const int error = soundsave::replaceFile(swapListPath, swapList)) {
        why = soundsave::failureMessage(swapListPath, error);
        return false;
    }
    // The unpack folder's own name too: a start after a power cut must find the list.
    if (const int error = soundsave::syncFolder(dir)) {
        why = soundsave::failureMessage(swapListPath, error);
        return false;
    }
    // An old file that cannot go back keeps the staging folder and its list (the next
    // start tries again), and the user is told where it is.
    const auto undo = [&] {
        QStringList stranded;
        undoSwap(dir, staging.path(), swap, stranded);
        soundsave::syncFolder(dir);
        if (stranded.isEmpty())
            return;
        kept = false;
        staging.setAutoRemove(false);
        why += QStringLiteral("\nDe vorige bestanden konden niet worden teruggezet en staan nog in:\n") +
               stranded.join(QLatin1Char('\n'));
    };
    for (qsizetype i = 0; i < swap.size(); ++i) {
        const auto& [name, hasOld] = swap[i];
        if (hasOld) {
            const QString existing = quickpak::localPath(dir + name);
            if (!QFile::rename(existing, aside + QLatin1Char('/') + name)) {
                why = QStringLiteral("Het bestand \"%1\" kan niet worden vervangen.").arg(QDir::toNativeSeparators(existing));
                undo();
                return false;
            }
        }
        if (!incoming[i].isEmpty()) {
            const QString target = dir + name;
            if (!QFile::rename(incoming[i], target)) {
                why = QStringLiteral("Het bestand \"%1\" kan niet worden vervangen.").arg(QDir::toNativeSeparators(target));
                undo();
                return false;
            }
        }
        if (afterSwapStep)
            afterSwapStep(int(i + 1));
    }
    // The renames on the disk before the list goes: until then a start after a power cut
    // puts the old set back, from then on the new set stands.
    for (const QString& folder : {dir, aside}) {
        if (const int error = soundsave::syncFolder(folder)) {
            why = soundsave::failureMessage(dir + articleFileName, error);
            undo();
            return false;
        }
    }
    // All in place: from here an ended program leaves nothing to undo.
    QFile::remove(swapListPath);
    soundsave::syncFolder(staging.path());
    return true; // the old files go with the staging folder
}

} // namespace vandrel
