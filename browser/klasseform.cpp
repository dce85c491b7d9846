/*
 * Lets the user select articles by the classifying properties of a product group. Form_Load fills
 * the group combo from a groups recordset held in groups_, keeping combo positions and recordset
 * rows in the same order. Choosing a group moves that recordset, and MoveCompleted rebuilds
 * propertyCount panels from the group's row, each with a value list and exact, tolerance or ignore
 * options. showSelection turns every panel into a PropertyChoice, gets one condition per panel
 * from classificationquery and fills the host's article list with the result. The filling_ and
 * moving_ flags keep combo signals and re-entry from rebuilding the panels half-way.
 */
#include "browser/klasseform.h"

#include "app/core/events.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "browser/articlelisthost.h"
#include "browser/classificationquery.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/listfailure.h"
#include "catalogdb/database.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vandrel {

namespace cq = classificationquery;

namespace {

// Each value list carries the field it selects on under this property; showSelection compares it
// with colourField to know whether the list holds colour codes.
const char* const tagProperty = "Tag";
const QString colourField = QStringLiteral("Kleurnaam");
const QString searchTitle = QStringLiteral("Zoeken op klassificaties");
const QString selectTitle = QStringLiteral("Selecteren met klassificaties");

// Values of KlassificatieType_n that MoveCompleted treats as a colour property and a text
// property; other non-zero types are numeric.
constexpr int colourType = 6;
constexpr int textType = 5;

} // namespace

KlasseForm::KlasseForm(ArticleListHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), label1_(new QLabel(QStringLiteral("Selecteer een productgroep:"), this)),
      cmbGroep_(new QComboBox(this))
{
    setObjectName(QStringLiteral("KlasseForm"));
    setWindowTitle(QStringLiteral("Selecteren op klassificerende eigenschappen"));
    label1_->setObjectName(QStringLiteral("Label1"));
    cmbGroep_->setObjectName(QStringLiteral("cmbGroep"));
    cmbGroep_->setMinimumWidth(360);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(cmbGroep_);
    auto* grid = new QGridLayout;
    // Two panels per row: panel k sits at row k / 2, column k % 2, so panel 3 lands at row 1,
    // column 1.
    for (int k = 0; k < propertyCount; ++k) {
        buildPanel(k);
        grid->addWidget(panels_[k].frame, k / 2, k % 2);
    }
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QString captions[] = {QStringLiteral("&Toon selectie"), QStringLiteral("&Sluiten")};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(captions[i], this);
        // Gives Command10 for "Toon selectie" (index 0) and Command11 for "Sluiten" (index 1),
        // matching Command1_Click.
        b->setObjectName(QStringLiteral("Command1%1").arg(i));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    layout->addLayout(buttons);

    // While Form_Load sets filling_, the clear, add and select calls do not reach cmbGroep_Click;
    // Form_Load calls MoveCompleted itself once the combo is complete.
    connect(cmbGroep_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_)
            cmbGroep_Click();
    });
}

KlasseForm::~KlasseForm() = default;

// Creates panel k's group box, editable value list, tolerance slider and three options. Its
// widgets only appear once MoveCompleted shows a panel for a property.
void KlasseForm::buildPanel(int k)
{
    Panel& p = panels_[k];
    p.frame = new QGroupBox(this);
    p.frame->setObjectName(QStringLiteral("fraKlasse%1").arg(k));
    p.list = new QComboBox(p.frame);
    p.list->setObjectName(QStringLiteral("cmbKlasse%1").arg(k));
    p.list->setEditable(true);
    p.list->setInsertPolicy(QComboBox::NoInsert);
    p.list->setMinimumWidth(200);
    // The tooltip follows the text, so a value too long for the box can still be read.
    connect(p.list, &QComboBox::currentTextChanged, p.list, &QWidget::setToolTip);

    p.slider = new QSlider(Qt::Horizontal, p.frame);
    p.slider->setObjectName(QStringLiteral("Slider1%1").arg(k));
    // The slider is a tolerance of 0 to 25 percent, starting at 10.
    p.slider->setRange(0, 25);
    p.slider->setValue(10);
    p.slider->setPageStep(5);
    p.slider->setTickInterval(5);
    p.slider->setTickPosition(QSlider::TicksBelow);
    p.slider->setToolTip(QStringLiteral("Afwijking waarde tot max. 25%"));
    // Mouse tracking delivers mouse moves without a pressed button, so eventFilter can keep the
    // tooltip on the current percentage.
    p.slider->setMouseTracking(true);
    p.slider->installEventFilter(this);

    const QString captions[] = {QStringLiteral("Exacte vergelijking"), QStringLiteral("% tolerantie:"),
                                QStringLiteral("Negeer klassificatie")};
    p.group = new QButtonGroup(p.frame);
    for (int j = 0; j < 3; ++j) {
        // Button ids run as 3 * k + j over all panels, so id / 3 gives the panel and id % 3 the
        // option; panel 2's tolerance option gets id 7.
        const int index = 3 * k + j;
        p.options[j] = new QRadioButton(captions[j], p.frame);
        p.options[j]->setObjectName(QStringLiteral("optKlasse%1").arg(index));
        p.group->addButton(p.options[j], index);
    }
    p.options[0]->setChecked(true);
    // idToggled also fires for the button being unchecked; only the newly checked one is passed
    // on.
    connect(p.group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            optKlasse_Click(id);
    });

    auto* g = new QGridLayout(p.frame);
    g->addWidget(p.list, 0, 0, 1, 2);
    g->addWidget(p.options[0], 1, 0, 1, 2);
    g->addWidget(p.options[1], 2, 0);
    g->addWidget(p.slider, 2, 1);
    g->addWidget(p.options[2], 3, 0, 1, 2);
}

// Reads the product groups into the combo and shows the first group's panels. A read error is
// reported, but the form stays open with an empty combo.
void KlasseForm::Form_Load()
{
    Database* db = host_.illustrationDatabase();
    FirstEngineError failure;
    // groups_ stays null when the illustration database is missing or closed, and no message is
    // shown in that case.
    if (db && db->isOpen())
        groups_ = db->openRecordset(cq::groupQuery(), Recordset::Dynaset);
    if (!groups_ && failure.note()) {
        PendingError::clear();
        msgBox(QStringLiteral("De productgroepen kunnen niet worden gelezen:") + QStringLiteral("\r\n\r\n") +
                   failure.error().text,
               MsgIcon::Critical, MsgButtons::Ok, searchTitle);
    }
    filling_ = true;
    cmbGroep_->clear();
    if (groups_) {
        for (bool row = groups_->moveFirst(); row && groups_->hasCurrent(); row = groups_->moveNext())
            cmbGroep_->addItem(groups_->value(QStringLiteral("GroepOmschrijving")).toString(),
                               groups_->value(QStringLiteral("ProduktGroep")).toString().trimmed().toInt());
        // Back to the first row, so the recordset's position matches combo index 0 chosen next.
        groups_->moveFirst();
    }
    cmbGroep_->setCurrentIndex(cmbGroep_->count() > 0 ? 0 : -1);
    filling_ = false;
    MoveCompleted();
}

void KlasseForm::cmbGroep_Click()
{
    // An empty combo text or no groups recordset leaves the panels as they are.
    if (cmbGroep_->currentText().isEmpty() || !groups_)
        return;
    // The list holds one entry per group row in the same order, so the position finds
    // the row even when one code is the prefix of another.
    const int index = cmbGroep_->currentIndex();
    // A position the recordset cannot take leaves the panels showing the previous group.
    if (index < 0 || !groups_->setAbsolutePosition(index))
        return;
    MoveCompleted();
}

// Rebuilds every panel from the current group row: it hides panels of unused properties and fills
// the others' value lists, options and slider. It returns at once while already running or while
// the combo is being filled.
void KlasseForm::MoveCompleted()
{
    if (moving_ || filling_)
        return;
    moving_ = true;
    WaitCursor wait;
    const bool hasRow = groups_ && groups_->hasCurrent();
    // With no current row, every type below is null and every panel is hidden.
    const QString code = hasRow ? groups_->value(QStringLiteral("ProduktGroep")).toString().trimmed() : QString();
    // A value list that cannot be read is said so once, not shown as a property without values.
    EngineError failure;
    for (int k = 0; k < propertyCount; ++k) {
        Panel& p = panels_[k];
        const int n = k + 1;
        const QVariant type = hasRow ? groups_->value(QStringLiteral("KlassificatieType_%1").arg(n)) : QVariant();
        // A null or zero type means the group has no property n, so its panel is hidden.
        if (type.isNull() || type.toInt() == 0) {
            p.frame->setTitle(QString());
            // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
            // for a moment to clear the Ignore option of the hidden panel.
            p.group->setExclusive(false);
            p.options[2]->setChecked(false);
            p.group->setExclusive(true);
            p.frame->hide();
            p.list->hide();
            for (QRadioButton* o : p.options)
                o->hide();
            continue;
        }
        p.frame->setTitle(groups_->value(QStringLiteral("KlassificatieNaam_%1").arg(n)).toString());
        p.frame->show();
        p.list->show();
        for (QRadioButton* o : p.options)
            o->show();

        const bool colour = type.toInt() == colourType;
        p.values.reset();
        // Cleared before each panel's query, so the check below sees only an error of this panel's
        // query.
        PendingError::clear();
        if (colour) {
            Database* illustration = host_.illustrationDatabase();
            Database* catalog = host_.catalogDatabase();
            if (illustration && catalog)
                p.values = illustration->openRecordset(cq::colourValuesQuery(code, n, catalog->name()),
                                                       Recordset::Dynaset);
        } else if (Database* catalog = host_.catalogDatabase()) {
            p.values = catalog->openRecordset(cq::valuesQuery(code, n), Recordset::Dynaset);
        }
        // Only the first failing panel's error is kept, so the message after the loop appears once
        // for all panels.
        if (!p.values && PendingError::isSet() && !failure.isSet())
            failure = PendingError::get();
        PendingError::clear();
        // Colours are chosen by their code, so only the listed names can be taken.
        p.list->setEditable(!colour);
        p.list->setProperty(tagProperty, colour ? colourField : QStringLiteral("Klassificatie_%1").arg(n));
        // A list with rows gets its values and shows the first one; a list without rows, or one
        // that could not be read, is emptied.
        if (p.values && p.values->hasCurrent()) {
            fillValueList(k);
            p.list->setCurrentIndex(0);
        } else {
            p.list->clear();
        }

        const bool text = type.toInt() == textType;
        // For text properties the middle option becomes a "contains" search and the slider is
        // hidden, since a percentage has no meaning for text.
        p.options[1]->setText(text ? QStringLiteral("Bevat deze tekst") : QStringLiteral(" tolerantie:"));
        // A percentage of a packed colour code would pick unrelated colours: colours
        // compare exactly.
        p.options[1]->setEnabled(!colour);
        p.slider->setVisible(!text && !colour);
        // Colour panels start on exact, all others on tolerance. optKlasse_Click is called
        // directly because setChecked on an option that is already checked emits no toggle, and
        // the list's enabled state must still be set.
        const int chosen = colour ? 0 : 1;
        p.options[chosen]->setChecked(true);
        optKlasse_Click(3 * k + chosen);
    }
    moving_ = false;
    if (failure.isSet())
        msgBox(QStringLiteral("De waarden van de klassificaties kunnen niet worden gelezen:") +
                   QStringLiteral("\r\n\r\n") + failure.text,
               MsgIcon::Critical, MsgButtons::Ok, searchTitle);
}

// Fills panel k's list from its values recordset. With two or more fields, the second field
// becomes the item data, cut to 32 bits; colour lists keep their codes there.
void KlasseForm::fillValueList(int k)
{
    Panel& p = panels_[k];
    p.list->clear();
    Recordset& rs = *p.values;
    const bool withData = rs.fieldCount() > 1;
    for (bool row = rs.moveFirst(); row && rs.hasCurrent(); row = rs.moveNext()) {
        if (withData)
            p.list->addItem(rs.value(0).toString(), qint32(rs.value(1).toLongLong()));
        else
            p.list->addItem(rs.value(0).toString());
    }
}

void KlasseForm::optKlasse_Click(int index)
{
    // The Ignore option (id % 3 == 2) disables the panel's list; id 5, for example, disables panel
    // 1's list.
    panels_[index / 3].list->setEnabled(index % 3 != 2);
}

bool KlasseForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        if (auto* s = qobject_cast<QSlider*>(watched))
            s->setToolTip(QStringLiteral("Afwijking tot max. %1%").arg(s->value()));
    return QWidget::eventFilter(watched, event);
}

void KlasseForm::Command1_Click(int index)
{
    if (index == 0)
        showSelection();
    else if (index == 1)
        close();
}

// Builds the selection from every panel and shows it in the host's list. It stops with a warning
// when a numeric tolerance has no number or when no panel yields a condition.
void KlasseForm::showSelection()
{
    WaitCursor wait;
    QStringList conditions;
    for (int k = 0; k < propertyCount; ++k) {
        const Panel& p = panels_[k];
        cq::PropertyChoice c;
        c.shown = !p.frame->isHidden();
        c.listEnabled = p.list->isEnabled();
        c.comparison = p.options[0]->isChecked()   ? cq::Comparison::Exact
                       : p.options[1]->isChecked() ? cq::Comparison::Tolerance
                                                   : cq::Comparison::Ignore;
        // A visible slider marks a numeric property, since MoveCompleted hides it for text and
        // colour properties.
        c.numeric = !p.slider->isHidden();
        c.tolerance = p.slider->value();
        const bool colourList = p.list->property(tagProperty).toString() == colourField;
        if (colourList && c.listEnabled)
            c.value = p.list->currentIndex() >= 0 ? QString::number(p.list->currentData().toInt()) : QString();
        else
            c.value = p.list->currentText();
        // A numeric tolerance comparison needs a value that starts with a number; otherwise the
        // user is sent back to that panel's list.
        if (c.shown && c.listEnabled && c.comparison == cq::Comparison::Tolerance && c.numeric &&
            !cq::hasLeadingNumber(c.value)) {
            msgBox(QStringLiteral("Vul bij '") + p.frame->title() +
                       QStringLiteral("' een getal in voor de vergelijking met tolerantie."),
                   MsgIcon::Warning, MsgButtons::Ok, searchTitle);
            p.list->setFocus();
            return;
        }
        // Properties are numbered from 1 in the query, one higher than the panel index; a panel
        // that yields no condition is left out.
        const QString condition = cq::propertyCondition(k + 1, c);
        if (!condition.isEmpty())
            conditions << condition;
    }
    if (conditions.isEmpty()) {
        msgBox(QStringLiteral("FOUT: U dient tenminste één klassificatie te selecteren voor de selectie.") +
                   QStringLiteral("\r\n") +
                   QStringLiteral("Als u alle artikelen uit deze Productgroep wilt kiezen, gebruik dan de inhoudsopgave."),
               MsgIcon::Warning, MsgButtons::Ok, searchTitle);
        return;
    }
    if (!groups_ || !groups_->hasCurrent()) // conditions come only from a group's panels
        return;
    // The untrimmed code goes into the statement; only the caption below trims it.
    const QString code = groups_->value(QStringLiteral("ProduktGroep")).toString();
    const QString statement = cq::selectionStatement(columnlayout::ReeksDef(QStringLiteral("Table3")), code, conditions);

    host_.showListView();
    DataControl* data = host_.listData();
    data->setRecordSource(statement);
    // The status line names this selection, not the search that filled the list before.
    const QVariant groupName = groups_->value(QStringLiteral("GroepOmschrijving"));
    data->setCaption(QStringLiteral("Klassificatie = ") +
                     (groupName.isNull() ? code.trimmed() : groupName.toString().trimmed()));
    FirstEngineError failure;
    // Three outcomes: an engine error empties the list and is reported, an empty result is only
    // warned about, and rows found get their column widths set.
    if (!data->refresh() && failure.note()) {
        showListFailure(*data, data->caption(), QStringLiteral("De selectie kan niet worden uitgevoerd."),
                        failure.error(), selectTitle);
    } else if (data->recordCount() == 0) {
        msgBox(QStringLiteral("Er zijn geen artikelen gevonden die aan de gestelde criteria voldoen. "
                              "Probeer het opnieuw met andere waarden."),
               MsgIcon::Warning, MsgButtons::Ok, selectTitle);
    } else {
        host_.listGrid()->SetColumnWidth();
    }
    // Focus goes back to the group combo in every outcome, ready for another selection.
    cmbGroep_->setFocus();
}

} // namespace vandrel
