/*
 * Runs one order upload over the host link. run connects, then handles each order path in turn: it
 * takes an office hold on the file, then reads and checks the file with readOrderFile and
 * orderLineCount. Only after that does it announce the order with "TM TO" and follow the host's
 * markers: the file is sent on "@@@BEGIN@@@", printed and deleted on "@@@END@@@", and a restart is
 * offered on "* ERROR:". After the loop it asks the host to process the orders with "RUN
 * VDORDERS", drains the closing lines, says BYE and waits for the hang-up. The main window stays
 * disabled from the start of run until the session ends through end, a connect failure or the
 * final message.
 */
#include "hostlink/orderupload.h"

#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/ui.h"
#include "catalogdb/engineerror.h"
#include "documents/documentlinereader.h"
#include "documents/officelock.h"
#include "hostlink/hostlink.h"
#include "hostlink/hostvalues.h"
#include "hostlink/linkhelpers.h"
#include "hostlink/sessionhelpers.h"
#include "hostlink/sessionwindow.h"

#include <QDir>
#include <QFile>

namespace vandrel {

const QString OrderUploadSession::messageTitle = QStringLiteral("Verzenden bestelling");

namespace {

// The line is upper-cased before the search, so callers must pass upper-case text. A line
// containing the text anywhere matches, so "@@@end@@@" and "@@@END@@@" match alike.
bool has(const QByteArray& line, const char* text)
{
    return line.toUpper().contains(text);
}

} // namespace

int OrderUploadSession::orderLineCount(const QByteArray& content)
{
    // Read as the receipt reads it: reference, delivery date, address lines up to the
    // pick-up flag, then blocks of quantity, article number, description and two amounts.
    constexpr int lineLength = 1024;
    DocumentLineReader reader(content);
    bool flagSeen = false;
    while (!reader.atEnd() && !flagSeen) {
        const QByteArray line = reader.readLine(lineLength);
        // The first two lines (reference and delivery date) are never taken as the flag, even when
        // they read TRUE or FALSE.
        if (reader.lineNumber() <= 2)
            continue;
        const QByteArray flag = line.trimmed().toUpper();
        // The first later line that trims to TRUE or FALSE, in any letter case, ends the header.
        // Without one, flagSeen stays false, the second loop never runs and the count is 0.
        flagSeen = flag == "TRUE" || flag == "FALSE";
    }
    int count = 0;
    while (flagSeen && !reader.atEnd()) {
        const QByteArray quantity = reader.readLine(lineLength).trimmed();
        // Blank lines between blocks are skipped one by one and use up no block.
        if (quantity.isEmpty())
            continue;
        bool quantityOk = false, articleOk = false;
        const qint64 amount = quantity.toLongLong(&quantityOk);
        const qint64 article = reader.readLine(lineLength).trimmed().toLongLong(&articleOk);
        // Skips the description and the two amounts, or fewer when the content ends first.
        for (int i = 0; i < 3 && !reader.atEnd(); ++i)
            reader.readLine(lineLength);
        // For example, "2" then "1234567" counts. A quantity of "0", a quantity of "x" or an
        // article of "10000000" does not count, though that block's lines are used up all the
        // same.
        if (quantityOk && articleOk && amount > 0 && article > 0 && article <= 9999999)
            ++count;
    }
    return count;
}

OrderUploadSession::OrderUploadSession(HostLink& link, SessionWindow& window, Options options)
    : link_(link), window_(window), options_(std::move(options))
{
    // Normalised once here, so the account line and the RUN VDORDERS line carry the same customer
    // number.
    options_.customerNumber = HostValues::hostCustomerNumber(options_.customerNumber);
}

void OrderUploadSession::end(const QString& message)
{
    // A host that broke the dialogue says why the line went down.
    msgBox(link_.faultText().isEmpty() ? message : link_.faultText(), MsgIcon::Critical, MsgButtons::Ok,
           messageTitle);
    // The message box comes first, while the main window is still disabled; the window is enabled
    // before the link is unloaded.
    window_.setMainWindowEnabled(true);
    window_.unloadHostLink();
}

bool OrderUploadSession::readOrderFile(const QString& path, QByteArray& content)
{
    QString reason;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else if (file.size() > maxOrderFileBytes) {
        // A size above the limit is refused before any byte is read.
        reason = QStringLiteral("het bestand is groter dan 16 MB en is geen orderbestand");
    } else {
        // Reads at most one byte past the limit, so a file that grew after the size check is
        // caught below without holding more than 16 MB plus one byte.
        content = file.read(maxOrderFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (content.isEmpty())
            reason = QStringLiteral("het bestand is leeg");
        else if (content.size() > maxOrderFileBytes)
            reason = QStringLiteral("het bestand is groter dan 16 MB en is geen orderbestand");
    }
    QString text;
    if (!reason.isEmpty())
        text = QStringLiteral("Het orderbestand \"%1\" kan niet worden gelezen: %2.").arg(QDir::toNativeSeparators(path), reason);
    else if (orderLineCount(content) == 0)
        text = QStringLiteral("Het orderbestand \"%1\" bevat geen bestelregels.").arg(QDir::toNativeSeparators(path));
    else
        return true;
    // Every failed path clears content, so the caller never holds a partial file. The file stays
    // on disk and the caller skips to the next order.
    content.clear();
    msgBox(text + QStringLiteral("\n\n") + QStringLiteral("Deze order is niet verzonden; het bestand blijft bewaard."),
           MsgIcon::Warning, MsgButtons::Ok, messageTitle);
    return false;
}

void OrderUploadSession::sendOrderFile(const QString& path, const QByteArray& content, int mode)
{
    link_.setModemMsg(QStringLiteral("Verzenden bestelling ") + QLatin1Char('"') + path + QLatin1Char('"')
                      + QStringLiteral("..."));
    pumpEvents();
    // The account line goes before the file's first line.
    SendLine(link_, "%VANDRELACCOUNT:" + options_.customerNumber.toLatin1() + "\r\n");
    DocumentLineReader reader(content);
    while (!reader.atEnd()) {
        // Each line as the reader yields it, at most 1024 bytes, with CR LF added. pumpEvents
        // between lines keeps the window and the link serviced during a long file.
        SendLine(link_, reader.readLine(1024) + "\r\n");
        pumpEvents();
    }
    // Ctrl-Z ends the order; only mode 3 adds CR LF after it.
    SendLine(link_, mode == 3 ? QByteArray("\x1a\r\n") : QByteArray("\x1a"));
}

void OrderUploadSession::run(const QStringList& orders)
{
    // 1. Connect.
    window_.setMainWindowEnabled(false);
    const int mode = link_.settings().connectionMode();
    // Used for the TM TO, RUN and BYE lines; the restart line below always ends with a bare CR.
    const QByteArray lineEnd = mode == 3 ? "\r\n" : "\r";
    if (!link_.Connect(mode)) {
        // Without fault text from the link, a generic settings message is shown.
        if (link_.faultText().isEmpty())
            msgBox(QStringLiteral("Er kon geen verbinding worden gemaakt, controleer uw instellingen"), MsgIcon::Critical);
        else
            msgBox(link_.faultText(), MsgIcon::Critical, MsgButtons::Ok, messageTitle);
        window_.unloadHostLink();
        window_.setMainWindowEnabled(true);
        return;
    }
    link_.setModemMsg(QStringLiteral("Starten order upload..."));

    // 3. The orders, one by one.
    QByteArray line;
    bool stop = false;
    // The loop stops at the end of the list, when the user declines a restart, or once the link is
    // down.
    for (qsizetype i = 0; i < orders.size() && !stop && IsConnected(link_); ++i) {
        // Read whole before the host is told an order comes: one that cannot be read is
        // never sent, so never stored by the host, so never deleted.
        // Held for the office from reading until the host has it and the file is gone.
        OfficeLock hold;
        // The hold lives only for this iteration: it covers reading, sending and deleting one
        // file.
        const OfficeLock::Outcome held = hold.tryTake(officeDb_, OfficeLock::Kind::OrderFile, orders[i]);
        if (held != OfficeLock::Outcome::Taken) {
            const QString file = QDir::toNativeSeparators(orders[i]);
            const QString why =
                held == OfficeLock::Outcome::HeldElsewhere
                    ? QStringLiteral("Het orderbestand \"%1\" is in gebruik op een andere werkplek of in een ordervenster.").arg(file)
                    : QStringLiteral("Het orderbestand \"%1\" kan niet worden vastgehouden: %2").arg(file, PendingError::get().text);
            msgBox(why + QStringLiteral("\n\n") + QStringLiteral("Deze order is niet verzonden; het bestand blijft bewaard."),
                   MsgIcon::Warning, MsgButtons::Ok, messageTitle);
            // A held or unholdable order is neither announced nor deleted.
            continue;
        }
        QByteArray content;
        if (!readOrderFile(orders[i], content))
            continue;
        // The order is announced only after its file was read and checked, with the intake number
        // from the options.
        SendLine(link_, "TM TO " + options_.orderIntake.toLatin1() + lineEnd);
        for (;;) {
            pumpEvents();
            // An empty line, when nothing arrived in time, matches no marker, so the loop just
            // reads again.
            ReadLine(link_, line, 5);
            // An order the host stored counts even when the line dropped right after.
            if (!IsConnected(link_) && !has(line, "@@@END@@@"))
                break;
            if (has(line, "* ERROR:")) {
                const MsgAnswer answer = msgBox(
                    QStringLiteral("Er is een fout opgetreden tijdens de orderverzending:") + QStringLiteral("\n")
                        + cp1252::toUnicode(line) + QStringLiteral("\n\n")
                        + QStringLiteral("Wilt u de verzending herstarten?"),
                    MsgIcon::Warning, MsgButtons::YesNo, messageTitle);
                if (answer != MsgAnswer::Yes) {
                    stop = true;
                    break;
                }
                // After a confirmed restart, the loop waits for READY (or a dropped line), then
                // sends the restart number. The loop then goes on, so a following "@@@BEGIN@@@"
                // sends the same content again.
                do
                    ReadLine(link_, line, 5);
                while (!has(line, "READY") && IsConnected(link_));
                SendLine(link_, "TM TO " + options_.orderRestart.toLatin1() + "\r");
            } else if (has(line, "@@@BEGIN@@@")) {
                sendOrderFile(orders[i], content, mode);
            } else if (has(line, "@@@END@@@")) {
                // The receipt is printed only when a printer was set; the file is deleted in
                // either case.
                if (print_)
                    print_(orders[i]);
                QFile::remove(orders[i]);
                // The line dropped right after the host stored the order: the deletion above still
                // happened, and the outer loop then stops because the link is down.
                if (!IsConnected(link_))
                    break;
            } else if (has(line, "READY")) {
                break;
            }
        }
    }

    // 4.-5. Processing.
    link_.setModemMsg(QStringLiteral("Aanvragen bestelling..."));
    // Sent whatever ended the order loop, including a declined restart. If the line is already
    // down, the disconnect check below ends the session.
    SendLine(link_, "RUN VDORDERS " + cp1252::fromUnicode(link_.settings().accessCode()) + " " + options_.customerNumber.toLatin1()
                        + " SYNC" + lineEnd);
    for (;;) {
        ReadLine(link_, line, 5);
        if (!IsConnected(link_))
            return end(QStringLiteral("SysteemMelding: De verbinding werd verbroken"));
        // Any line containing ERROR hangs up and ends the session with the host's own text.
        if (has(line, "ERROR")) {
            HangUp(link_);
            return end(QStringLiteral("SysteemMelding: ") + cp1252::toUnicode(line));
        }
        // The two markers only change the status text; the loop waits until the application has
        // ended.
        if (has(line, "* BEGIN APPLICATION (SYNC) *"))
            link_.setModemMsg(QStringLiteral("Uitvoeren orderverwerking..."));
        else if (has(line, "* APPLICATION ENDED (SYNC) *")) {
            link_.setModemMsg(QStringLiteral("Uw bestelling is verwerkt..."));
            break;
        }
    }

    // 6. The host's closing lines, until it is quiet for a second.
    do {
        // A 1-second timeout: the loop ends at the first empty read, that is, once the host has
        // been quiet.
        ReadLine(link_, line, 1);
        if (!IsConnected(link_))
            return end(QStringLiteral("SysteemMelding: Verbinding werd onverwacht verbroken"));
    } while (!line.isEmpty());

    // 7. Goodbye.
    WaitForData(link_, 1);
    pumpEvents();
    SendLine(link_, "BYE" + lineEnd);
    pumpEvents();
    waitForHangUp(link_);
    window_.unloadHostLink();
    // The success message appears after the link is unloaded; the main window is enabled only once
    // it is closed.
    msgBox(QStringLiteral("De bestelde artikelen zijn verwerkt in Orbisnet"), MsgIcon::Information, MsgButtons::Ok,
           messageTitle);
    window_.setMainWindowEnabled(true);
}

} // namespace vandrel
