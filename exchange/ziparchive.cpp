/*
 * Implements the archive work over libzip, together with the name checks it depends on: a
 * backtracking wildcard match for masks, conversion of entry names into relative paths that stay
 * inside the target, and removal of trailing XMODEM padding before libzip opens a file. add
 * collects the matching files of one folder and hands them to libzip, and zip_close then writes
 * the archive. extract stats and screens every entry, checks the size limits and free disk space,
 * unpacks each chosen entry into a temporary file, and renames files into place only after all of
 * them came out whole. Every run reports through ZipEvents: started, per-file events, progress, an
 * error if any, then complete.
 */
#include "exchange/ziparchive.h"

#include "exchange/zipcommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <memory>

namespace vandrel {

namespace {

bool hasSeparator(const QString& text)
{
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
}

QString baseName(const QString& path)
{
    // lastIndexOf gives -1 when there is no separator, so cut + 1 is 0 and the whole text comes
    // back; "a\\b/c.txt" gives "c.txt".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Classic wildcard match with one backtrack point: O(name * pattern), never exponential.
bool wildcardMatch(const QString& name, const QString& pattern)
{
    // starP is where the last "*" stands in the pattern, and starN is the name position that star
    // is assumed to reach so far. Tracing "ab.txt" against "*.txt": the star is recorded, "."
    // fails against "a" and then "b", each time the star takes one more character, and then ".txt"
    // matches to the end.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()
            && (pattern[p] == QLatin1Char('?')
                || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // Backtrack: the last star absorbs one more name character, and matching resumes just
            // after the star.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars at the end of the pattern match the empty remainder of the name.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// zip_discard closes the archive without writing it, so an add that fails before zip_close leaves
// the archive file as it was.
struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const
    {
        if (f)
            zip_fclose(f);
    }
};

QByteArray pathBytes(const QString& path)
{
    // libzip takes a local 8-bit path, with native separators.
    return QFile::encodeName(QDir::toNativeSeparators(path));
}

ZipHandle openArchive(const QString& archive, int flags, int& errorCode)
{
    int code = 0;
    zip_t* z = zip_open(pathBytes(archive).constData(), flags, &code);
    // errorCode is 0 on success and libzip's code otherwise.
    errorCode = z ? 0 : code;
    return ZipHandle(z);
}

// An archive file whose end carries XMODEM padding is opened as the archive's bytes only.
ZipHandle openArchiveWithoutPadding(const QString& archive, int flags, int& errorCode)
{
    // Only the tail of the file, at most archiveTailBytes, is read to look for padding. When the
    // file cannot be read, or no padding is found, the whole file goes to libzip, which then
    // reports its own error.
    QFile file(archive);
    if (file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        const qint64 start = std::max<qint64>(0, size - archiveTailBytes);
        if (file.seek(start)) {
            const qint64 length = archiveLengthWithoutPadding(file.read(size - start), size);
            if (length > 0 && length < size) {
                zip_error_t error;
                zip_error_init(&error);
                // Example: a 10 000-byte file whose end record ends at byte 9 200, followed by 800
                // bytes of 26, is opened as a source of bytes 0 to 9 200 only.
                zip_source_t* source = zip_source_file_create(pathBytes(archive).constData(), 0, length, &error);
                zip_t* z = source ? zip_open_from_source(source, flags, &error) : nullptr;
                // zip_open_from_source takes ownership of the source only when it succeeds, so
                // after a failure it is freed here.
                if (!z && source)
                    zip_source_free(source);
                errorCode = z ? 0 : zip_error_code_zip(&error);
                zip_error_fini(&error);
                return ZipHandle(z);
            }
        }
    }
    return openArchive(archive, flags, errorCode);
}

QString megabytes(double bytes)
{
    // The Dutch locale writes a decimal comma and no grouping: 1 572 864 bytes becomes "1,5 MB".
    QLocale dutch(QLocale::Dutch);
    dutch.setNumberOptions(QLocale::OmitGroupSeparator);
    return dutch.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

qint64 systemFreeBytes(const QString& folder)
{
    const QStorageInfo storage(folder);
    // -1 stands for unknown, and extract then skips its space check.
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

void progressCallback(zip_t*, double fraction, void* state)
{
    // libzip gives a fraction between 0 and 1, which is rounded to a percentage: 0.456 becomes 46.
    static_cast<ZipEvents*>(state)->progress(int(fraction * 100.0 + 0.5));
}

} // namespace

bool matchesFileSpec(const QString& name, const QString& spec)
{
    // A mask ending in a single dot accepts only names without a dot, matched against the mask
    // with that dot removed. "*." matches "README" but not "a.txt". A lone "." or a mask ending in
    // ".." is matched as it stands.
    if (spec.size() > 1 && spec.endsWith(QLatin1Char('.')) && !spec.endsWith(QLatin1String(".."))) {
        if (name.contains(QLatin1Char('.')))
            return false;
        return wildcardMatch(name, spec.left(spec.size() - 1));
    }
    return wildcardMatch(name, spec);
}

qint64 archiveLengthWithoutPadding(QByteArrayView tail, qint64 fileSize)
{
    const qsizetype n = tail.size();
    qsizetype padding = 0;
    // Counts the trailing bytes of value 26. The count is bounded near maxArchivePadding, and the
    // check below caps it there.
    while (padding < n && padding <= maxArchivePadding && tail[n - 1 - padding] == char(26))
        ++padding;
    // The last end record after which nothing but padding follows.
    for (qsizetype p = n - 22; p >= 0; --p) {
        if (tail[p] != 'P' || tail[p + 1] != 'K' || tail[p + 2] != 5 || tail[p + 3] != 6)
            continue;
        // The comment length is a little-endian 16-bit value at offset 20 of the record.
        const qsizetype comment = qsizetype(uchar(tail[p + 20])) | qsizetype(uchar(tail[p + 21])) << 8;
        // after counts the bytes beyond the record and its comment. Example: a 2 000-byte tail
        // with a record at 1 100 and no comment gives after = 878, which is accepted only when
        // those 878 bytes are all padding; the result is then fileSize - 878.
        const qsizetype after = n - (p + 22 + comment);
        if (after >= 0 && after <= std::min<qsizetype>(padding, maxArchivePadding))
            return fileSize - after;
    }
    // When no record fits, the whole file is returned and libzip decides.
    return fileSize;
}

QString safeEntryPath(const QString& entryName)
{
    // Examples: "./a//b" becomes "a/b"; "x\\..\\y", "/etc" and "C:x" are refused. A name made only
    // of "." and empty parts ends up empty, and so it is refused too.
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return {};
    if (name.size() >= 2 && name[1] == QLatin1Char(':'))
        return {};
    QStringList kept;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return {};
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // A name containing a NUL character is refused outright, not cleaned.
        if (part.contains(QChar(0)))
            return {};
        kept << part;
    }
    const QString path = kept.join(QLatin1Char('/'));
    // "./C:x" is a drive too once its "." is gone.
    if (path.size() >= 2 && path[1] == QLatin1Char(':'))
        return {};
    return path;
}

// Besides the libzip codes, this also covers the two refusals of UnpackLimits; any other number
// gets a generic text.
QString ZipArchive::errorText(int code)
{
    switch (code) {
    case ZIP_ER_OK: return QStringLiteral("Geen fout");
    case ZIP_ER_MULTIDISK: return QStringLiteral("Archieven over meerdere schijven worden niet ondersteund");
    case ZIP_ER_RENAME: return QStringLiteral("Hernoemen van het tijdelijke bestand mislukt");
    case ZIP_ER_CLOSE: return QStringLiteral("Sluiten van het archief mislukt");
    case ZIP_ER_SEEK: return QStringLiteral("Zoekfout");
    case ZIP_ER_READ: return QStringLiteral("Leesfout");
    case ZIP_ER_WRITE: return QStringLiteral("Schrijffout");
    case ZIP_ER_CRC: return QStringLiteral("Controlesom klopt niet (CRC-fout)");
    case ZIP_ER_ZIPCLOSED: return QStringLiteral("Het archief is al gesloten");
    case ZIP_ER_NOENT: return QStringLiteral("Bestand niet gevonden");
    case ZIP_ER_EXISTS: return QStringLiteral("Bestand bestaat al");
    case ZIP_ER_OPEN: return QStringLiteral("Bestand kan niet worden geopend");
    case ZIP_ER_TMPOPEN: return QStringLiteral("Tijdelijk bestand kan niet worden aangemaakt");
    case ZIP_ER_ZLIB: return QStringLiteral("Fout in de compressie (zlib)");
    case ZIP_ER_MEMORY: return QStringLiteral("Onvoldoende geheugen");
    case ZIP_ER_CHANGED: return QStringLiteral("Onderdeel is gewijzigd");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("Compressiemethode wordt niet ondersteund");
    case ZIP_ER_EOF: return QStringLiteral("Onverwacht einde van het bestand");
    case ZIP_ER_INVAL: return QStringLiteral("Ongeldige opgave");
    case ZIP_ER_NOZIP: return QStringLiteral("Geen ZIP-archief");
    case ZIP_ER_INTERNAL: return QStringLiteral("Interne fout");
    case ZIP_ER_INCONS: return QStringLiteral("Het archief is beschadigd");
    case ZIP_ER_REMOVE: return QStringLiteral("Bestand kan niet worden verwijderd");
    case ZIP_ER_DELETED: return QStringLiteral("Onderdeel is verwijderd");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("Versleutelingsmethode wordt niet ondersteund");
    case ZIP_ER_RDONLY: return QStringLiteral("Het archief is alleen-lezen");
    case ZIP_ER_NOPASSWD: return QStringLiteral("Geen wachtwoord opgegeven");
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("Onjuist wachtwoord");
    case ZIP_ER_OPNOTSUPP: return QStringLiteral("Bewerking wordt niet ondersteund");
    case ZIP_ER_INUSE: return QStringLiteral("Bron is nog in gebruik");
    case ZIP_ER_TELL: return QStringLiteral("Positiefout");
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("Gecomprimeerde gegevens zijn ongeldig");
    case ZIP_ER_CANCELLED: return QStringLiteral("Bewerking afgebroken");
    case UnpackLimits::entryTooLarge: return QStringLiteral("Bestand te groot om uit te pakken");
    case UnpackLimits::notEnoughSpace: return QStringLiteral("Onvoldoende vrije schijfruimte");
    default: return QStringLiteral("Onbekende fout");
    }
}

bool ZipArchive::add(const QString& archive, const QString& sourceFolder, const QString& spec,
                     ZipEvents& events)
{
    events.started();
    // Every failure appends its detail to the code's text, then ends the run with complete, so the
    // events always close.
    auto fail = [&](int code, const QString& detail) {
        events.error(code, detail.isEmpty() ? errorText(code) : errorText(code) + QStringLiteral(": ") + detail);
        events.complete();
        return false;
    };

    // An empty source folder means the current working directory.
    const QDir dir(sourceFolder.isEmpty() ? QDir::currentPath() : sourceFolder);
    QStringList files;
    // Only files are listed, hidden ones included; subfolders are neither listed nor walked.
    // Sorting by name fixes the order in which files are added.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : entries)
        if (matchesFileSpec(info.fileName(), spec))
            files << info.fileName();
    // When no file matches, the run fails before the archive is opened or created.
    if (files.isEmpty())
        return fail(ZIP_ER_NOENT, QDir::toNativeSeparators(dir.filePath(spec)));

    int code = 0;
    // ZIP_CREATE opens an existing archive for change, or starts a new one.
    ZipHandle z = openArchive(archive, ZIP_CREATE, code);
    if (!z)
        return fail(code, QDir::toNativeSeparators(archive));
    for (const QString& name : files) {
        events.compressing(name);
        // Offset 0 and length -1 take the whole file, and libzip reads it when zip_close writes
        // the archive. When this fails, the ZipHandle discards everything added so far.
        zip_source_t* source = zip_source_file(z.get(), pathBytes(dir.filePath(name)).constData(), 0, -1);
        if (!source)
            return fail(zip_error_code_zip(zip_get_error(z.get())), name);
        // ZIP_FL_OVERWRITE replaces an entry of the same name. A source that zip_file_add rejects
        // still belongs to the caller and is freed.
        if (zip_file_add(z.get(), name.toUtf8().constData(), source,
                         ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return fail(zip_error_code_zip(zip_get_error(z.get())), name);
        }
    }
    // zip_close reports every 1% of its work through the ZipEvents passed as state.
    zip_register_progress_callback_with_state(z.get(), 0.01, progressCallback, nullptr, &events);
    // When zip_close fails, the handle is still open, and the ZipHandle discards it.
    if (zip_close(z.get()) != 0)
        return fail(zip_error_code_zip(zip_get_error(z.get())), QDir::toNativeSeparators(archive));
    (void)z.release(); // closed, and freed by zip_close
    // The run always ends at 100, whatever the callback last reported.
    events.progress(100);
    events.complete();
    return true;
}

bool ZipArchive::extract(const QString& archive, const QString& targetDirectory,
                         const QStringList& specs, bool overwrite, ZipEvents& events,
                         const UnpackLimits& limits)
{
    events.started();
    // relative is the cleaned path inside the target, size is the uncompressed size from the stat,
    // and temporary holds the temporary file's path until that file is renamed or removed.
    struct Entry {
        zip_uint64_t index;
        QString name;
        QString relative;
        zip_uint64_t size;
        QString temporary;
    };
    QList<Entry> chosen;
    // Removes each temporary file still recorded. Entries already renamed into place have an empty
    // temporary, so they are not touched.
    auto cleanUp = [&] {
        for (const Entry& e : chosen)
            if (!e.temporary.isEmpty())
                QFile::remove(e.temporary);
    };
    auto fail = [&](int code, const QString& detail) {
        cleanUp();
        events.error(code, detail.isEmpty() ? errorText(code) : errorText(code) + QStringLiteral(": ") + detail);
        events.complete();
        return false;
    };

    int code = 0;
    // The archive is opened read-only, and ZIP_CHECKCONS has libzip check its consistency at open.
    ZipHandle z = openArchiveWithoutPadding(archive, ZIP_RDONLY | ZIP_CHECKCONS, code);
    // libzip refuses a directory naming one entry twice as "exists": the archive is damaged.
    if (!z && code == ZIP_ER_EXISTS)
        return fail(ZIP_ER_INCONS, QDir::toNativeSeparators(archive) + QStringLiteral(" (een bestand staat er meer dan eens in)"));
    if (!z)
        return fail(code, QDir::toNativeSeparators(archive));

    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // With ZIP_FL_ENC_GUESS, libzip returns names as UTF-8 whatever their stored encoding,
        // which is why fromUtf8 is used. A failed stat stops the run before anything is written.
        if (zip_stat_index(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(zip_error_code_zip(zip_get_error(z.get())), QString());
        const QString name = QString::fromUtf8(st.name);
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
            continue; // folders are made as their files need them
        const QString relative = safeEntryPath(name);
        // One refused name fails the whole run while nothing has been written yet.
        if (relative.isEmpty())
            return fail(ZIP_ER_INVAL, QStringLiteral("naam buiten de doelmap geweigerd: \"%1\"").arg(name));
        bool wanted = false;
        for (const QString& spec : specs) {
            const QString pattern = QString(spec).replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (matchesFileSpec(hasSeparator(pattern) ? relative : baseName(relative), pattern)) {
                wanted = true;
                break;
            }
        }
        if (!wanted)
            continue;
        // A missing size counts as 0, so the first byte read for that entry trips the check in the
        // read loop and the entry fails as damaged.
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (size > zip_uint64_t(limits.maxEntryBytes))
            return fail(UnpackLimits::entryTooLarge,
                        QStringLiteral("\"%1\" is uitgepakt %2 groot; een bestand uit een archief mag niet groter zijn "
                                       "dan %3")
                            .arg(name, megabytes(double(size)),
                                 megabytes(double(limits.maxEntryBytes))));
        chosen.append({zip_uint64_t(i), name, relative, size, QString()});
        // total saturates at the largest value instead of wrapping, so a huge sum still fails the
        // space check.
        total = size > ~zip_uint64_t(0) - total ? ~zip_uint64_t(0) : total + size;
    }

    const QDir target(targetDirectory);
    if (!target.exists() && !QDir().mkpath(target.absolutePath()))
        return fail(ZIP_ER_OPEN, QDir::toNativeSeparators(targetDirectory));
    // The canonical path resolves links. It is used both for the free-space query and for the
    // containment check on each entry's folder.
    const QString targetRoot = QFileInfo(target.absolutePath()).canonicalFilePath();
    const qint64 free = limits.freeBytes ? limits.freeBytes(targetRoot) : systemFreeBytes(targetRoot);
    // Example: 300 MB to unpack plus the 64 MB reserve, with 350 MB free, is refused.
    const double needed = double(total) + double(limits.reserveBytes);
    if (free >= 0 && needed > double(free))
        return fail(UnpackLimits::notEnoughSpace,
                    QStringLiteral("het uitpakken vraagt %1 en laat %2 vrij, er is %3 vrij in \"%4\"")
                        .arg(megabytes(double(total)), megabytes(double(limits.reserveBytes)),
                             megabytes(double(free)), QDir::toNativeSeparators(targetRoot)));

    zip_uint64_t done = 0;
    int shown = -1;
    // One 64 KiB buffer is reused for every entry.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (Entry& e : chosen) {
        events.decompressing(e.name);
        const QString finalPath = target.filePath(e.relative);
        const QString folder = QFileInfo(finalPath).absolutePath();
        if (!QDir().mkpath(folder))
            return fail(ZIP_ER_OPEN, QDir::toNativeSeparators(folder));
        // A folder in the target that is a link elsewhere must not carry the file out.
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        // Appending "/" keeps a sibling such as "/data/target2" from passing as a folder inside
        // "/data/target".
        if (canonicalFolder != targetRoot && !canonicalFolder.startsWith(targetRoot + QLatin1Char('/')))
            return fail(ZIP_ER_INVAL, QStringLiteral("naam buiten de doelmap geweigerd: \"%1\"").arg(e.name));

        // The placeholder gives the temporary file a unique name in the same folder as the final
        // file, so the later rename stays on one disk. With auto-remove off, the file outlives
        // out; its name is recorded at once, so fail can remove it.
        QTemporaryFile out(finalPath + QStringLiteral(".XXXXXX"));
        out.setAutoRemove(false);
        if (!out.open())
            return fail(ZIP_ER_TMPOPEN, QDir::toNativeSeparators(finalPath));
        e.temporary = out.fileName();

        // The unique_ptr closes the entry on every return path.
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), e.index, 0));
        if (!in)
            return fail(zip_error_code_zip(zip_get_error(z.get())), e.name);
        zip_uint64_t written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0)
                return fail(zip_error_code_zip(zip_file_get_error(in.get())), e.name);
            if (got == 0)
                break;
            // Reading is stopped as soon as an entry inflates past its stated size, so the size
            // and space checks made earlier still hold.
            if (written + zip_uint64_t(got) > e.size)
                return fail(ZIP_ER_INCONS, e.name); // more than the archive gives for it
            if (out.write(buffer.constData(), got) != got)
                return fail(ZIP_ER_WRITE, QDir::toNativeSeparators(finalPath));
            written += zip_uint64_t(got);
            done += zip_uint64_t(got);
            // Progress is counted in bytes across all chosen entries and shown only when it
            // changes: 65 536 of 200 000 bytes gives 32. A total of 0 shows 100.
            const int percent = total ? int(std::min<zip_uint64_t>(100, done * 100 / total)) : 100;
            if (percent != shown) {
                shown = percent;
                events.progress(percent);
            }
        }
        // Fewer bytes than the stated size also marks the entry as damaged.
        if (written != e.size)
            return fail(ZIP_ER_INCONS, e.name);
        if (!out.flush())
            return fail(ZIP_ER_WRITE, QDir::toNativeSeparators(finalPath));
        // The temporary file is private; the unpacked file gets an ordinary file's mode.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                           | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        out.close();
    }

    // Every entry came out whole: now put them in place.
    for (Entry& e : chosen) {
        const QString finalPath = target.filePath(e.relative);
        // Without overwrite, an existing file is kept and the temporary copy is removed. With
        // overwrite, the old file is removed first, because QFile::rename does not replace an
        // existing file.
        if (QFileInfo::exists(finalPath)) {
            if (!overwrite) {
                QFile::remove(e.temporary);
                e.temporary.clear();
                continue;
            }
            if (!QFile::remove(finalPath))
                return fail(ZIP_ER_REMOVE, QDir::toNativeSeparators(finalPath));
        }
        if (!QFile::rename(e.temporary, finalPath))
            return fail(ZIP_ER_RENAME, QDir::toNativeSeparators(finalPath));
        e.temporary.clear();
    }
    // This also covers a run where no entry matched: nothing is written, shown is still -1, and
    // the run succeeds at 100.
    if (shown != 100)
        events.progress(100);
    events.complete();
    return true;
}

} // namespace vandrel
