/*
 * Shows the colours of the current series' colour fan as a window of clickable swatches, and turns
 * a click on one into an article list of that colour. Form_Load reads the fan number from the
 * host. It then reads the fan's name and its colour rows from the illustration database and builds
 * one label per colour, coloured from its code, before sizing the swatches and the window. A left
 * click on a swatch reaches eventFilter, which calls Label1_Click. That method points the host's
 * list data at a statement for the code the swatch keeps, then refreshes it. Form_Load has to run
 * before clicks can do anything, since label1_ is the list both sides share.
 */
#include "browser/frmkleuren.h"

#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "browser/articlelisthost.h"
#include "browser/classificationquery.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/listfailure.h"
#include "catalogdb/database.h"

#include <QLabel>
#include <QMouseEvent>

#include <cmath>

namespace vandrel {

namespace cq = classificationquery;

namespace {
// Name of the dynamic property under which each swatch keeps its colour code, so Label1_Click can
// read the code back from the label.
const char* const codeProperty = "KleurCode";
// Room the window manager takes in a title bar besides the title (icon, buttons).
constexpr int titleBarButtonsWidth = 110;
}

// host_ is kept as a reference, so the host must outlive this window; Qt::Window makes it a
// top-level window even though it has a parent.
FrmKleuren::FrmKleuren(ArticleListHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host)
{
    setObjectName(QStringLiteral("frmKleuren"));
}

// Returns false, after closing the window, when there is no numeric fan, no open illustration
// database, or a query failed with an engine error; otherwise builds the swatches and returns
// true.
bool FrmKleuren::Form_Load()
{
    bool ok = false;
    const QVariant fanValue = host_.seriesColourFan();
    // A null value never calls toLongLong, so ok stays false; a null fan is therefore rejected
    // exactly like text that is not a number.
    const qint64 fan = fanValue.isNull() ? 0 : fanValue.toLongLong(&ok);
    Database* db = host_.illustrationDatabase();
    // The details only offer the fan for a series with one; anything else has nothing to show.
    if (!ok || !db || !db->isOpen()) {
        close();
        return false;
    }
    WaitCursor wait;
    // Made before the queries so it notes only an error raised by the two openRecordset calls
    // below, not an older pending one.
    FirstEngineError failure;
    const QString fanText = QString::number(fan);
    std::unique_ptr<Recordset> scheme =
        db->openRecordset(QStringLiteral("SELECT * FROM ColorSchemes WHERE KleurenWaaier = ") + fanText);
    // The title is the fan's name from its first scheme row, or empty when the fan has no scheme
    // row.
    setWindowTitle(scheme && scheme->hasCurrent() ? scheme->value(QStringLiteral("Waaiernaam")).toString() : QString());

    // Deletes swatches from an earlier load, so loading again does not pile new labels on top of
    // old ones.
    qDeleteAll(label1_);
    label1_.clear();
    std::unique_ptr<Recordset> colours = db->openRecordset(
        QStringLiteral("SELECT * FROM ColorSpecifications WHERE KleurenWaaier = ") + fanText +
        QStringLiteral(" ORDER BY KleurCode"));
    QFont swatchFont = font();
    swatchFont.setPointSizeF(7);
    // A fan that cannot be read is no fan without colours.
    if ((!scheme || !colours) && failure.note()) {
        PendingError::clear();
        msgBox(QStringLiteral("De kleurenwaaier kan niet worden gelezen:") + QStringLiteral("\r\n\r\n") +
                   failure.error().text,
               MsgIcon::Critical);
        close();
        return false;
    }
    if (colours) {
        // Stops at the first move that fails or when no row is current, so an empty recordset
        // gives no swatches.
        for (bool row = colours->moveFirst(); row && colours->hasCurrent(); row = colours->moveNext()) {
            const QVariant codeValue = colours->value(QStringLiteral("KleurCode"));
            // A null code becomes 0, which still gets a swatch of its own.
            const qint64 code = codeValue.isNull() ? 0 : codeValue.toLongLong();
            const QVariant nameValue = colours->value(QStringLiteral("KleurNaam"));
            // A name stored as the text "null" is an unknown colour, as in the details.
            const QString name = nameValue.isNull()                        ? QStringLiteral("......")
                                 : nameValue.toString() == QLatin1String("null") ? QStringLiteral("Onbekend")
                                                                                 : nameValue.toString();
            auto* swatch = new QLabel(name, this);
            // Names run from 1 in load order (Label1_1, Label1_2, ...), following the ORDER BY on
            // KleurCode.
            swatch->setObjectName(QStringLiteral("Label1_%1").arg(label1_.size() + 1));
            swatch->setProperty(codeProperty, code);
            swatch->setToolTip(name);
            swatch->setFont(swatchFont);
            swatch->setAlignment(Qt::AlignCenter);
            swatch->setWordWrap(true);
            swatch->setAutoFillBackground(true);
            QPalette p = swatch->palette();
            p.setColor(QPalette::Window, cq::packedColour(code));
            p.setColor(QPalette::WindowText, cq::textColourOn(code));
            swatch->setPalette(p);
            swatch->setCursor(Qt::PointingHandCursor);
            // Routes the swatch's mouse events through eventFilter, which turns a left-button
            // release into a click.
            swatch->installEventFilter(this);
            label1_ << swatch;
        }
    }

    // The layout gives each swatch's position in twips in the same order as label1_, plus the
    // client size.
    const cq::FanLayout layout = cq::fanLayout(int(label1_.size()));
    // The swatches grow, all by one factor, until the longest word of a colour name fits
    // on one; the window is at least wide enough for its title.
    const QFontMetrics swatchMetrics(swatchFont);
    int widestWord = 0;
    for (const QLabel* swatch : std::as_const(label1_)) {
        for (const QString& word : swatch->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            widestWord = std::max(widestWord, swatchMetrics.horizontalAdvance(word));
    }
    // Example: a widest word of 52 px and a swatch of 40 px give grow = (52 + 8) / 40 = 1.5, so
    // every position and size is multiplied by 1.5; 8 px leaves room around the word, and the
    // factor never drops below 1.
    const double grow = std::max(1.0, (widestWord + 8.0) / twipsToPixelsX(cq::FanLayout::swatchSize));
    const auto x = [grow](double twips) { return int(std::lround(twipsToPixelsX(twips) * grow)); };
    const auto y = [grow](double twips) { return int(std::lround(twipsToPixelsY(twips) * grow)); };
    for (qsizetype i = 0; i < label1_.size(); ++i) {
        label1_[i]->setGeometry(x(layout.positions[i].x()), y(layout.positions[i].y()), x(cq::FanLayout::swatchSize),
                                y(cq::FanLayout::swatchSize));
        label1_[i]->show();
    }
    QFont titleFont = font();
    titleFont.setBold(true); // title bars mostly are
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + titleBarButtonsWidth;
    // Fixed size, so the swatch grid cannot be stretched or cut off by resizing.
    setFixedSize(std::max(x(layout.clientWidth()), titleWidth), y(layout.clientHeight()));
    return true;
}

// Only a left-button release on one of the swatches is taken and consumed; any other event or
// object goes on to the base class.
bool FrmKleuren::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const qsizetype index = label1_.indexOf(qobject_cast<QLabel*>(watched));
        if (index >= 0) {
            Label1_Click(int(index));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmKleuren::Label1_Click(int index)
{
    // Guards against an index that no longer matches label1_, for instance after a reload with
    // fewer colours.
    if (index < 0 || index >= label1_.size())
        return;
    const QLabel* swatch = label1_[index];
    WaitCursor wait;
    pumpEvents();
    const QString statement = cq::colourStatement(columnlayout::ReeksDef(QStringLiteral("Table3")),
                                                  swatch->property(codeProperty).toLongLong());
    host_.showListView();
    DataControl* data = host_.listData();
    data->setRecordSource(statement);
    // The tooltip holds the colour name as shown on the swatch, including the "......" and
    // "Onbekend" replacements.
    data->setCaption(QStringLiteral("Kleur = ") + swatch->toolTip());
    FirstEngineError failure;
    // Only a failed refresh with a noted engine error is reported; showListFailure then empties
    // the list and names the failure in the status line.
    if (!data->refresh() && failure.note()) {
        showListFailure(*data, data->caption(), QStringLiteral("De selectie kan niet worden uitgevoerd."),
                        failure.error());
        return;
    }
    // Reached after a successful refresh, and also after a failed one that left no engine error
    // pending.
    host_.listGrid()->SetColumnWidth();
    host_.listGrid()->setFocus();
}

} // namespace vandrel
