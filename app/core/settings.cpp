/*
 * Keeps the program state, column layouts and window settings as process-wide statics and moves
 * them to and from VANDREL4.INI through PrivateProfile. LoadSettings reads every key with a
 * default, so a missing file or key yields the defaults, and applies the window values when given
 * a window. SaveSettings gathers either the Settings section, or the PathNames and Updates
 * sections, into one writeStrings call. Window values are twips, written through formatTwips so
 * that whole numbers carry no fraction. appendIsamBlock adds a fixed tuning section by rewriting
 * the whole file through soundsave.
 */
#include "app/core/settings.h"

#include "app/core/apptitle.h"
#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/locations.h"
#include "app/core/privateprofile.h"
#include "app/core/soundsave.h"
#include "app/core/ui.h"

#include <QDir>
#include <QFile>

namespace vandrel {

// The nine entries of the layout, some with expressions and aliases, line up with the nine widths
// of defaultSizes.
const QString ColumnLayouts::defaultLayout = QStringLiteral(
    "ArtikelNr, Beschrijving, BrutoPrijs As [Bruto excl], (Brutoprijs * 1.19) As [Bruto incl], "
    "Per, NettoPrijs As [Netto excl], ArtNummerLev, EANNummer, KortingGroep");
const QString ColumnLayouts::defaultSizes = QStringLiteral("54, 237, 52, 52,  21, 50, 78, 85, 21");

// Each accessor builds its object on first call and returns that same object for the rest of the
// process.
ProgramState& programState()
{
    static ProgramState state;
    return state;
}

ColumnLayouts& columnLayouts()
{
    static ColumnLayouts layouts;
    return layouts;
}

WindowSettings& windowSettings()
{
    static WindowSettings settings;
    return settings;
}

// The path is built on every call, so each read and write asks for the Windows directory afresh.
QString settingsFileName()
{
    return locations::windowsDirectory() + QDir::separator() + QStringLiteral("VANDREL4.INI");
}

// Whole values print without a point: 245.0 gives "245". Others print with six decimals and are
// then trimmed: 1972.5 gives "1972.500000" and then "1972.5", and 0.0000001 gives "0.000000", then
// "0.", then "0".
QString formatTwips(double twips)
{
    if (twips == double(qint64(twips)))
        return QString::number(qint64(twips));
    QString text = QString::number(twips, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

namespace {

// Each read opens the file afresh with getString's default buffer, so a stored value longer than
// 511 characters comes back cut.
QString read(const QString& section, const QString& key, const QString& defaultValue)
{
    return PrivateProfile::getString(section, key, defaultValue, settingsFileName());
}

double readNumber(const QString& section, const QString& key, const QString& defaultValue)
{
    // The default is passed as text, so a missing key goes through the same Val conversion as a
    // stored one.
    return Val(read(section, key, defaultValue));
}

} // namespace

bool LoadSettings(SettingsWindow* window)
{
    AppTitle::Scope title(QStringLiteral("LoadSettings"));
    WaitCursor hourglass;
    ProgramState& s = programState();
    // When start-up has not set programDirectory, the path defaults fall back to
    // locations::programDirectory().
    const QString programDir = s.programDirectory.isEmpty() ? locations::programDirectory()
                                                            : s.programDirectory;
    const QString pathNames = QStringLiteral("PathNames");
    s.productFile = AddBackslash(read(pathNames, QStringLiteral("ProductFile"), programDir));
    s.digitalFile = AddBackslash(read(pathNames, QStringLiteral("DigitalFile"), programDir));
    s.helpFile = AddBackslash(read(pathNames, QStringLiteral("HelpFile"), programDir));
    s.indexFile = AddBackslash(read(pathNames, QStringLiteral("IndexFile"), programDir));

    const QString updates = QStringLiteral("Updates");
    // This is the same default the ProgramState date fields start with.
    const QString never = QStringLiteral("19010101");
    s.lastProducts = read(updates, QStringLiteral("LastProducts"), never);
    s.lastDigitals = read(updates, QStringLiteral("LastDigitals"), never);
    s.lastStocks = read(updates, QStringLiteral("LastStocks"), never);

    const QString settings = QStringLiteral("Settings");
    ColumnLayouts& c = columnLayouts();
    c.viewColumnLayout = read(settings, QStringLiteral("ViewColumnLayout"), ColumnLayouts::defaultLayout);
    c.viewColumnSizes = read(settings, QStringLiteral("ViewColumnSizes"), ColumnLayouts::defaultSizes);
    c.detailColumnLayout = read(settings, QStringLiteral("DetailColumnLayout"), ColumnLayouts::defaultLayout);
    c.detailColumnSizes = read(settings, QStringLiteral("DetailColumnSizes"), ColumnLayouts::defaultSizes);

    WindowSettings& w = windowSettings();
    w.showRestoreCol = read(settings, QStringLiteral("ShowRestoreCol"), QStringLiteral("J"));
    w.horizontalBar = readNumber(settings, QStringLiteral("HorizontalBar"), QStringLiteral("245"));
    w.verticalBar = readNumber(settings, QStringLiteral("VerticalBar"), QStringLiteral("236"));
    w.mainHeight = readNumber(settings, QStringLiteral("MainHeight"), QStringLiteral("7575"));
    w.mainWidth = readNumber(settings, QStringLiteral("MainWidth"), QStringLiteral("9660"));
    // Without a window, MainTop and MainLeft are not read and keep their previous values.
    if (window) {
        // The defaults centre the window as it is before the stored size is applied.
        const double topDefault = (window->screenHeight() - window->windowHeight()) / 2;
        const double leftDefault = (window->screenWidth() - window->windowWidth()) / 2;
        // Example: a screen height of 11520 and a window height of 7575 give (11520 - 7575) / 2 =
        // 1972.5, which is passed as the default "1972.5".
        w.mainTop = readNumber(settings, QStringLiteral("MainTop"), formatTwips(topDefault));
        w.mainLeft = readNumber(settings, QStringLiteral("MainLeft"), formatTwips(leftDefault));

        // Only "N", in any case, hides the entry. Any other text, the empty one included, shows
        // it.
        window->setRestoreColumnEntryVisible(w.showRestoreCol.compare(QStringLiteral("N"), Qt::CaseInsensitive) != 0);
        // The window is put in its normal state first, so the stored position and size are given
        // to the normal window rather than a minimised or maximised one.
        window->setNormalState();
        window->setWindowTop(w.mainTop);
        window->setWindowLeft(w.mainLeft);
        window->setWindowHeight(w.mainHeight);
        window->setWindowWidth(w.mainWidth);
        window->setHorizontalBarTop(w.horizontalBar);
        window->setVerticalBarLeft(w.verticalBar);
    }
    return true;
}

bool SaveSettings(SettingsWindow* window, SettingsWriteFailure onFailure)
{
    AppTitle::Scope title(QStringLiteral("SaveSettings"));
    WaitCursor hourglass;
    // One write of the file for all keys: a full disk costs one message, never half a
    // section.
    QList<PrivateProfile::Entry> entries;
    if (window) {
        const QString settings = QStringLiteral("Settings");
        const ColumnLayouts& c = columnLayouts();
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("ViewColumnLayout"), c.viewColumnLayout});
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("ViewColumnSizes"), c.viewColumnSizes});
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("DetailColumnLayout"), c.detailColumnLayout});
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("DetailColumnSizes"), c.detailColumnSizes});
        const bool visible = window->restoreColumnEntryVisible();
        // Saving also updates the in-memory showRestoreCol, so windowSettings matches what the
        // file gets.
        windowSettings().showRestoreCol = visible ? QStringLiteral("J") : QStringLiteral("N");
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("ShowRestoreCol"), windowSettings().showRestoreCol});
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("HorizontalBar"), formatTwips(window->horizontalBarTop())});
        entries.append(PrivateProfile::Entry{settings, QStringLiteral("VerticalBar"), formatTwips(window->verticalBarLeft())});
        // A minimised or maximised window leaves the last normal position and size in the file
        // untouched.
        if (window->isNormalState()) {
            entries.append(PrivateProfile::Entry{settings, QStringLiteral("MainTop"), formatTwips(window->windowTop())});
            entries.append(PrivateProfile::Entry{settings, QStringLiteral("MainLeft"), formatTwips(window->windowLeft())});
            entries.append(PrivateProfile::Entry{settings, QStringLiteral("MainHeight"), formatTwips(window->windowHeight())});
            entries.append(PrivateProfile::Entry{settings, QStringLiteral("MainWidth"), formatTwips(window->windowWidth())});
        }
    } else {
        // Without a window, only PathNames and Updates are written, taken from programState.
        const ProgramState& s = programState();
        const QString pathNames = QStringLiteral("PathNames");
        entries.append(PrivateProfile::Entry{pathNames, QStringLiteral("ProductFile"), s.productFile});
        entries.append(PrivateProfile::Entry{pathNames, QStringLiteral("DigitalFile"), s.digitalFile});
        entries.append(PrivateProfile::Entry{pathNames, QStringLiteral("HelpFile"), s.helpFile});
        entries.append(PrivateProfile::Entry{pathNames, QStringLiteral("IndexFile"), s.indexFile});
        const QString updates = QStringLiteral("Updates");
        entries.append(PrivateProfile::Entry{updates, QStringLiteral("LastProducts"), s.lastProducts});
        entries.append(PrivateProfile::Entry{updates, QStringLiteral("LastDigitals"), s.lastDigitals});
        entries.append(PrivateProfile::Entry{updates, QStringLiteral("LastStocks"), s.lastStocks});
    }
    const bool ok = PrivateProfile::writeStrings(entries, settingsFileName());
    // With CallerTells, reporting is left to the caller. tellSettingsWriteFailed reads
    // PrivateProfile::lastWriteError, so it must run before another PrivateProfile write replaces
    // that number.
    if (!ok && onFailure == SettingsWriteFailure::Tell)
        tellSettingsWriteFailed();
    return ok;
}

void tellSettingsWriteFailed()
{
    msgBox(soundsave::failureMessage(settingsFileName(), PrivateProfile::lastWriteError()), MsgIcon::Warning);
}

bool appendIsamBlock()
{
    // A missing file leaves the content empty, so the new file holds only the block. An existing
    // file that cannot be read returns false without writing anything.
    QByteArray content;
    QFile f(settingsFileName());
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return false;
        f.close();
    }
    // The bytes are appended as they stand, after a line holding one blank. Nothing here looks for
    // an existing [ISAM] section, so each call adds another block.
    content += " \r\n"
               "[ISAM]\r\n"
               "PageTimeout = 50\r\n"
               "MaxBufferSize = 512\r\n"
               "LockRetry = 200\r\n"
               "CommitLockRetry = 200\r\n"
               "ReadAheadPages = 32\r\n";
    // replaceFile returns 0 on success. On failure the old file stays as it was and only false is
    // reported.
    return soundsave::replaceFile(settingsFileName(), content) == 0;
}

} // namespace vandrel
