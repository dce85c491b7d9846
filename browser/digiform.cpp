/*
 * Shows a drawing from the illustration database as a picture with its rich-text description in a
 * modal dialog, and adds clickable hotspot areas over the picture. The flow runs
 * `showIllustration` → `runQuery` or `runModal` → virtual `open` → `prepare`. `prepare` loads the
 * description (`GetRTF`), then the picture (`DisplayPicture`), then lays out the dialog
 * (`layoutViewer`), which ends in the subclass hook `layoutExtras`. Every resize runs the layout
 * again, so hotspots are repositioned from the `scale_` that `FitPicture` has just set. The file
 * menu can copy, print or close. A plain right-click on the picture, the description or the dialog
 * surface pops that menu up, and a left click on the picture closes the dialog. `DigiForm` turns a
 * click on a hotspot into an article lookup in the catalog, which it hands to the host window.
 */
#include "browser/digiform.h"

#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/ui.h"
#include "catalogdb/database.h"
#include "catalogdb/documentfetch.h"
#include "catalogdb/recordset.h"
#include "printing/formatprint.h"
#include "printing/printmarkup.h"
#include "printing/printdevice.h"
#include "printing/printhelpers.h"
#include "printing/qtprintdevice.h"
#include "printing/rtfreader.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>

#include <cmath>

namespace vandrel {

namespace {

// Shorthands that turn the layout's twips arithmetic into the integer pixel values that widget
// geometry takes; fractional twips come, for example, from dividing the height by four.
int px(double twips) { return twipsToPixelsX(twips); }
int py(double twips) { return twipsToPixelsY(twips); }

// True only for a right-button release with none of Shift, Ctrl or Alt held; other modifiers are
// not checked. The `static_cast` is valid because the event type is tested first.
bool isPlainRightRelease(QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::RightButton &&
           !(mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

// Any left-button release counts, with or without modifiers.
bool isLeftRelease(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

// Calls `endOnce` until it reports success, at most `attempts` times, and processes pending events
// between tries so the print system can react. With `attempts` of 0 or less, `endOnce` is never
// called and the result is false. Example: `attempts` 3, failing twice and then succeeding, gives
// true after two event pumps.
bool endPrintJobWithRetry(const std::function<bool()>& endOnce, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        if (endOnce())
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// Builds the file menu (copy, print, a separator, close) and makes print the default action so
// popups highlight it. Qt's context-menu events are suppressed on the dialog, the picture and the
// description. The menu is instead popped up from mouse releases in `eventFilter` and
// `mouseReleaseEvent`.
PictureViewer::PictureViewer(const ViewerContext& context, const QString& caption,
                             const QString& pictureField, QWidget* parent)
    : QDialog(parent), context_(context), pictureField_(pictureField)
{
    setWindowTitle(caption);
    setContextMenuPolicy(Qt::PreventContextMenu);

    auto* bar = new QMenuBar(this);
    // `layoutViewer` finds the menu bar by this object name to subtract its height, so the two
    // must stay the same.
    bar->setObjectName(QStringLiteral("MenuBar"));
    menu_ = bar->addMenu(QStringLiteral("&Bestand"));
    QAction* copy = menu_->addAction(QStringLiteral("&Kopiëren"));
    QAction* print = menu_->addAction(QStringLiteral("Af&drukken"));
    menu_->addSeparator();
    QAction* close = menu_->addAction(QStringLiteral("&Sluiten"));
    menu_->setDefaultAction(print);
    connect(copy, &QAction::triggered, this, &PictureViewer::copyPicture);
    connect(print, &QAction::triggered, this, &PictureViewer::printPicture);
    connect(close, &QAction::triggered, this, &QDialog::reject);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("PicArtikel"));
    picture_->setContextMenuPolicy(Qt::PreventContextMenu);
    // Lets this dialog see clicks on the picture before the label does; see `eventFilter`.
    picture_->installEventFilter(this);

    description_ = new QTextEdit(this);
    description_->setObjectName(QStringLiteral("RichTextBox1"));
    // A viewer: the description is read, not edited.
    description_->setReadOnly(true);
    description_->setContextMenuPolicy(Qt::PreventContextMenu);
    // A `QTextEdit` receives its mouse events on its viewport, so the filter is installed there
    // and not on the edit itself.
    description_->viewport()->installEventFilter(this);
}

// A null or invalid field leaves the previous text untouched. Text of 64 characters or fewer
// counts as no description and clears the box. Example: a 40-character value is cleared, while a
// 65-character one is parsed as RTF.
void PictureViewer::GetRTF(const QVariant& field)
{
    if (field.isNull() || !field.isValid())
        return;
    const QString text = field.toString();
    if (text.size() > 64)
        readRtf(text.toLatin1(), *description_->document());
    else
        description_->clear();
    description_->update();
}

// Returns false only when the row has no column named `pictureField_`. Otherwise the picture label
// is shown exactly when `FetchDocument` reports success, and the result is true.
bool PictureViewer::DisplayPicture(const Recordset& recordset)
{
    // A picture that cannot be fetched is hidden; the viewer still opens with its title
    // and description. Only an error (a row without the picture field) refuses it.
    if (recordset.fieldIndex(pictureField_) < 0) {
        picture_->hide();
        return false;
    }
    picture_->setVisible(FetchDocument(picture_, recordset, pictureField_));
    return true;
}

// Order matters: the description is loaded before the layout, because its length decides whether
// it gets room. The picture is loaded before the layout, because `FitPicture` scales what it
// holds. On failure the warning is shown, no layout is done, and `runModal` does not show the
// dialog.
bool PictureViewer::prepare(const Recordset& recordset, const QString& caption,
                            const QString& descriptionField, const QString& failureText)
{
    // The viewer opens over the whole main window, taking its geometry.
    if (context_.mainWindow)
        setGeometry(context_.mainWindow->geometry());
    title_ = caption;
    setWindowTitle(caption);
    // The printout carries the Titel field itself, not the window's caption.
    const QVariant titel = recordset.value(QStringLiteral("Titel"));
    printTitle_ = titel.isNull() ? QString() : titel.toString();
    GetRTF(recordset.value(descriptionField));
    if (!DisplayPicture(recordset)) {
        msgBox(failureText, MsgIcon::Warning);
        return false;
    }
    layoutViewer();
    return true;
}

// The wait cursor belongs to the inner block, so the hourglass ends before the modal loop starts.
// `open` is virtual, so a `DigiForm` fills itself from its own fields. The main window is shown
// again whether the dialog ran or was refused.
void PictureViewer::runModal(PictureViewer& viewer, const Recordset& recordset)
{
    bool ok = false;
    {
        WaitCursor wait;
        if (viewer.context_.mainWindow)
            viewer.context_.mainWindow->update();
        ok = viewer.open(recordset);
    }
    if (ok)
        viewer.exec();
    if (viewer.context_.mainWindow)
        viewer.context_.mainWindow->show();
}

// Does nothing, without a message, when there is no illustration database, the query fails, or it
// returns no row. The factory lets the caller choose which viewer subclass is built. The viewer is
// destroyed before the query it was filled from is closed.
void PictureViewer::runQuery(const ViewerContext& context, const QString& sql,
                             const std::function<std::unique_ptr<PictureViewer>()>& make)
{
    if (!context.illustrationDb)
        return;
    std::unique_ptr<Recordset> query = context.illustrationDb->openRecordset(sql);
    if (!query || !query->hasCurrent())
        return;
    std::unique_ptr<PictureViewer> viewer = make();
    runModal(*viewer, *query);
    viewer.reset();
    query->close();
}

// The sizes are worked in twips over the area below the menu bar. `top` is three quarters of that
// height. Example: H = 8000 twips gives `top` 6000, a description box 8000 − 6000 − 780 = 1220
// high, and a picture area of 5880 by W − 120. With fewer than 3 characters of description, the
// box is hidden and the picture may use H − 720 = 7280. `layoutExtras` runs last, after
// `FitPicture` has updated `scale_`.
void PictureViewer::layoutViewer()
{
    const int menuHeight = findChild<QMenuBar*>(QStringLiteral("MenuBar"))->sizeHint().height();
    const double W = pixelsToTwipsX(width());
    const double H = pixelsToTwipsY(height() - menuHeight);
    const double top = std::abs(H - H / 4);
    description_->setGeometry(px(60), menuHeight + py(top), px(std::abs(W - 240)),
                              py(std::abs(H - top - 480 - 300)));
    picture_->move(px(60), menuHeight + py(60));
    if (description_->toPlainText().size() < 3) {
        description_->hide();
        FitPicture(picture_, std::abs(H - 420 - 300), std::abs(W - 120), scale_);
    } else {
        description_->show();
        FitPicture(picture_, std::abs(top - 120), std::abs(W - 120), scale_);
    }
    layoutExtras();
}

// Every resize refits the picture; for `DigiForm` this also re-reads and replaces the hotspots.
void PictureViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutViewer();
}

// Only the picture label and the description's viewport are handled here. A plain right release
// pops up the file menu at the cursor, and a left release on the picture closes the dialog as
// rejected. Returning true keeps the event from the widget.
bool PictureViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ || watched == description_->viewport()) {
        if (isPlainRightRelease(event)) {
            menu_->popup(QCursor::pos(), menu_->defaultAction());
            return true;
        }
        if (watched == picture_ && isLeftRelease(event)) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PictureViewer::mouseReleaseEvent(QMouseEvent* event)
{
    // The window's own surface offers the file menu as the picture does.
    if (isPlainRightRelease(event)) {
        menu_->popup(event->globalPosition().toPoint(), menu_->defaultAction());
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

// The clipboard is cleared first, so only the pixmap, and no older data in another format, remains
// on it.
void PictureViewer::copyPicture()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setPixmap(picture_->pixmap());
}

// A picture wider than it is high prints in landscape; a square or tall one prints in portrait.
// The title is passed through `PrintMarkup::literal`, so braces in a Titel value are printed and
// not read as layout commands.
void PictureViewer::printPicture()
{
    WaitCursor wait;
    QCoreApplication::processEvents();
    PrintDevice& device = currentPrintDevice();
    const QImage image = picture_->pixmap().toImage();
    FormatPrint(device, image.width() > image.height() ? QStringLiteral("{landscape}")
                                                       : QStringLiteral("{portrait}"));
    FormatPrint(device, QStringLiteral("{fname:Arial}{fatoff}"));
    FormatPrint(device, QStringLiteral("{ftab:5}{widon}") + PrintMarkup::literal(printTitle_) + QStringLiteral("{widoff}{crlf}"));
    FormatPrint(device, QStringLiteral("{hline:0}{crlf}"));
    PrintPictureFitted(device, image, 450, 450, 210, 450);
    // The remarks page is printed only for a description of 3 or more characters, the same
    // threshold at which `layoutViewer` shows it.
    if (description_->toPlainText().size() > 2) {
        device.newPage();
        FormatPrint(device, QStringLiteral("{portrait}"));
        FormatPrint(device, QStringLiteral("{fname:Arial}{fatoff}"));
        FormatPrint(device, QStringLiteral("{ftab:5}{widon}") + PrintMarkup::literal(printTitle_) + QStringLiteral("{widoff}"));
        FormatPrint(device, QStringLiteral("{itaon} (opmerkingen){itaoff}{crlf}"));
        FormatPrint(device, QStringLiteral("{hline:0}{crlf}"));
        PrintFont font;
        font.name = QStringLiteral("Arial");
        font.size = 12;
        font.bold = true;
        device.setFont(font);
        PrintRichText(device, *description_->document(), 1440, 2160, 1440, 2880);
    }
    // Each attempt ends the document if a job is still open. It counts as done unless the device
    // is a `QtPrintDevice` that reports a failure; any other device succeeds on the first try. If
    // no attempt succeeds, the job is killed and the user is warned.
    const bool ended = endPrintJobWithRetry([&device] {
        if (device.jobActive())
            device.endDoc();
        auto* printer = dynamic_cast<QtPrintDevice*>(&device);
        return !(printer && printer->failed());
    });
    if (!ended) {
        device.killDoc();
        msgBox(QStringLiteral("De afdruk kan niet worden voltooid: de printer geeft een fout."),
               MsgIcon::Warning);
    }
}

// --- DigiForm ---

DigiForm::DigiForm(const ViewerContext& context, QWidget* parent)
    : PictureViewer(context, QStringLiteral("Digitale informatie"), QStringLiteral("Tekening"), parent)
{
    // The hotspot-frame button stays hidden until `layoutExtras` finds hotspot rows for the
    // drawing.
    btnhotspot_ = new QPushButton(QStringLiteral("#"), this);
    btnhotspot_->setObjectName(QStringLiteral("btnhotspot"));
    btnhotspot_->setToolTip(QStringLiteral("Hotspots tonen"));
    btnhotspot_->hide();
    connect(btnhotspot_, &QPushButton::clicked, this, &DigiForm::toggleHotspotFrames);
    // Creates the first label at once, so `lblExplode_` is never empty; `layoutExtras` uses
    // `first()` when there are no rows.
    newHotspot();
}

// Labels are children of the picture, so their geometry is in picture pixels and moves with it. A
// label's position in `lblExplode_` is the index that `eventFilter` looks up and `hotspotClicked`
// receives. New labels start hidden until `layoutExtras` places them.
QLabel* DigiForm::newHotspot()
{
    auto* label = new QLabel(picture_);
    label->setObjectName(QStringLiteral("lblExplode"));
    label->installEventFilter(this);
    label->hide();
    lblExplode_.append(label);
    return label;
}

// The number is appended as decimal digits from a `qint64`, so the SQL text holds only digits
// there. The factory gives `runQuery` a `DigiForm` owned by the main window.
void DigiForm::showIllustration(qint64 tekeningNummer, const ViewerContext& context)
{
    runQuery(context, QStringLiteral("Select * From Illustrations Where TekeningNummer = ") +
                          QString::number(tekeningNummer),
             [&context] { return std::make_unique<DigiForm>(context, context.mainWindow); });
}

// The viewer lives on this stack frame, so it is destroyed once `runModal`'s modal loop returns. A
// recordset without a current row opens nothing.
void DigiForm::showIllustration(const Recordset& recordset, const ViewerContext& context)
{
    if (!recordset.hasCurrent())
        return;
    DigiForm viewer(context, context.mainWindow);
    runModal(viewer, recordset);
}

bool DigiForm::open(const Recordset& recordset)
{
    // A null Titel and the literal text "null" both give the unknown-title caption.
    const QVariant titel = recordset.value(QStringLiteral("Titel"));
    const QString caption = titel.isNull() || titel.toString() == QStringLiteral("null")
                                ? QStringLiteral("Titel Onbekend")
                                : titel.toString();
    // The Tag before the picture: the first layout places the hotspots.
    const QVariant number = recordset.value(QStringLiteral("TekeningNummer"));
    // `tag_` must be set before `prepare`, because `prepare` → `layoutViewer` → `layoutExtras`
    // reads it to find the hotspots. A null number leaves it empty, and no hotspots are shown.
    tag_ = number.isNull() ? QString() : number.toString();
    return prepare(recordset, caption, QStringLiteral("TekeningOmschrijving"),
                   QStringLiteral("De illustratie kan niet worden getoond"));
}

// Runs after every layout. It puts the frame button 480 twips in from the right edge, 360 by 360
// twips, level with the top of the picture. It then re-reads the hotspot rows for `tag_`. Without
// a tag, database or query, only the button is hidden.
void DigiForm::layoutExtras()
{
    const double W = pixelsToTwipsX(width());
    btnhotspot_->setGeometry(twipsToPixelsX(std::abs(W - 480)), picture_->y(),
                             twipsToPixelsX(360), twipsToPixelsY(360));
    std::unique_ptr<Recordset> items;
    if (!tag_.isEmpty() && context_.illustrationDb)
        items = context_.illustrationDb->openRecordset(
            QStringLiteral("SELECT * FROM ExplodeItems WHERE TekeningNummer = ") + tag_);
    if (tag_.isEmpty() || !items) {
        btnhotspot_->hide();
        return;
    }
    // A drawing with no hotspot rows: the first label is emptied and hidden, and the button goes.
    if (!items->hasCurrent()) {
        QLabel* first = lblExplode_.first();
        first->setGeometry(0, 0, 0, 0);
        first->setProperty("Tag", QString());
        first->unsetCursor();
        first->hide();
        btnhotspot_->hide();
        return;
    }
    // Row coordinates are in drawing units and are multiplied by the scale `FitPicture` just set.
    // Example: `s` = 0.5 with X from 100 to 300 gives left 50 and width 100. Existing labels are
    // reused by row order, and new ones are made only when there are more rows than labels.
    const double s = scale_;
    for (int k = 0; items->hasCurrent(); ++k, items->moveNext()) {
        QLabel* label = k < lblExplode_.size() ? lblExplode_[k] : newHotspot();
        const int left = int(s * items->value(QStringLiteral("LinksBoven_X_As")).toDouble());
        const int top = int(s * items->value(QStringLiteral("LinksBoven_Y_As")).toDouble());
        const int right = int(s * items->value(QStringLiteral("RechtsOnder_X_As")).toDouble());
        const int bottom = int(s * items->value(QStringLiteral("RechtsOnder_Y_As")).toDouble());
        label->setGeometry(left, top, std::abs(right - left), std::abs(bottom - top));
        const QVariant linked = items->value(QStringLiteral("GekoppeldeTekening"));
        const QString tag = linked.isNull() ? QString() : linked.toString();
        // The Tag property holds the linked drawing number. An empty Tag makes the area inert: no
        // hand cursor, and `toggleHotspotFrames` and `hotspotClicked` skip it.
        label->setProperty("Tag", tag);
        if (tag.isEmpty())
            label->unsetCursor();
        else
            label->setCursor(Qt::PointingHandCursor);
    }
    // Every label in the list is shown unframed and raised above the picture. Each layout
    // therefore clears frames that the button had turned on.
    for (QLabel* label : lblExplode_) {
        label->setFrameStyle(QFrame::NoFrame);
        label->show();
        label->raise();
    }
    btnhotspot_->show();
    items->close();
}

// Only linked labels flip. Each flips on its own state, so after a layout, which sets all frames
// off, one click frames them all.
void DigiForm::toggleHotspotFrames()
{
    for (QLabel* label : lblExplode_) {
        if (label->property("Tag").toString().isEmpty())
            continue;
        label->setFrameStyle(label->frameStyle() == QFrame::NoFrame ? (QFrame::Box | QFrame::Plain)
                                                                   : QFrame::NoFrame);
        label->raise();
    }
}

// The label's Tag, the linked drawing number, is matched against the products' TekeningNummer. The
// first matching row's ArtikelNr goes to the host's `getArtikel`. The dialog is hidden before that
// call and then accepted, which ends its modal loop. With no database, no match or no
// callback-capable row, the user is warned and the viewer stays open.
void DigiForm::hotspotClicked(int index)
{
    if (index < 0 || index >= lblExplode_.size())
        return;
    const QString tag = lblExplode_[index]->property("Tag").toString();
    if (tag.isEmpty())
        return;
    std::unique_ptr<Recordset> articles;
    if (context_.catalogDb)
        articles = context_.catalogDb->openRecordset(
            QStringLiteral("SELECT ArtikelNr FROM Products WHERE TekeningNummer = ") + tag);
    if (articles && articles->hasCurrent()) {
        hide();
        const QString number = articles->value(0).toString();
        if (context_.getArtikel)
            context_.getArtikel(number);
        articles->close();
        accept();
        return;
    }
    msgBox(QStringLiteral("De gekoppelde illustratie bestaat niet (meer)."), MsgIcon::Warning,
           MsgButtons::Ok, QStringLiteral("Opvragen gekoppelde illustratie"));
}

bool DigiForm::eventFilter(QObject* watched, QEvent* event)
{
    // Any object passes through here; only a hotspot label is looked up (a cast of
    // something else to QLabel would be undefined).
    auto* label = qobject_cast<QLabel*>(watched);
    // `indexOf` gives the label's place in `lblExplode_`, or −1 for anything that is not a
    // hotspot.
    const int index = label ? int(lblExplode_.indexOf(label)) : -1;
    if (index >= 0) {
        // The release is consumed here, so a click on a hotspot never reaches the picture's rule
        // that a left release closes the viewer.
        if (isLeftRelease(event)) {
            hotspotClicked(index);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress)
            return true; // a click on a hotspot is not a click on the picture
    }
    // Anything that is not a hotspot gets the picture and description handling of the base class.
    return PictureViewer::eventFilter(watched, event);
}

} // namespace vandrel
