#pragma once

#include "exchange/ziparchive.h"

#include <QString>
#include <QStringList>

namespace vandrel {

class ZipEvents;

// Puts the files of a downloaded update archive in place of the previous update's in the
// download folder, so that an update that fails part-way never leaves the program
// without its group file or the import without its files.
//
// Rules of this program:
// - only the files the program reads are taken from the archive ("VDCDINFO",
//   "GRPINFO.TXT", "ADDIINFO.TXT", "ALTEINFO.TXT", and the program update "CDUPDATE.EXE"
//   with its marker "CDUPDATE.DEL"), letter case ignored, at the archive's top level;
//   nothing else in it is ever written, so an archive cannot replace the catalog, the
//   settings, the library or the program;
// - the archive is unpacked into a folder of its own inside the download folder (one
//   disk, so the files can be renamed into place), within the unpack limits;
// - it is checked before anything is replaced: it unpacked whole (checksums), it holds
//   the article file "VDCDINFO" once, and every record of that file is within the line
//   limit and an article record (or the end record), read in one pass;
// - each new file is flushed to the disk before it is renamed into place, and the folders
//   are synced after the renames and before the swap's list goes, so that after a power
//   cut the folder holds the old set (put back by the list) or the new set, whole;
// - then the old files are moved aside, the new ones renamed into place, and the old ones
//   deleted only once all are in place; a failure on the way puts the old ones back;
// - before the first file is moved, a list of the swap ("wissel.lst": each name, and
//   whether an old file goes aside) is written into the unpack folder, and it is removed
//   once the last file is in place; the unpack folder is locked ("bezig.lock") while an
//   install runs. A folder left behind with its list (the program was ended during the
//   swap) is undone at the next start or install: the old files go back, a new file that
//   had no old one is removed, as a failed swap does. A folder without the list holds
//   nothing of the user's and is removed. A folder another copy of the program holds
//   locked is left alone, and so is a folder without a lock younger than an hour (another
//   copy between making and locking it);
// - "GRPINFO.TXT" and the program update are kept when the archive has none; an archive
//   without "ADDIINFO.TXT" or "ALTEINFO.TXT" removes the old one, as the update always
//   did (the import then empties that table).
class UpdateFiles {
public:
    static const QStringList& names();

    // archive: the downloaded file; directory: the download folder. True when the new
    // files are in place. False when they are not; problem then says why in Dutch, or is
    // empty when the unpacking reported its error through events. oldFilesKept tells
    // whether the previous files are in place, whole (false only when one could not go
    // back, and problem then says where it is).
    static bool install(const QString& archive, const QString& directory, ZipEvents& events, QString* problem,
                        const UnpackLimits& limits = {}, bool* oldFilesKept = nullptr);

    // Undoes the swaps of installs that were ended part-way in directory (see above).
    // True when nothing was left to undo or all was undone; false when an old file could
    // not go back, and problem then says which and where it is (in Dutch).
    static bool recoverInterrupted(const QString& directory, QString* problem);

    // What the user is told after a failed install.
    static const QString keptMessage;

    // For tests: runs after each file the swap moved (its number from 1), as if the
    // program could end there.
    static void (*afterSwapStep)(int step);
};

} // namespace vandrel
