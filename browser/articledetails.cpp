/*
 * Shows one catalog article on a surface: a picture frame, a title and remark line, a series row
 * and up to four classified properties, three picture buttons, and a grid of the article's series
 * with buttons that switch the grid to additional or alternative articles. GetArtikel finds the
 * article in the Products table through products_, points Data1 (the grid's source) at its series
 * and picks the picture. Data1_Reposition then refills the labels from whichever grid row is
 * current, using Data4 for the product group and Data5 for the series. bindDatabases must run
 * before lookups and setArea before layout, and setShown sets visibility from flags the refills
 * set.
 */
#include "browser/articledetails.h"

#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/quickpak.h"
#include "app/core/sharedstate.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/digiform.h"
#include "browser/drawform.h"
#include "browser/numberpattern.h"
#include "browser/sqlquote.h"
#include "browser/textfit.h"
#include "catalogdb/database.h"
#include "catalogdb/documentfetch.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include <cmath>
#include <limits>

namespace vandrel {

// Reads a field as a whole number: invalid or null gives 0, an integer-convertible value gives
// itself, and anything else goes through Val on its text, so "12" gives 12.
qint64 numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : qint64(Val(v.toString()));
}

// Treats a missing field and a field holding 0 alike, which is how the drawing number fields
// decide whether an article has a drawing at all.
bool isNullOrZero(const QVariant& v) { return !v.isValid() || v.isNull() || numberOf(v) == 0; }

namespace {

// Colours are stored packed as &HBBGGRR.
QColor packedColour(qint64 packed)
{
    // Lowest byte is red, then green, then blue: 0x0000FF gives pure red and 0xFF0000 pure blue.
    return QColor(int(packed & 0xFF), int((packed >> 8) & 0xFF), int((packed >> 16) & 0xFF));
}

// Reports the engine's pending error once, number before text, and clears it so a later call does
// not show it again; without a pending error it does nothing.
void showEngineError(const QString& title)
{
    if (!PendingError::isSet())
        return;
    const EngineError e = PendingError::get();
    PendingError::clear();
    msgBox(QString::number(e.number) + QStringLiteral(": ") + e.text, MsgIcon::Warning, MsgButtons::Ok, title);
}

} // namespace

// The QObject parent is the surface, so this object is destroyed with the surface; all controls
// are made at once and start hidden.
ArticleDetails::ArticleDetails(QWidget* surface, Host host) : QObject(surface), host_(std::move(host))
{
    createControls(surface);
}

ArticleDetails::~ArticleDetails() = default;

void ArticleDetails::createControls(QWidget* surface)
{
    // PicArtikel_ is a child of this frame, so it moves with the frame and fitDetailsPicture can
    // place it at the frame's border.
    PicFrame_ = new QLabel(surface);
    PicFrame_->setObjectName(QStringLiteral("PicFrame"));
    PicFrame_->setFrameShape(QFrame::StyledPanel);
    PicFrame_->setAutoFillBackground(true);
    PicArtikel_ = new QLabel(PicFrame_);
    PicArtikel_->setObjectName(QStringLiteral("PicArtikel"));
    PicArtikel_->setToolTip(QStringLiteral("Inzoomen op illustratie"));
    PicArtikel_->setAlignment(Qt::AlignCenter);
    // Title 0 is the article title (two points larger); title 1 holds the general remark placed by
    // placeDetailsLabels.
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(surface);
        l->setObjectName(QStringLiteral("lblTitel%1").arg(i));
        QFont f = l->font();
        f.setBold(true);
        if (i == 0)
            f.setPointSize(f.pointSize() + 2);
        l->setFont(f);
        lblTitel_ << l;
    }
    // Row 0 is the series, whose name label says so from the start; rows 1 to 4 are the classified
    // properties, whose names come from the product group.
    for (int i = 0; i < 5; ++i) {
        auto* k = new QLabel(i == 0 ? QStringLiteral("Reeks") : QString(), surface);
        k->setObjectName(QStringLiteral("lblKlasse%1").arg(i));
        lblKlasse_ << k;
        auto* w = new QLabel(surface);
        w->setObjectName(QStringLiteral("lblWaarde%1").arg(i));
        w->setFrameShape(QFrame::StyledPanel);
        w->setAutoFillBackground(true);
        lblWaarde_ << w;
    }
    const auto pictureButton = [surface](const QString& name, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(surface);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(surface->style()->standardIcon(icon));
        b->setIconSize(QSize(28, 28));
        b->resize(36, 36);
        return b;
    };
    // The delivery-time button has no fixed tooltip; Data1_Reposition writes the weeks into it.
    btnLevertijd_ = pictureButton(QStringLiteral("btnLevertijd"), QString(), QStyle::SP_MessageBoxInformation);
    btnSerietek_ = pictureButton(QStringLiteral("btnSerietek"), QStringLiteral("Toon serie-overzicht"),
                                 QStyle::SP_FileDialogContentsView);
    btnLijntek_ = pictureButton(QStringLiteral("btnLijntek"), QStringLiteral("Toon technische illustratie"),
                                QStyle::SP_FileDialogDetailedView);

    Table_ = new ArticleGrid(QStringLiteral("Table"), surface);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(i == 0 ? QStringLiteral("Additionele artikelen")
                                         : QStringLiteral("Alternatieve artikelen"),
                                  surface);
        b->setObjectName(QStringLiteral("cmdOther%1").arg(i));
        b->resize(b->sizeHint().width(), 26);
        cmdOther_ << b;
    }
    // The data controls only supply recordsets and are never seen: Data1 feeds the grid, Data2 the
    // illustrations table, Data4 the product group and Data5 the series of the current row.
    Data1_ = new DataControl(QStringLiteral("Data1"), surface);
    Data2_ = new DataControl(QStringLiteral("Data2"), surface);
    Data4_ = new DataControl(QStringLiteral("Data4"), surface);
    Data5_ = new DataControl(QStringLiteral("Data5"), surface);
    for (DataControl* d : {Data1_, Data2_, Data4_, Data5_})
        d->hide();
    Table_->bind(Data1_);

    // Moving the grid's row refills the whole pane; moving Data2 shows its drawing in the picture.
    connect(Data1_, &DataControl::reposition, this, &ArticleDetails::Data1_Reposition);
    connect(Data2_, &DataControl::reposition, this, &ArticleDetails::Data2_Reposition);
    for (int i = 0; i < 2; ++i)
        connect(cmdOther_[i], &QPushButton::clicked, this, [this, i] { cmdOther_Click(i); });
    // Value labels and the picture get their mouse releases through eventFilter, since labels have
    // no click signal of their own.
    for (QLabel* w : lblWaarde_)
        w->installEventFilter(this);
    PicArtikel_->installEventFilter(this);
    // The buttons' "Tag" property holds the number to open as text, set by Data1_Reposition; an
    // empty tag means there is nothing to open.
    connect(btnSerietek_, &QToolButton::clicked, this, [this] {
        const QString tag = btnSerietek_->property("Tag").toString();
        if (btnSerietek_->isVisible() && !tag.isEmpty())
            DigiForm::showIllustration(tag.toLongLong(), viewerContext());
    });
    connect(btnLijntek_, &QToolButton::clicked, this, [this] {
        const QString tag = btnLijntek_->property("Tag").toString();
        if (btnLijntek_->isVisible() && !tag.isEmpty())
            DrawForm::showDrawing(tag.toLongLong(), viewerContext());
    });
    // Nothing shows until setShown(true), so an empty pane never appears on the surface.
    for (QWidget* w : QList<QWidget*>{PicFrame_, btnLevertijd_, btnSerietek_, btnLijntek_, Table_, cmdOther_[0],
                                      cmdOther_[1]})
        w->hide();
    for (QLabel* l : lblTitel_ + lblWaarde_ + lblKlasse_)
        l->hide();
}

void ArticleDetails::bindDatabases()
{
    // The old Products recordset is dropped first, so a missing catalog leaves products_ empty
    // rather than tied to a previous database.
    products_.reset();
    if (Database* catalog = host_.catalog()) {
        products_ = catalog->openRecordset(QStringLiteral("Products"), Recordset::Table);
        if (products_)
            products_->setIndex(QStringLiteral("PrimaryKey"));
    }
    // Data1 reads the catalog, while the other three read the illustrations database; only Data2
    // gets a fixed source here, and Data4 and Data5 get theirs per article in Data1_Reposition.
    Data1_->setDatabase(host_.catalog());
    for (DataControl* d : {Data2_, Data4_, Data5_})
        d->setDatabase(host_.illustrations());
    Data2_->setRecordSource(QStringLiteral("SELECT * FROM illustrations"));
    for (DataControl* d : {Data2_, Data4_, Data5_})
        d->refresh();
}

void ArticleDetails::closeRecordsets()
{
    // Releases products_ and the recordset of every data control; bindDatabases opens them again.
    products_.reset();
    for (DataControl* d : {Data1_, Data2_, Data4_, Data5_})
        d->closeRecordset();
}

void ArticleDetails::setShown(bool show)
{
    // Each row is visible only when the pane is shown and the last refill found something for it,
    // so hiding and showing again restores exactly those rows.
    shown_ = show;
    Table_->setVisible(show);
    PicFrame_->setVisible(show);
    lblKlasse_[0]->setVisible(show && seriesShown_);
    lblWaarde_[0]->setVisible(show && seriesShown_);
    for (int i = 1; i <= 4; ++i) {
        lblKlasse_[i]->setVisible(show && propertyShown_[i]);
        lblWaarde_[i]->setVisible(show && propertyShown_[i]);
    }
    lblTitel_[0]->setVisible(show);
    lblTitel_[1]->setVisible(show && remarkShown_);
    // The "wanted" property is set by Data1_Reposition, so a button with nothing to open stays
    // hidden even when the pane is shown.
    for (QToolButton* b : {btnLevertijd_, btnSerietek_, btnLijntek_})
        b->setVisible(show && b->property("wanted").toBool());
    for (QPushButton* b : cmdOther_)
        b->setVisible(show);
    // Raising puts the pane above sibling widgets on the shared surface; the labels come last so
    // they sit above the frame and grid.
    if (show) {
        for (QWidget* w : QList<QWidget*>{PicFrame_, Table_, cmdOther_[0], cmdOther_[1], btnLevertijd_, btnSerietek_,
                                          btnLijntek_})
            w->raise();
        for (QLabel* l : lblTitel_ + lblKlasse_ + lblWaarde_)
            l->raise();
    }
}

// Only stored here: fitDetailsPicture and placeDetailsLabels read these bounds on their next run.
void ArticleDetails::setArea(int sideWidth, int right, int bottom)
{
    sideWidth_ = sideWidth;
    right_ = right;
    bottom_ = bottom;
}

QVariant ArticleDetails::seriesColourFan() const
{
    // Gives an invalid QVariant when there is no series recordset or it has no current row;
    // otherwise gives the series' colour fan field as stored.
    Recordset* series = Data5_->recordset();
    if (!series || !series->hasCurrent())
        return {};
    return series->value(QStringLiteral("KleurenWaaier"));
}

bool ArticleDetails::eventFilter(QObject* watched, QEvent* event)
{
    // A left release on the picture is consumed even when nothing opens, so it never reaches the
    // surface.
    if (watched == PicArtikel_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The picture shown opens its own viewer, the placeholder illustration too: the
        // number is that of the row displayed, not the article's (0 for the placeholder).
        if (PicArtikel_->isVisible() && shownPictureNumber_ > 0) {
            // picDataField_ tells which table the shown row came from: Illustrations rows open in
            // the illustration viewer, Drawings rows in the drawing viewer.
            if (picDataField_ == QLatin1String("Tekening"))
                DigiForm::showIllustration(shownPictureNumber_, viewerContext());
            else
                DrawForm::showDrawing(shownPictureNumber_, viewerContext());
        }
        return true;
    }
    // Releases on value labels go to lblWaarde_MouseUp and still pass to the base filter; indexOf
    // gives -1 for any other watched object.
    if (event->type() == QEvent::MouseButtonRelease) {
        const qsizetype i = lblWaarde_.indexOf(qobject_cast<QLabel*>(watched));
        if (i >= 0) {
            auto* me = static_cast<QMouseEvent*>(event);
            lblWaarde_MouseUp(int(i), me->button(), me->position().toPoint());
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ArticleDetails::GetArtikel(const QString& number)
{
    const QString title = QStringLiteral("Vandrel Productcatalogus");
    // Counts ASCII digits only, so any other character, a space or sign included, leaves the count
    // short of the length: "12a" has 3 characters and 2 digits and is refused. An empty number
    // passes with 0 of 0.
    int digits = 0;
    for (const QChar c : number) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
    }
    if (number.size() > digits) {
        msgBox(QStringLiteral("U mag alleen artikelnummers ingeven"), MsgIcon::Critical);
        host_.focusSearchBox();
        return false;
    }
    // Without a catalog there is nothing to search, and no message is shown.
    if (!host_.catalog())
        return false;
    PendingError::clear();
    // Reopened on each lookup, so the seek works on a fresh table recordset; an open failure shows
    // the engine error.
    products_ = host_.catalog()->openRecordset(QStringLiteral("Products"), Recordset::Table);
    if (!products_) {
        showEngineError(title);
        return false;
    }
    products_->setIndex(QStringLiteral("PrimaryKey"));
    // "0" & number: an empty text seeks 0; a number beyond 32 bits is found nowhere.
    bool ok = false;
    const qint64 wanted = (QStringLiteral("0") + number).toLongLong(&ok);
    // toLongLong fails past the 64-bit range, and this check refuses anything above the 32-bit
    // key: "3000000000" parses but is never sought.
    const bool fits = ok && wanted <= std::numeric_limits<qint32>::max();
    // Seeking ">=" lands on the next key when the number is absent, so the key read back must
    // equal the wanted number; seeking 123 and landing on 125 counts as not found.
    if (!fits || !products_->seek(QStringLiteral(">="), QVariant(qint32(wanted))) || products_->noMatch() ||
        numberOf(products_->value(QStringLiteral("ArtikelNr"))) != wanted) {
        PendingError::clear();
        msgBox(QStringLiteral("Artikel kan niet worden gevonden"), MsgIcon::Warning, MsgButtons::Ok, title);
        return false;
    }
    Recordset& article = *products_;
    // The grid's column list comes from the layout for the grid's name, so every source set on
    // Data1 selects the same columns.
    const QString cols = columnlayout::ReeksDef(Table_->objectName());
    const QVariant drawing = article.value(QStringLiteral("TekeningNummer"));
    const QVariant lineDrawing = article.value(QStringLiteral("LijnTekeningNummer"));
    const qint64 articleNumber = numberOf(article.value(QStringLiteral("ArtikelNr")));
    bool hasSeries = true;
    // The series is every article sharing this article's drawing number, or else its line drawing
    // number; with neither, the grid lists the article alone and only the placeholder picture is
    // used.
    if (!isNullOrZero(drawing)) {
        Data1_->setRecordSource(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products WHERE TekeningNummer = ") +
                                QString::number(numberOf(drawing)) + QStringLiteral(" ORDER BY ProduktGroep, ArtikelNr"));
    } else if (!isNullOrZero(lineDrawing)) {
        Data1_->setRecordSource(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products WHERE LijnTekeningNummer = ") +
                                QString::number(numberOf(lineDrawing)) + QStringLiteral(" ORDER BY ProduktGroep, ArtikelNr"));
    } else {
        Data1_->setRecordSource(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products WHERE ArtikelNr = ") +
                                QString::number(articleNumber));
        hasSeries = false;
    }
    // A refresh or findFirst that moves Data1 refills the pane through Data1_Reposition, which
    // leaves products_ on the row it moved to.
    Data1_->refresh();
    showEngineError(title);
    Table_->SetColumnWidth();
    // Inside a series the grid is moved to the article itself, so the refilled labels are the
    // article's; a single-article grid is on it already.
    if (hasSeries)
        Data1_->findFirst(QStringLiteral("ArtikelNr = ") + QString::number(wanted));
    showEngineError(title);
    // The pane followed Data1 to another row of the series: back on the article itself.
    products_->seek(QStringLiteral("="), QVariant(qint32(wanted)));
    // The host colours the view by the first character of the article's product group.
    host_.setGroupColour(article.value(QStringLiteral("ProduktGroep")).toString().left(1));

    // Runs after the seek back, so the picture follows the sought article and not the grid's last
    // row.
    choosePicture(article, hasSeries);
    PendingError::clear();
    return true;
}

void ArticleDetails::choosePicture(Recordset& article, bool hasSeries)
{
    Database* pictures = host_.illustrations();
    if (!pictures)
        return;
    const qint64 drawing = numberOf(article.value(QStringLiteral("TekeningNummer")));
    const qint64 lineDrawing = numberOf(article.value(QStringLiteral("LijnTekeningNummer")));
    // This is the number field of the table the current picture came from, for example
    // "TekeningNummer" while an illustration is shown.
    const qint64 shownField = numberOf(article.value(picDataField_ + QStringLiteral("Nummer")));
    // picTag_ holds the number whose picture is shown, so another article of the same series skips
    // the reload; a tag of 0 never matches.
    if (picTag_ > 0 && picTag_ == shownField)
        return; // the picture shown is this article's already

    // Records which number and row now own the picture before showing it. DisplayPicture reports
    // false only for a missing field, so the failure text appears only then.
    const auto showRow = [this](Recordset& row, const QString& field, qint64 tag, const QString& failure) {
        picTag_ = tag;
        shownPictureNumber_ = numberOf(row.value(field + QStringLiteral("Nummer")));
        if (DisplayPicture(row, field)) {
            PicArtikel_->update();
            host_.relayout();
        } else {
            msgBox(failure, MsgIcon::Warning);
        }
    };
    // Shows the placeholder row whenever no proper picture can be found. picTag_ takes the
    // article's drawing number, which is 0 for an article without one, so only an article with a
    // drawing skips a second load.
    const auto fallback = [&] {
        PendingError::clear();
        picDataField_ = QStringLiteral("Tekening");
        std::unique_ptr<Recordset> placeholder = pictures->openRecordset(
            QStringLiteral("SELECT * FROM Illustrations WHERE TekeningNummer = 10000"), Recordset::Dynaset,
            Recordset::ReadOnly);
        if (placeholder && placeholder->hasCurrent())
            showRow(*placeholder, QStringLiteral("Tekening"), drawing, QStringLiteral("De illustratie kon niet worden getoond"));
        PendingError::clear();
    };
    // Without a series the article has neither drawing number, so only the placeholder is left.
    if (!hasSeries) {
        fallback();
        return;
    }
    PendingError::clear();
    std::unique_ptr<Recordset> rows;
    // An illustration number takes precedence; otherwise the line drawing is looked up in
    // Drawings. picDataField_ names the picture field of the chosen table.
    if (drawing > 0) {
        picDataField_ = QStringLiteral("Tekening");
        rows = pictures->openRecordset(QStringLiteral("SELECT * FROM Illustrations WHERE TekeningNummer = ") +
                                           QString::number(drawing),
                                       Recordset::Dynaset, Recordset::ReadOnly);
    } else {
        picDataField_ = QStringLiteral("LijnTekening");
        rows = pictures->openRecordset(QStringLiteral("SELECT * FROM Drawings WHERE LijnTekeningNummer = ") +
                                           QString::number(lineDrawing),
                                       Recordset::Dynaset, Recordset::ReadOnly);
    }
    // A failed open warns only when the engine's error is something other than item-not-found;
    // either way the placeholder follows.
    if (!rows) {
        const EngineError e = PendingError::get();
        if (e.isSet() && e.number != EngineError::ItemNotFound) {
            PicArtikel_->hide();
            msgBox(e.text, MsgIcon::Critical);
        }
        fallback();
        return;
    }
    bool switched = false;
    // An illustration number with no illustration row falls back to the article's line drawing
    // when it has one; switched picks the failure text that names the line drawing.
    if (!rows->hasCurrent() && picDataField_ == QLatin1String("Tekening")) {
        if (lineDrawing == 0) {
            fallback();
            return;
        }
        picDataField_ = QStringLiteral("LijnTekening");
        switched = true;
        rows = pictures->openRecordset(QStringLiteral("SELECT * FROM Drawings WHERE LijnTekeningNummer = ") +
                                           QString::number(lineDrawing),
                                       Recordset::Dynaset, Recordset::ReadOnly);
    }
    if (!rows || !rows->hasCurrent()) {
        fallback();
        return;
    }
    // The tag matches the field actually used, so the early return in choosePicture compares like
    // with like next time.
    const qint64 tag = picDataField_ == QLatin1String("Tekening") ? drawing : lineDrawing;
    showRow(*rows, picDataField_, tag,
            switched ? QStringLiteral("De lijntekening kon niet worden getoond")
                     : QStringLiteral("De illustratie kon niet worden getoond"));
    PendingError::clear();
}

bool ArticleDetails::DisplayPicture(Recordset& recordset, const QString& field)
{
    // A missing field warns with the engine's item-not-found number and hides the picture; this is
    // the only false result.
    if (recordset.fieldIndex(field) < 0) {
        msgBox(QStringLiteral("%1: Display Error, ").arg(EngineError::ItemNotFound) +
                   QStringLiteral("Item niet gevonden in deze verzameling."),
               MsgIcon::Warning);
        PicArtikel_->hide();
        return false;
    }
    // A fetch that finds nothing only hides the picture and still returns true. FitPicture gets
    // the frame's height and width converted to twips, height first.
    if (FetchDocument(PicArtikel_, recordset, field)) {
        PicArtikel_->setVisible(shown_);
        double factor = 0;
        FitPicture(PicArtikel_, pixelsToTwipsY(PicFrame_->height()), pixelsToTwipsX(PicFrame_->width()), factor);
        PicArtikel_->setVisible(true);
    } else {
        PicArtikel_->hide();
    }
    return true;
}

void ArticleDetails::Data2_Reposition()
{
    // Shared flags pause this while a batch or list walk moves Data2 row by row, so no picture is
    // fetched for each row.
    if (shared().BatchInProgress || shared().ListWalkInProgress)
        return;
    Recordset* rs = Data2_->recordset();
    if (!rs || !rs->hasCurrent() || rs->fieldIndex(QStringLiteral("Tekening")) < 0)
        return;
    if (FetchDocument(PicArtikel_, *rs, QStringLiteral("Tekening"))) {
        double factor = 0;
        FitPicture(PicArtikel_, pixelsToTwipsY(PicFrame_->height()), pixelsToTwipsX(PicFrame_->width()), factor);
        PicArtikel_->show();
    } else {
        PicArtikel_->hide();
    }
}

void ArticleDetails::Data1_Reposition()
{
    // busy_ keeps a refill from starting inside another. Without products_ (before bindDatabases
    // or after closeRecordsets) there is no table to seek in.
    if (busy_ || !products_)
        return;
    Recordset* rs = Data1_->recordset();
    if (!rs || !rs->hasCurrent())
        return;
    busy_ = true;
    PendingError::clear();
    const QVariant number = rs->value(QStringLiteral("ArtikelNr"));
    // products_ is moved to the grid row's article and stays there after this call; an article
    // missing from the table leaves the pane as it was.
    if (!products_->seek(QStringLiteral("="), QVariant(qint32(numberOf(number)))) || products_->noMatch()) {
        PendingError::clear();
        busy_ = false;
        return;
    }
    Recordset& a = *products_;
    const QString group = a.value(QStringLiteral("ProduktGroep")).toString();
    const qint64 seriesCode = numberOf(a.value(QStringLiteral("SerieKode")));
    // The group row is the first whose ProduktGroep starts with the first five characters of the
    // article's group, '*' being the wildcard: group "ABCDEFG" looks for 'ABCDE*'. The text is
    // escaped because it comes from the data.
    Data4_->setRecordSource(QStringLiteral("SELECT * FROM ProductGroups WHERE ProduktGroep LIKE '") +
                            sqlEscaped(group.left(5)) + QStringLiteral("*'"));
    Data5_->setRecordSource(QStringLiteral("SELECT * FROM Series WHERE SerieKode = ") + QString::number(seriesCode));
    Data4_->refresh();
    Data5_->refresh();

    const QVariant lineDrawing = a.value(QStringLiteral("LijnTekeningNummer"));
    // The line drawing button is wanted only with a nonzero line drawing number, which its tag
    // carries.
    if (isNullOrZero(lineDrawing)) {
        btnLijntek_->setProperty("Tag", QString());
        btnLijntek_->setProperty("wanted", false);
    } else {
        btnLijntek_->setProperty("Tag", QString::number(numberOf(lineDrawing)));
        btnLijntek_->setProperty("wanted", true);
    }
    // Availability is rounded to whole weeks: 2.4 gives 2 and "Levertijd circa 2 weken", and 1
    // gives "week". Anything below 0.5 hides the button and leaves its tooltip as it was.
    const qint64 weeks = std::llround(a.value(QStringLiteral("Beschikbaarheid")).toDouble());
    btnLevertijd_->setProperty("wanted", weeks != 0);
    if (weeks != 0)
        btnLevertijd_->setToolTip(QStringLiteral("Levertijd circa ") + QString::number(weeks) +
                                  (weeks == 1 ? QStringLiteral(" week") : QStringLiteral(" weken")));

    Recordset* series = Data5_->recordset();
    const bool seriesRow = series && series->hasCurrent();
    QString seriesName;
    // Cleared first, so an article without a series picture never keeps the previous article's
    // tag.
    btnSerietek_->setProperty("Tag", QString());
    btnSerietek_->setProperty("wanted", false);
    if (seriesRow) {
        seriesName = series->value(QStringLiteral("SerieNaam")).toString();
        // The series button opens the first illustration listed for the series code; a code of 0
        // or less is never looked up.
        if (seriesCode > 0 && host_.illustrations()) {
            std::unique_ptr<Recordset> pictureOfSeries = host_.illustrations()->openRecordset(
                QStringLiteral("SELECT TekeningNummer FROM Illustrations WHERE SerieKode = ") + QString::number(seriesCode),
                Recordset::ForwardOnly, Recordset::ReadOnly);
            if (pictureOfSeries && pictureOfSeries->hasCurrent()) {
                btnSerietek_->setProperty("Tag", QString::number(numberOf(pictureOfSeries->value(0))));
                btnSerietek_->setProperty("wanted", true);
            }
        }
    }
    lblWaarde_[0]->setText(seriesName);
    // The series row shows only when a series row exists and its name is not blank.
    seriesShown_ = seriesRow && !seriesName.trimmed().isEmpty();

    const qint64 articleNumber = numberOf(number);
    // Each related-articles button is enabled only when its table has at least one row for this
    // article.
    for (int i = 0; i < 2; ++i) {
        const QString table = i == 0 ? QStringLiteral("Additionals") : QStringLiteral("Alternatives");
        std::unique_ptr<Recordset> related = host_.catalog()->openRecordset(
            QStringLiteral("SELECT ArtikelNr FROM ") + table + QStringLiteral(" ") +
                QStringLiteral("WHERE ArtikelNr = ") + QString::number(articleNumber),
            Recordset::ForwardOnly, Recordset::ReadOnly);
        cmdOther_[i]->setEnabled(related && related->hasCurrent());
    }

    Recordset* groupRow = Data4_->recordset();
    for (int i = 1; i <= 4; ++i) {
        QLabel* w = lblWaarde_[i];
        // Every property row is reset before filling, so a row that fillProperty leaves alone (an
        // unknown type) shows empty text and no colour. Without a group row all four are hidden.
        w->setAutoFillBackground(false);
        w->setStyleSheet(QString());
        w->setText(QString());
        w->setToolTip(QString());
        w->setProperty("Tag", QVariant());
        if (!groupRow || !groupRow->hasCurrent()) {
            propertyShown_[i] = false;
            continue;
        }
        fillProperty(i, groupRow->value(QStringLiteral("KlassificatieType_%1").arg(i)),
                     groupRow->value(QStringLiteral("KlassificatieNaam_%1").arg(i)).toString(),
                     a.value(QStringLiteral("Klassificatie_%1").arg(i)), series);
    }

    // The remark is looked up on the table's primary key by manufacturer, product group and series
    // code together; with no match the remark line stays hidden.
    remarkShown_ = false;
    remarkText_.clear();
    if (host_.illustrations()) {
        std::unique_ptr<Recordset> remarks =
            host_.illustrations()->openRecordset(QStringLiteral("GeneralRemarks"), Recordset::Table, Recordset::ReadOnly);
        if (remarks && remarks->setIndex(QStringLiteral("PrimaryKey")) &&
            remarks->seek(QStringLiteral("="), QVariantList{a.value(QStringLiteral("FabrikantKode")), group,
                                                            a.value(QStringLiteral("SerieKode"))}) &&
            !remarks->noMatch()) {
            remarkText_ = QString() + remarks->value(QStringLiteral("Opmerking")).toString();
            remarkShown_ = true;
        }
    }
    PendingError::clear();
    // Lays out the rows for the flags just set, then applies those flags to visibility with the
    // pane's current shown state.
    placeDetailsLabels();
    setShown(shown_);
    busy_ = false;
}

void ArticleDetails::fillProperty(int i, const QVariant& typeValue, const QString& name, const QVariant& value,
                                  Recordset* series)
{
    // The name is set before the type check, so it is in place even for a row that ends up hidden.
    lblKlasse_[i]->setText(name);
    // A null type hides the row without touching propertyType_.
    if (!typeValue.isValid() || typeValue.isNull()) {
        propertyShown_[i] = false;
        return;
    }
    const int type = int(numberOf(typeValue));
    propertyType_[i] = type;
    QLabel* w = lblWaarde_[i];
    w->setProperty("Tag", type);
    const QLocale locale;
    const QString text = value.toString();
    // Type codes pick the format: 0 hides the row, 1 to 4 format numbers, 5 shows text with a
    // tooltip and 6 a colour. Any other code leaves the cleared label and the previous visibility.
    switch (type) {
    case 0:
        propertyShown_[i] = false;
        return;
    case 1:
        w->setText(formatNumberPattern(Val(text), QStringLiteral("####"), locale));
        break;
    case 2:
        w->setText(formatNumberPattern(Val(text), QStringLiteral("###,###,###"), locale));
        break;
    case 3:
    case 4: {
        QString t = text;
        // A comma decimal separator in the stored text is turned into a point before Val, so "1,5"
        // reads as 1.5 for both decimal patterns.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        w->setText(formatNumberPattern(Val(t), type == 3 ? QStringLiteral("###,###,###.0##") : QStringLiteral("F ###,###.##"),
                                       locale));
        break;
    }
    case 5:
        w->setText(text);
        w->setToolTip(text);
        break;
    case 6:
        // The colour row counts as shown before showColour runs, so its warnings leave it visible
        // with the raw colour.
        propertyShown_[i] = true;
        showColour(i, name, numberOf(value), series);
        return;
    default:
        return; // visibility as it was
    }
    propertyShown_[i] = true;
}

void ArticleDetails::showColour(int i, const QString& name, qint64 colour, Recordset* series)
{
    QLabel* w = lblWaarde_[i];
    // Paints the label with a packed colour. The threshold compares the whole packed number, whose
    // top byte is blue, so pure red 0x0000FF gets white text while 0x410000 gets black.
    const auto paint = [w](qint64 packed) {
        const QColor background = packedColour(packed);
        // Dark colours get white text, the rest black (as packed numbers, red lowest).
        const QColor text = packed < 0x404040 ? QColor(Qt::white) : QColor(Qt::black);
        w->setAutoFillBackground(true);
        w->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; }")
                             .arg(background.name(), text.name()));
    };
    // The stored colour is painted first, so the label shows it even when no name can be found.
    w->setText(QStringLiteral(" - - - "));
    paint(colour);
    const QString property = QStringLiteral("De klassificerende eigenschap '") + name + QStringLiteral("' vereist ");
    // Both missing-series warnings appear only while the pane is shown, so refills of a hidden
    // pane stay silent.
    if (!series || !series->hasCurrent()) {
        if (shown_)
            msgBox(property + QStringLiteral("het gebruik van een kleurenschema die ") +
                       QStringLiteral("gekoppeld is aan een serie. ") +
                       QString::fromUtf8("Deze serie is voor dit artikel nog niet gedefiniëerd."),
                   MsgIcon::Warning);
        return;
    }
    // The series' colour fan number picks the colour table; a blank or null value counts as none.
    const QVariant fan = series->value(QStringLiteral("KleurenWaaier"));
    if (!fan.isValid() || fan.isNull() || fan.toString().trimmed().isEmpty()) {
        if (shown_)
            msgBox(property + QStringLiteral("het gebruik van een kleurenschema ") +
                       QStringLiteral("die gekoppeld is aan een serie. ") +
                       QStringLiteral("Het door u geselecteerde artikel verwijst ") +
                       QStringLiteral("naar een serie die nog geen verwijzing naar ") + QStringLiteral("een kleurentabel heeft."),
                   MsgIcon::Warning);
        return;
    }
    std::unique_ptr<Recordset> colours;
    if (host_.illustrations())
        colours = host_.illustrations()->openRecordset(
            QStringLiteral("SELECT * FROM ColorSpecifications WHERE Kleurenwaaier = ") + QString::number(numberOf(fan)),
            Recordset::Dynaset, Recordset::ReadOnly);
    // An empty or unopened colour table is reported whether or not the pane is shown.
    if (!colours || !colours->hasCurrent()) {
        PendingError::clear();
        msgBox(QStringLiteral("De verwijzing in de serie naar een ") +
                   QStringLiteral("kleurenschema is ongeldig of is komen te vervallen."),
               MsgIcon::Warning);
        return;
    }
    // A listed code puts its name in place of the dashes, with a literal "null" name reading as
    // "Onbekend", and repaints with the table's code; an unlisted code keeps the dashes and the
    // stored colour.
    if (colours->findFirst(QStringLiteral("KleurCode = ") + QString::number(colour))) {
        const QString colourName = colours->value(QStringLiteral("Kleurnaam")).toString();
        w->setText(colourName != QLatin1String("null") ? colourName : QStringLiteral("Onbekend"));
        paint(numberOf(colours->value(QStringLiteral("KleurCode"))));
    }
    PendingError::clear();
    // The tooltip invites a click, which lblWaarde_MouseUp turns into the colour fan.
    w->setToolTip(QStringLiteral("Klik hier voor kleurenwaaier"));
    w->update();
}

void ArticleDetails::fitDetailsPicture()
{
    // The picture gets at most half the article side (as the frame always had) and never
    // so much that the property names and values beside it lose their room; the frame
    // then hugs the fitted picture, so no label ever stands on it.
    const int sideWidth = sideWidth_;
    // For example, sideWidth 400 gives min(200, 394 - minimumDetailsTextWidth), and never less
    // than 40.
    const int maxWidth = std::max(40, std::min(sideWidth / 2, sideWidth - 6 - minimumDetailsTextWidth));
    const int height = PicFrame_->height();
    const int border = PicFrame_->frameWidth();
    // The frame first takes the full allowed width, so the picture is fitted to the whole space,
    // and then shrinks to the picture; with no picture, or a hidden one, the frame keeps that
    // width.
    PicFrame_->resize(maxWidth, height);
    if (!PicArtikel_->pixmap().isNull() && !PicArtikel_->isHidden()) {
        double factor = 0;
        // The room passed leaves out the frame border on each side and is converted to twips.
        FitPicture(PicArtikel_, pixelsToTwipsY(height - 2 * border), pixelsToTwipsX(maxWidth - 2 * border), factor);
        PicArtikel_->move(border, border);
        PicFrame_->resize(std::min(maxWidth, PicArtikel_->width() + 2 * border), height);
    }
    placeDetailsLabels();
}

void ArticleDetails::placeDetailsLabels()
{
    // Labels start 6 pixels right of the frame, so they follow its width as fitted by
    // fitDetailsPicture.
    const int left = PicFrame_->x() + PicFrame_->width() + 6;
    const int right = right_;
    const int bottom = bottom_;
    // Only the rows shown take a line; when the details are low they move up (next to
    // the empty title line) and close up a little, so no value is ever hidden by the grid.
    QList<int> shown;
    for (int i = 0; i < 5; ++i) {
        if (i == 0 ? seriesShown_ : propertyShown_[i])
            shown << i;
    }
    // The names take what the longest shown name needs (at most 150) and leave the values
    // at least minimumValueWidth.
    int klasseWidth = 40;
    // Example: names measuring 70 and 110 pixels give 118, which stays unless the 150 cap or the
    // room left for values is smaller. With no row shown it stays 40.
    for (int i : shown)
        klasseWidth = std::max(klasseWidth, lblKlasse_[i]->fontMetrics().horizontalAdvance(lblKlasse_[i]->text()) + 8);
    klasseWidth = std::min({klasseWidth, 150, std::max(40, right - left - 6 - minimumValueWidth)});
    const int waardeLeft = left + klasseWidth + 6;
    // Rows level with the picture buttons at the top right stop short of them; when that
    // would leave a value too little room, the rows start below the buttons instead.
    int buttonsLeft = right;
    // Only wanted buttons narrow the rows; with none wanted, buttonsLeft stays at the right edge.
    for (QToolButton* b : {btnLevertijd_, btnSerietek_, btnLijntek_}) {
        if (b->property("wanted").toBool())
            buttonsLeft = std::min(buttonsLeft, b->x() - 6);
    }
    // The line drawing button's bottom is taken as the bottom of the button row, whether or not
    // that button is wanted.
    const int buttonsBottom = btnLijntek_->y() + btnLijntek_->height();
    // Rows start 30 pixels below articleTop, past the title, unless the value column next to the
    // buttons would be narrower than minimumValueWidth.
    int top = buttonsLeft - waardeLeft < minimumValueWidth ? buttonsBottom + 4 : articleTop + 30;
    int rowHeight = 22;
    // When the rows do not fit above bottom, they start at the title line and share the height: 5
    // rows with 80 pixels give 16, raised to the floor of 18.
    if (top + int(shown.size()) * rowHeight > bottom) {
        top = articleTop + 4;
        rowHeight = std::max(18, (bottom - top) / std::max<int>(1, int(shown.size())));
    }
    // The title runs from the picture to the buttons and is at least 40 wide.
    lblTitel_[0]->setGeometry(left, articleTop + 4, std::max(40, buttonsLeft - left), 20);
    for (int i = 0; i < 5; ++i) {
        // Shown rows are packed into consecutive slots; hidden rows keep their own index.
        const int slot = shown.contains(i) ? int(shown.indexOf(i)) : i;
        const int rowTop = top + slot * rowHeight;
        lblKlasse_[i]->setGeometry(left, rowTop, klasseWidth, std::min(20, rowHeight - 1));
        // A row starting above the buttons' bottom stops at the buttons; lower rows run to the
        // right edge.
        const int waardeRight = rowTop < buttonsBottom ? buttonsLeft : right;
        lblWaarde_[i]->setGeometry(waardeLeft, rowTop, std::max(30, waardeRight - waardeLeft), std::min(20, rowHeight - 1));
    }
    // The remark shows whole lines only; what does not fit ends in an ellipsis and the
    // whole remark is the tooltip. Without room for one line it is not shown at all.
    const int remarkTop = top + int(shown.size()) * rowHeight + 2;
    const int remarkWidth = std::max(60, right - left);
    const QFontMetrics fm = lblTitel_[1]->fontMetrics();
    // Counts the whole lines that fit between the rows and bottom: 50 pixels at a line spacing of
    // 16 give 3. fitTextToLines always gets at least one line, but with none free the label gets
    // height 0.
    const int lines = (bottom - remarkTop) / fm.lineSpacing();
    const FittedText fitted = fitTextToLines(remarkText_, lblTitel_[1]->font(), remarkWidth, std::max(1, lines));
    lblTitel_[1]->setWordWrap(true);
    lblTitel_[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTitel_[1]->setText(fitted.text);
    lblTitel_[1]->setToolTip(fitted.cut ? remarkText_ : QString());
    lblTitel_[1]->setGeometry(left, remarkTop, remarkWidth, lines < 1 ? 0 : fitted.lines * fm.lineSpacing() + 2);
}

void ArticleDetails::lblWaarde_MouseUp(int index, Qt::MouseButton button, const QPoint& pos)
{
    // Only a visible colour value (type 6) in rows 1 to 4 reacts; the series row never does.
    if (index < 1 || index > 4 || propertyType_[index] != 6 || !lblWaarde_[index]->isVisible())
        return;
    // The left and right buttons both open the fan at the click's screen position.
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    host_.openColourFan(index, lblWaarde_[index]->mapToGlobal(pos));
}

void ArticleDetails::cmdOther_Click(int index)
{
    QString cols = columnlayout::ReeksDef(Table_->objectName());
    // Qualifies ArtikelNr because the join with Additionals below has a column of that name too;
    // the alias keeps the grid's column name.
    ReplaceText(cols, QStringLiteral("ArtikelNr"), QStringLiteral("Products.ArtikelNr AS ArtikelNr"));
    // The related lists are built from products_'s current row, and an empty grid means no article
    // was found to build from.
    if (Data1_->recordCount() == 0) {
        msgBox(QStringLiteral("Er is geen artikel gevonden"), MsgIcon::Warning);
        return;
    }
    if (!products_ || !products_->hasCurrent())
        return;
    WaitCursor hourglass;
    // Repainting before the queries lets the window redraw while they run.
    if (host_.mainWindow)
        host_.mainWindow->repaint();
    const QString article = QString::number(numberOf(products_->value(QStringLiteral("ArtikelNr"))));
    // Additional articles list the article itself with quantity 1, plus each complement with its
    // stored quantity; column 0, the quantity, gets room for seven characters.
    if (index == 0) {
        // The article's own quantity is the number 1, not the text '1': the UNION then
        // merges it with a stored quantity of 1 (an article listed as its own complement)
        // instead of listing the article twice.
        Data1_->setRecordSource(QStringLiteral("SELECT 1 AS Aantal, ") + cols + QStringLiteral(" FROM Products ") +
                                QStringLiteral("WHERE Products.ArtikelNr = ") + article + QStringLiteral(" UNION ") +
                                QStringLiteral("SELECT Aantal, ") + cols + QStringLiteral(" FROM Products, Additionals ") +
                                QStringLiteral("WHERE (Additionals.ArtikelNr = ") + article +
                                QStringLiteral(" AND Products.ArtikelNr = Additionals.ComplementNummer)"));
        Data1_->refresh();
        Table_->SetColumnWidth();
        Table_->setColumnWidth(0, Table_->fontMetrics().horizontalAdvance(QStringLiteral("xxxxxxx")));
    } else if (index == 1) {
        // If the article has no alternatives, the previous grid source is restored, so the grid
        // keeps what it listed.
        const QString previous = Data1_->recordSource();
        Data1_->setRecordSource(QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM Products ") +
                                QStringLiteral("WHERE ArtikelNr IN (SELECT AlternatiefArtikel ") +
                                QStringLiteral("FROM Alternatives ") + QStringLiteral("WHERE Alternatives.ArtikelNr = ") +
                                article + QStringLiteral(") ORDER BY ProduktGroep, ArtikelNr"));
        Data1_->refresh();
        if (Data1_->recordCount() == 0) {
            msgBox(QStringLiteral("Er is geen alternatief artikel gevonden"), MsgIcon::Warning);
            Data1_->setRecordSource(previous);
            Data1_->refresh();
        }
        Table_->SetColumnWidth();
    }
    PendingError::clear();
}

QString ArticleDetails::illustrationCaption(const QString& articleNumber) const
{
    // The caption uses the drawing of products_'s current row, which after GetArtikel is the
    // sought article.
    const qint64 drawing = products_ && products_->hasCurrent()
                               ? numberOf(products_->value(QStringLiteral("TekeningNummer")))
                               : 0;
    QString title;
    if (drawing > 0 && host_.illustrations()) {
        std::unique_ptr<Recordset> row = host_.illustrations()->openRecordset(
            QStringLiteral("SELECT Titel FROM Illustrations WHERE TekeningNummer = ") + QString::number(drawing),
            Recordset::ForwardOnly, Recordset::ReadOnly);
        if (row && row->hasCurrent() && !row->value(0).isNull())
            title = row->value(0).toString().trimmed();
        PendingError::clear();
    }
    // Without a title, or with a stored literal "null", the caption falls back to the article
    // number passed in.
    if (title.isEmpty() || title == QLatin1String("null"))
        return QStringLiteral("Vandrel Nummer = ") + articleNumber;
    return QStringLiteral("Illustratie = ") + title;
}

ViewerContext ArticleDetails::viewerContext()
{
    ViewerContext c;
    // The context hands the viewer both databases, the main window and a callback that loads an
    // article, so a hotspot can jump straight to it.
    c.illustrationDb = host_.illustrations();
    c.catalogDb = host_.catalog();
    c.mainWindow = host_.mainWindow;
    // The callback captures this, so it must not be called after this object is destroyed. Only a
    // found article switches the host to the details view and renames the caption.
    c.getArtikel = [this](const QString& number) {
        const bool found = GetArtikel(number);
        if (found) {
            host_.showDetailsView();
            // The caption bar names what the details now list: the illustration the
            // hotspot led to, not the article list left behind.
            host_.setGroupCaption(illustrationCaption(number));
        }
        return found;
    };
    return c;
}

} // namespace vandrel
