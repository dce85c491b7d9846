#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace vandrel {

class ZipEvents;

// DOS file mask, letter case ignored: "*" any run, "?" one character. A
// mask ending in "." matches only names without a dot ("README." is the file
// README, "*." every name without an extension); "*.*" needs a dot in the name.
bool matchesFileSpec(const QString& name, const QString& spec);

// The relative path (with "/") an archive entry may be written to inside the target
// directory, or empty when the entry must be refused: an empty name, an absolute path,
// a drive letter or a ".." component. Backslashes count as separators.
QString safeEntryPath(const QString& entryName);

// The length of a ZIP archive as it stands in a file that may carry XMODEM padding
// (byte 26) after its end record: where the end record and its comment end when nothing
// but at most maxPadding of that padding follows, else the whole file. tail: the file's
// last bytes (at most tailBytes of them); fileSize: the whole file's size.
constexpr qint64 maxArchivePadding = 1024; // XMODEM-1K pads its last block to 1024 bytes
constexpr qint64 archiveTailBytes = 22 + 65535 + maxArchivePadding;
qint64 archiveLengthWithoutPadding(QByteArrayView tail, qint64 fileSize);

// Bounds of one extract run. Host data decides the sizes, so nothing unpacks unbounded:
// - an entry larger than maxEntryBytes is refused before anything is written (a full
//   catalog's article file of 500 000 articles is some 300 to 500 MB);
// - the chosen entries together must leave reserveBytes free on the target's disk (the
//   import still has to write the catalog database after the unpack);
// - an entry that inflates beyond the size the archive gives for it is refused as damaged.
struct UnpackLimits {
    static constexpr int entryTooLarge = 1001; // error codes of these refusals
    static constexpr int notEnoughSpace = 1002;

    qint64 maxEntryBytes = qint64(1) << 30;
    qint64 reserveBytes = qint64(64) << 20;
    // Free bytes on the disk of a folder; empty: the system's figure. Tests give their own.
    std::function<qint64(const QString& folder)> freeBytes;
};

// The archive work behind ZipCommand, over libzip. Each call is one run: started, the
// file events, progress, then complete, also after an error (which arrives first).
//
// Rules of this program:
// - add stores each file under its bare name (folder names are never stored) and does
//   not walk subfolders; an entry of the same name is replaced. The archive is written
//   to a temporary file and replaces the old one only when complete.
// - extract checks the whole archive first and refuses every entry name that would land
//   outside the target directory; then it unpacks each chosen entry into a temporary
//   file beside its target and only when every entry unpacked without error (checksums
//   included) are the files put in place. A damaged archive thus changes nothing.
//   Without overwrite an existing file is left alone. XMODEM's padding after the end
//   record is no damage; the limits above hold.
// - masks without a folder are matched against the entry's own name, others
//   against the entry's whole path; folders inside the archive are recreated.
class ZipArchive {
public:
    static bool add(const QString& archive, const QString& sourceFolder, const QString& spec,
                    ZipEvents& events);
    static bool extract(const QString& archive, const QString& targetDirectory,
                        const QStringList& specs, bool overwrite, ZipEvents& events,
                        const UnpackLimits& limits = {});

    // Dutch text for a libzip error code.
    static QString errorText(int code);
};

} // namespace vandrel
