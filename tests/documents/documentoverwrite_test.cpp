// Two windows on one computer with the same document: a save never replaces what the
// other window saved meanwhile without asking, whatever the user answers.
#include "app/core/qtui.h"
#include "documents/documentaction.h"
#include "documents/quotationfile.h"
#include "documentsfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace vandrel;
using vandrel::test::DocumentsFixture;
using vandrel::test::readFile;

namespace {

// Types a text line at the end of the quotation, as the user does: Down on a last line
// that holds text adds an empty one, and a letter on the list opens the free-text editor
// with it.
void typeLine(FrmOfferte* w, const QString& text)
{
    w->list()->setCurrentRow(w->list()->count() - 1);
    if (!w->list()->currentItem()->text().isEmpty())
        QTest::keyClick(w->list(), Qt::Key_Down);
    QTest::keyClick(w->list(), text.at(0).toLatin1());
    auto* editor = w->findChild<QLineEdit*>(QStringLiteral("txtEdit"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, text.mid(1));
    w->list()->setFocus();
    QCoreApplication::processEvents();
}

QStringList fileLines(const QString& path)
{
    return quotationfile::decode(readFile(path)).lines;
}

} // namespace

class DocumentOverwriteTest : public DocumentsFixture {
protected:
    // "&Openen..." of the quotation menu on path.
    FrmOfferte* openQuotation(const QString& path)
    {
        ui.expectFile(path);
        return newQuotation(2);
    }
    static QString question(const QString& path)
    {
        return QDir::toNativeSeparators(path) + QStringLiteral(" is intussen door een andere werkplek gewijzigd.");
    }
};

// Window A saves, window B opens and saves, A saves again: A is asked, with Annuleren as
// the default, and each answer does what it says.
TEST_F(DocumentOverwriteTest, ASaveAfterAnotherWindowSavedAsksAndEachAnswerKeepsItsWord)
{
    start();
    const QString path = dir.file("Klant.vdo");
    const QString other = dir.file("Klant kopie.vdo");
    enum Answer { Overschrijven, OpslaanAls, Annuleren };
    for (const Answer answer : {Overschrijven, OpslaanAls, Annuleren}) {
        SCOPED_TRACE(int(answer));
        QFile::remove(path);
        QFile::remove(other);
        FrmOfferte* a = newQuotation();
        ASSERT_NE(a, nullptr);
        typeLine(a, QStringLiteral("Regel van A"));
        ui.expectFile(path);
        DocumentAction::send(a, QStringLiteral("SAVE"));
        ASSERT_EQ(a->documentPath(), path);

        FrmOfferte* b = openQuotation(path);
        ASSERT_NE(b, nullptr);
        typeLine(b, QStringLiteral("Regel van B"));
        DocumentAction::send(b, QStringLiteral("SAVE")); // B read A's save: nothing to ask
        const QByteArray saidByB = readFile(path);
        ASSERT_TRUE(fileLines(path).contains(QStringLiteral("Regel van B")));

        typeLine(a, QStringLiteral("Tweede regel van A"));
        const QStringList shownByA = a->lines();
        ui.clearRecorded();
        ui.expectButton(answer);
        if (answer == OpslaanAls)
            ui.expectFile(other);
        DocumentAction::send(a, QStringLiteral("SAVE"));
        ASSERT_EQ(ui.messages().size(), 1);
        const Message& asked = ui.messages()[0];
        EXPECT_EQ(asked.text, question(path));
        EXPECT_EQ(asked.defaultButton, 2);
        EXPECT_EQ(asked.icon, MsgIcon::Warning);
        EXPECT_EQ(ui.captions()[0], (QStringList{"&Overschrijven", "Opslaan &als...", "Annuleren"}));
        EXPECT_EQ(a->lines(), shownByA);
        EXPECT_TRUE(a->changed());
        switch (answer) {
        case Overschrijven:
            EXPECT_EQ(fileLines(path), shownByA);
            // What A wrote is what it knows now: the next save asks nothing.
            DocumentAction::send(a, QStringLiteral("SAVE"));
            EXPECT_EQ(ui.messages().size(), 1);
            break;
        case OpslaanAls:
            // The usual save dialog; the window goes on under the new name.
            ASSERT_EQ(ui.fileRequests().size(), 1);
            EXPECT_EQ(ui.fileRequests()[0].title, "Opslaan Offerte");
            EXPECT_EQ(readFile(path), saidByB);
            EXPECT_EQ(fileLines(other), shownByA);
            EXPECT_EQ(a->documentPath(), other);
            EXPECT_EQ(a->windowTitle(), "Offerte [" + other + "]");
            break;
        case Annuleren:
            EXPECT_EQ(readFile(path), saidByB);
            EXPECT_EQ(a->documentPath(), path);
            // Closing with "Ja" and the file confirmed in the dialog still does not overwrite
            // it unasked: the window stays open with its lines.
            ui.expectMessage(MsgAnswer::Yes);
            ui.expectFile(path);
            ui.expectMessage(MsgAnswer::Yes); // "... bestaat al. Wilt u het vervangen?"
            ui.expectButton(2);
            DocumentAction::send(a, QStringLiteral("CLOSE"));
            EXPECT_EQ(ui.messages().last().text, question(path));
            EXPECT_TRUE(a->isVisible());
            EXPECT_EQ(a->lines(), shownByA);
            EXPECT_EQ(readFile(path), saidByB);
            break;
        }
        EXPECT_EQ(ui.pendingAnswers(), 0);
        a->Command1_Click(2);
        b->Command1_Click(2);
        settle();
    }
}

// A quotation removed meanwhile (by another window's "&Wissen", or by hand) is not made
// again unasked.
TEST_F(DocumentOverwriteTest, AQuotationRemovedMeanwhileIsAskedAbout)
{
    start();
    const QString path = dir.file("Weg.vdo");
    FrmOfferte* a = newQuotation();
    ASSERT_NE(a, nullptr);
    typeLine(a, QStringLiteral("Regel"));
    ui.expectFile(path);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    FrmOfferte* b = openQuotation(path);
    ASSERT_NE(b, nullptr);
    ui.expectMessage(MsgAnswer::Yes);
    DocumentAction::send(b, QStringLiteral("DELETE"));
    ASSERT_FALSE(QFileInfo::exists(path));

    for (const int answer : {2, 0}) {
        ui.clearRecorded();
        ui.expectButton(answer);
        DocumentAction::send(a, QStringLiteral("SAVE"));
        ASSERT_EQ(ui.messages().size(), 1);
        EXPECT_EQ(ui.messages()[0].text, QDir::toNativeSeparators(path) + " is intussen verwijderd.");
        EXPECT_EQ(ui.captions()[0], (QStringList{"&Opslaan", "Opslaan &als...", "Annuleren"}));
        EXPECT_EQ(QFileInfo::exists(path), answer == 0);
    }
    EXPECT_EQ(fileLines(path), a->lines());
}

// The real box: the captions in the program's order, Annuleren pressed by Enter and by
// Escape, and a click or a key letter answering its own button.
TEST(QtUiCaptions, ButtonsStandInOrderEnterAndEscapeTakeTheirButtons)
{
    QtUi real;
    Message m;
    m.text = QStringLiteral("Klant.vdo is intussen door een andere werkplek gewijzigd.");
    m.icon = MsgIcon::Warning;
    m.title = QStringLiteral("Offerte [Klant.vdo]");
    m.defaultButton = 2;
    const QStringList captions{"&Overschrijven", "Opslaan &als...", "Annuleren"};
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> press;
        int answer;
    };
    const Case cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, 2},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, 2},
        {"click", [](QMessageBox* box) { box->buttons().at(0)->click(); }, 0},
        {"Alt+A", [](QMessageBox* box) { QTest::keyClick(box->windowHandle(), Qt::Key_A, Qt::AltModifier); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList shown;
        QString title;
        bool leftOpen = false;
        // Once the box shows (it is modal), its buttons are read and the key is pressed.
        std::function<void()> whenShown = [&] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            }
            if (!box) {
                QTimer::singleShot(10, whenShown);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                shown << b->text();
            title = box->windowTitle();
            c.press(box);
            // A key that did nothing fails the case instead of leaving the box open.
            QTimer::singleShot(2000, box, [box, &leftOpen] {
                leftOpen = true;
                box->reject();
            });
        };
        QTimer::singleShot(0, whenShown);
        EXPECT_EQ(real.messageWithCaptions(m, captions), c.answer);
        EXPECT_EQ(shown, captions);
        EXPECT_EQ(title, m.title);
        EXPECT_FALSE(leftOpen);
    }
}

// An order the upload sent meanwhile (it deletes the file once the host has it) is not
// made again unasked: a second "Verzenden..." would send it twice. The window holds its
// order, so no other window of this computer can have replaced it.
TEST_F(DocumentOverwriteTest, AnOrderRemovedMeanwhileIsNotMadeAgainUnasked)
{
    start();
    const QString path = dir.file("Jansen.vdb");
    FrmBestel* a = newOrder();
    ASSERT_NE(a, nullptr);
    ui.expectFile(path);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_TRUE(QFileInfo::exists(path));
    FrmBestel* b = newOrder();
    ASSERT_NE(b, nullptr);
    ui.expectFile(path);
    ui.expectMessage(MsgAnswer::Yes);  // "... bestaat al. Wilt u het vervangen?"
    ui.expectMessage(MsgAnswer::Ok);   // refused: a held order is in use
    DocumentAction::send(b, QStringLiteral("SAVEAS"));
    EXPECT_TRUE(ui.messageTexts().last().endsWith("Toegang geweigerd, het bestand is in gebruik"));

    ASSERT_TRUE(QFile::remove(path)); // what the upload does once the host has the order
    ui.clearRecorded();
    ui.expectButton(2);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, QDir::toNativeSeparators(path) + " is intussen verwijderd.");
    EXPECT_FALSE(QFileInfo::exists(path));
    ui.expectButton(0);
    DocumentAction::send(a, QStringLiteral("SAVE"));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ui.pendingAnswers(), 0);
}
