/*
 * Runs the catalog's main window: a group tree on the left and, on the right, either the article
 * list (`Table3_` over `Data3_`) or the details view (`ArticleDetails` with `Table_` over
 * `Data1_`), separated by two draggable splitter bars. The menus and the toolbar pass numbered
 * indices to one handler per menu. Toolbar buttons mirror the enabled state of their menu entries
 * and run only what an enabled entry allows. `Form_Load` reads the settings and the group tree,
 * opens the databases through the optional `services_` callbacks, checks layouts, reads the list,
 * then offers an unfinished or first import and the update reminder. `db_` is emptied whenever the
 * databases close (import, reorganisation, unload); every callback reads it at call time. An
 * app-wide event filter looks after each click or key for another seat's catalog change.
 * `runningImport_` ties closing the window to a running import.
 */
#include "browser/frmartinfo.h"

#include "app/core/celltext.h"
#include "app/core/cp1252.h"
#include "app/core/events.h"
#include "app/core/helpers.h"
#include "app/core/helpsystem.h"
#include "app/core/infoform.h"
#include "app/core/privateprofile.h"
#include "app/core/quickpak.h"
#include "app/core/sharedstate.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "browser/articlesearcher.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/listfailure.h"
#include "browser/groupfile.h"
#include "browser/listoutput.h"
#include "browser/digiform.h"
#include "browser/drawform.h"
#include "browser/databasesettingsform.h"
#include "browser/frmkleuren.h"
#include "browser/grouptree.h"
#include "browser/klasseform.h"
#include "browser/listexport.h"
#include "browser/numberpattern.h"
#include "browser/sqlquote.h"
#include "browser/textfit.h"
#include "catalogdb/documentfetch.h"
#include "exchange/officevalues.h"
#include "exchange/seatmigration.h"
#include "catalogdb/engineselection.h"
#include "browser/recordsetmodel.h"
#include "browser/splitterbar.h"
#include "browser/windowsurface.h"
#include "catalogdb/catalogopen.h"
#include "catalogdb/database.h"
#include "catalogdb/catalogreorganisation.h"
#include "catalogdb/scanfile.h"
#include "exchange/catalogimport.h"
#include "exchange/importrecord.h"
#include "exchange/importwindow.h"
#include "exchange/updatefiles.h"
#include "printing/printdevice.h"
#include "printing/qtprintdevice.h"

#include <QAction>
#include <tuple>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <optional>

namespace vandrel {

namespace {

constexpr int headerTop = 40;      // "Inhoudsopgave" and "Productinformatie"
constexpr int headerHeight = 26;

// Unlike `std::clamp`, this is defined when `b` < `a`: a value below `a` gives `a`, and only then
// is `b` checked. Example: `clamp(50, 100, 40)` is 100, and `clamp(120, 100, 40)` is 40.
int clamp(int v, int a, int b)
{
    // As the window has always clamped: a below a, b above b, even when b < a.
    if (v < a)
        return a;
    if (v > b)
        return b;
    return v;
}

// The background tile has three diagonals. The two short lines end at 23 and start at 24, so they
// run on into the neighbouring tiles and the pattern joins seamlessly when repeated.
QPixmap backgroundTile()
{
    QPixmap tile(48, 48);
    tile.fill(QColor(0xD8, 0xDE, 0xE6));
    QPainter p(&tile);
    p.setPen(QColor(0xCF, 0xD6, 0xE0));
    p.drawLine(0, 47, 47, 0);
    p.drawLine(0, 23, 23, 0);
    p.drawLine(24, 47, 47, 24);
    return tile;
}

// Drawn at run time at 24 by 24 pixels, the icon size `createToolbar` sets.
QIcon printerIcon()
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(7, 2, 10, 7);
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(3, 8, 18, 9, 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(7, 14, 10, 8);
    p.setPen(QColor(120, 120, 120));
    p.drawLine(9, 17, 15, 17);
    p.drawLine(9, 19, 15, 19);
    return QIcon(pm);
}

// A page with a coloured round badge holding one white letter; used to tell the new-order and
// new-quotation buttons apart.
QIcon letterIcon(const QString& letter, const QColor& colour)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(4, 2, 15, 20);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(11, 12, 11, 11));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(11, 12, 11, 11), Qt::AlignCenter, letter);
    return QIcon(pm);
}

} // namespace

// Order matters. The toolbar is built after the menus because each button looks up its menu entry
// by name to follow its enabled state. `refreshDocumentMenus` runs last because it enables toolbar
// buttons as well as menu entries. Closing does not delete the window; the destructor still
// unloads it if no close did.
FrmArtinfo::FrmArtinfo(MainWindowServices services)
    : services_(std::move(services)), catalogWatch_(services_.catalogWatchIntervalMs)
{
    setObjectName(QStringLiteral("FrmArtinfo"));
    setWindowTitle(QStringLiteral("Vandrel Interactieve Catalogus"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    createControls();
    createMenus();
    createToolbar();
    refreshDocumentMenus();
    resize(twipsToPixelsX(9660), twipsToPixelsY(7575));
    installHelpKey();
}

FrmArtinfo::~FrmArtinfo()
{
    if (!unloaded_)
        Form_Unload();
}

// Builds the widgets on the tiled surface and wires them up. The details view and the searcher
// reach the window only through the lambdas given to them.
void FrmArtinfo::createControls()
{
    surface_ = new WindowSurface(this);
    setCentralWidget(surface_);
    surface_->setTile(backgroundTile()); // Image1
    // While a mouse button is held on the surface, `Form_Resize` does nothing, so a drag is not
    // laid out from under the user.
    connect(surface_, &WindowSurface::mouseHeldChanged, this, [this](bool held) { mouseHeld_ = held; });

    CmbZoek_ = new QComboBox(surface_);
    CmbZoek_->setObjectName(QStringLiteral("CmbZoek"));
    CmbZoek_->setGeometry(12, 8, 150, 24);
    TxtZoek_ = new QLineEdit(surface_);
    TxtZoek_->setObjectName(QStringLiteral("TxtZoek"));
    TxtZoek_->setGeometry(170, 8, 400, 24);
    TxtZoek_->setPlaceholderText(QStringLiteral("Zoektekst, Enter om te zoeken"));
    // Enter is passed as key code 13, the only code `TxtZoek_KeyPress` reacts to.
    connect(TxtZoek_, &QLineEdit::returnPressed, this, [this] { TxtZoek_KeyPress(13); });
    // The mode list is chosen from, never typed into: Qt's keyboard search (typing "K"
    // picks "Klassificatie") is swallowed in eventFilter, in the box and in its pop-up.
    CmbZoek_->setEditable(false);
    CmbZoek_->installEventFilter(this);
    CmbZoek_->view()->installEventFilter(this);
    // `activated` is emitted only for the user's own choice, not for `setCurrentText` during
    // loading, so `Form_Load` starts no search.
    connect(CmbZoek_, &QComboBox::activated, this, [this] { CmbZoek_Click(); });

    // The two section headers share one look; `eventFilter` later makes one of them bold according
    // to the tree's focus.
    const auto header = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, surface_);
        l->setObjectName(name);
        l->setAutoFillBackground(true);
        l->setContentsMargins(6, 0, 6, 0);
        l->setStyleSheet(QStringLiteral("background: #33506e; color: white; border: 1px solid #23384f;"));
        return l;
    };
    HdrInhoud_ = header(QStringLiteral("HdrInhoud"), QStringLiteral("Inhoudsopgave"));
    HdrProdukt_ = header(QStringLiteral("HdrProdukt"), QStringLiteral("Productinformatie"));
    // The group caption stays grey until `SetGroupColour` finds colours for a chosen main group.
    lblGroep_ = new QLabel(QStringLiteral("Vandrel Interactieve Catalogus"), surface_);
    lblGroep_->setObjectName(QStringLiteral("lblGroep"));
    lblGroep_->setFrameShape(QFrame::Panel);
    lblGroep_->setFrameShadow(QFrame::Sunken);
    lblGroep_->setAutoFillBackground(true);
    lblGroep_->setContentsMargins(6, 0, 6, 0);
    {
        QPalette pal = lblGroep_->palette();
        pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        lblGroep_->setPalette(pal);
    }

    Outline1_ = new GroupTree(surface_);
    // The filter on the tree bolds the matching header when the tree gains or loses focus.
    Outline1_->installEventFilter(this);
    // Every click and key of the window, for noticing another seat's catalog update.
    qApp->installEventFilter(this);
    connect(Outline1_, &GroupTree::leafChosen, this, &FrmArtinfo::chooseGroup);

    // Each bar's routine gets the buttons held and the movement since the last call. With no
    // button held, the routine doubles as the full layout; see `Form_Resize`.
    LblBorder_ = new SplitterBar(QStringLiteral("LblBorder"), Qt::Vertical, surface_);
    LblBorder_->setGeometry(236, articleTop, 6, 300);
    LblBorder_->setRoutine([this](Qt::MouseButtons b, int x, int y) { LblBorder_MouseMove(b, x, y); });
    HdrTable_ = new SplitterBar(QStringLiteral("HdrTable"), Qt::Horizontal, surface_);
    // 245 and 236 are also the positions "restore column view" puts the bars back to.
    HdrTable_->setGeometry(250, 245, 400, 7);
    HdrTable_->setRoutine([this](Qt::MouseButtons b, int x, int y) { HdrTable_MouseMove(b, x, y); });

    ArticleDetails::Host host;
    host.mainWindow = this;
    // The database getters read `db_` when called, so after an import or reorganisation replaces
    // or empties `db_` the details view never holds a stale handle.
    host.catalog = [this] { return db_.catalog; };
    host.illustrations = [this] { return db_.illustrations; };
    host.focusSearchBox = [this] { TxtZoek_->setFocus(); };
    host.setGroupColour = [this](const QString& mainGroup) { SetGroupColour(mainGroup); };
    host.setGroupCaption = [this](const QString& caption) { lblGroep_->setText(caption); };
    host.showDetailsView = [this] { DetailsVisible(true); };
    host.relayout = [this] { Form_Resize(); };
    host.openColourFan = [this](int index, const QPoint& at) { openColourFan(index, at); };
    details_ = new ArticleDetails(surface_, host);
    // These widgets belong to the details view; the window keeps pointers to them only to place
    // them in `layoutHorizontal` and `layoutVertical`.
    PicFrame_ = details_->picFrame();
    btnLevertijd_ = details_->btnLevertijd();
    btnSerietek_ = details_->btnSerietek();
    btnLijntek_ = details_->btnLijntek();
    Table_ = details_->table();
    cmdOther_ = details_->cmdOther();
    Data1_ = details_->data1();

    Table3_ = new ArticleGrid(QStringLiteral("Table3"), surface_);
    Data3_ = new DataControl(QStringLiteral("Data3"), surface_);
    Data3_->setFixedHeight(24);
    Table3_->bind(Data3_);

    connect(Data3_, &DataControl::reposition, this, &FrmArtinfo::Data3_Reposition);
    connect(Data3_, &DataControl::navigatedPastEnd, this, &FrmArtinfo::Data3_PastEnd);
    // A double click on a list row opens that article in the details view, the same as View,
    // Details.
    connect(Table3_, &ArticleGrid::rowDoubleClicked, this, [this] { DMenu_Click(1); });

    ArticleSearcher::Window sw;
    sw.list = Data3_;
    sw.grid = Table3_;
    // As with the details view, the searcher reads the databases through `db_` at call time.
    sw.catalog = [this] { return db_.catalog; };
    sw.illustrations = [this] { return db_.illustrations; };
    sw.products = [this] { return details_->products(); };
    sw.scanFile = [] { return programState().productFile + QStringLiteral("VD-CLNT4.SCN"); };
    sw.showListView = [this] { DMenu_Click(0); };
    sw.focusSearchBox = [this] {
        TxtZoek_->selectAll();
        TxtZoek_->setFocus();
    };
    sw.getArtikel = [this](const QString& number) { return GetArtikel(number); };
    sw.showDetails = [this](bool show) { DetailsVisible(show); };
    sw.openClassification = [this] { openClassification(); };
    searcher_ = std::make_unique<ArticleSearcher>(sw);

    // Both grids store their column layout in the settings when it changes, and both use the one
    // table context menu, which remembers the grid it was opened on.
    for (ArticleGrid* grid : {Table3_, Table_}) {
        connect(grid, &ArticleGrid::columnLayoutChanged, this, [this, grid] { storeGridLayout(grid); });
        connect(grid, &ArticleGrid::contextMenuWanted, this,
                [this, grid](const QPoint& pos, bool sel) { showGridMenu(grid, pos, sel); });
    }

    // The horizontal bar belongs to the details view and is shown by `applyDetailsVisibility`.
    HdrTable_->hide();
}

// Menu entries keep their numbers as object names ("BMenu5", "EMenu7", …); `action()` and the
// toolbar find entries by those names. An entry needing an optional service is disabled when the
// service is absent.
void FrmArtinfo::createMenus()
{
    QMenuBar* bar = menuBar();
    const auto addMenu = [&](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    // One handler per menu array; every entry passes its own index.
    const auto entry = [this](QMenu* menu, const QString& name, const QString& caption, int index,
                              void (FrmArtinfo::*handler)(int), bool enabled) {
        if (caption == QLatin1String("-")) {
            QAction* sep = menu->addSeparator();
            sep->setObjectName(name);
            return sep;
        }
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, handler, index] { (this->*handler)(index); });
        return a;
    };

    QMenu* b = addMenu(QStringLiteral("BMenuMain"), QStringLiteral("&Bestand"));
    entry(b, QStringLiteral("BMenu0"), QStringLiteral("&Modeminstelling..."), 0, &FrmArtinfo::BMenu_Click,
          bool(services_.showCommunicationSettings));
    // Where the databases are (this computer or the office server); its own name, so the
    // numbered entries keep their numbers.
    QAction* databaseSettings = b->addAction(QStringLiteral("Data&base-instelling..."));
    databaseSettings->setObjectName(QStringLiteral("mnuDatabaseSettings"));
    connect(databaseSettings, &QAction::triggered, this,
            [this] { DatabaseSettingsForm::edit(settingsFileName(), this); });
    QAction* toServer = b->addAction(QStringLiteral("Naar de server..."));
    toServer->setObjectName(QStringLiteral("mnuToServer"));
    connect(toServer, &QAction::triggered, this, &FrmArtinfo::mnuToServer_Click);
    QMenu* update = b->addMenu(QStringLiteral("&Update"));
    update->setObjectName(QStringLiteral("BMenu1"));
    QAction* ib = update->addAction(QStringLiteral("via &Orbisnet"));
    ib->setObjectName(QStringLiteral("mnuUpdateIB"));
    // Enabled only when an update service was supplied; `updateReminder` checks this before
    // triggering it.
    ib->setEnabled(bool(services_.startCatalogUpdate));
    connect(ib, &QAction::triggered, this, [this] {
        if (services_.startCatalogUpdate)
            services_.startCatalogUpdate(*this);
    });
    QAction* disk = update->addAction(QStringLiteral("via &Diskette"));
    disk->setObjectName(QStringLiteral("mnuUpdateDISK"));
    disk->setVisible(false);
    connect(disk, &QAction::triggered, this, &FrmArtinfo::mnuUpdateDISK_Click);
    // The entry stays hidden in the menu; its shortcut reaches it.
    auto* diskShortcut = new QAction(QStringLiteral("Update via bestanden"), this);
    diskShortcut->setObjectName(QStringLiteral("mnuUpdateDISKShortcut"));
    diskShortcut->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    diskShortcut->setShortcutContext(Qt::ApplicationShortcut);
    addAction(diskShortcut);
    connect(diskShortcut, &QAction::triggered, this, &FrmArtinfo::mnuUpdateDISK_Click);
    entry(b, QStringLiteral("BMenu2"), QStringLiteral("-"), 2, &FrmArtinfo::BMenu_Click, true);
    QMenu* exports = b->addMenu(QStringLiteral("&Exporteren"));
    exports->setObjectName(QStringLiteral("BMenu3"));
    for (const auto& [name, caption, standard] : {std::tuple{"mnuExportStdASCII", "&Standaard ASCII...", true},
                                                  std::tuple{"mnuExportHuidig", "&Huidig overzicht...", false}}) {
        QAction* a = exports->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, standard] {
            // Which grid is exported is decided at click time from the view shown; the standard
            // export and the current-view export differ only by this flag.
            exportShownList(this, detailsVisible_ ? Table_ : Table3_, Data3_, standard);
        });
    }
    entry(b, QStringLiteral("BMenu4"), QStringLiteral("-"), 4, &FrmArtinfo::BMenu_Click, true);
    entry(b, QStringLiteral("BMenu5"), QStringLiteral("Printer&instelling..."), 5, &FrmArtinfo::BMenu_Click, true);
    entry(b, QStringLiteral("BMenu6"), QStringLiteral("Af&drukken"), 6, &FrmArtinfo::BMenu_Click, true);
    entry(b, QStringLiteral("BMenu7"), QStringLiteral("-"), 7, &FrmArtinfo::BMenu_Click, true);
    entry(b, QStringLiteral("BMenu8"), QStringLiteral("&Afsluiten"), 8, &FrmArtinfo::BMenu_Click, true);

    QMenu* w = addMenu(QStringLiteral("WMenuMain"), QStringLiteral("Be&werken"));
    entry(w, QStringLiteral("WMenu1"), QStringLiteral("&Kopieer tekening"), 1, &FrmArtinfo::WMenu_Click, true);
    entry(w, QStringLiteral("WMenu2"), QStringLiteral("K&opieer tekst"), 2, &FrmArtinfo::WMenu_Click, true);
    mnuRestoreCol_ = w->addAction(QStringLiteral("&Herstel kolomweergave"));
    mnuRestoreCol_->setObjectName(QStringLiteral("mnuRestoreCol"));
    connect(mnuRestoreCol_, &QAction::triggered, this, &FrmArtinfo::mnuRestoreCol_Click);

    QMenu* e = addMenu(QStringLiteral("EMenuMain"), QStringLiteral("B&estelling"));
    const QStringList orderEntries = {"&Nieuw", "&Openen...", "&Sluiten", "-", "O&pslaan",
                                      "Ops&laan Als...", "&Wissen", "-", "&Verzenden..."};
    for (int i = 0; i < orderEntries.size(); ++i) {
        // Order entries are indices 1 to 9. At start only New and Open can be enabled, and only
        // with an order-window service. Close, Save, Save As and Delete are switched by
        // `refreshDocumentMenus`, and Send depends on `sendOrders`.
        QAction* a = entry(e, QStringLiteral("EMenu%1").arg(i + 1), orderEntries[i], i + 1, &FrmArtinfo::EMenu_Click,
                           i + 1 <= 2 && services_.newOrderWindow);
        // "&Wissen" is never shown, but the toolbar's Trashbin reaches it; an action
        // hidden with setVisible cannot be enabled, so it leaves the menu instead.
        if (i + 1 == 7)
            e->removeAction(a);
        if (i + 1 == 9)
            a->setEnabled(bool(services_.sendOrders));
    }
    // Opening either document menu recomputes which entries apply to the windows open at that
    // moment.
    connect(e, &QMenu::aboutToShow, this, &FrmArtinfo::refreshDocumentMenus);
    QMenu* o = addMenu(QStringLiteral("OMenuMain"), QStringLiteral("&Offerte"));
    const QStringList quotationEntries = {"&Nieuw", "&Openen...", "&Sluiten", "-", "O&pslaan", "Ops&laan Als...", "&Wissen"};
    for (int i = 0; i < quotationEntries.size(); ++i)
        entry(o, QStringLiteral("OMenu%1").arg(i + 1), quotationEntries[i], i + 1, &FrmArtinfo::OMenu_Click,
              i + 1 <= 2 && services_.newQuotationWindow);
    // Added later than the others: it keeps its own number and stands after "&Openen...".
    // "s&jabloon": S is "&Sluiten" in this menu.
    QAction* fromTemplate = entry(o, QStringLiteral("OMenu8"), QStringLiteral("Nieuw uit s&jabloon..."), 8,
                                  &FrmArtinfo::OMenu_Click, bool(services_.newQuotationWindow));
    o->removeAction(fromTemplate);
    o->insertAction(action(QStringLiteral("OMenu3")), fromTemplate);
    connect(o, &QMenu::aboutToShow, this, &FrmArtinfo::refreshDocumentMenus);

    QMenu* d = addMenu(QStringLiteral("DMenuMain"), QStringLiteral("Beel&d"));
    entry(d, QStringLiteral("DMenu0"), QStringLiteral("&Overzicht"), 0, &FrmArtinfo::DMenu_Click, true);
    entry(d, QStringLiteral("DMenu1"), QStringLiteral("&Details"), 1, &FrmArtinfo::DMenu_Click, true);

    QMenu* p = addMenu(QStringLiteral("PMenuMain"), QStringLiteral("&Vandrel"));
    // Entries 2 and 3 are hidden.
    const QStringList wholesaler = {"&Adresinformatie", "&Contactpersonen", "A&ctualiteiten", "&Leveringsvoorwaarden"};
    for (int i = 0; i < wholesaler.size(); ++i) {
        QAction* a = entry(p, QStringLiteral("PMenu%1").arg(i + 1), wholesaler[i], i + 1, &FrmArtinfo::PMenu_Click, true);
        if (i == 1 || i == 2)
            a->setVisible(false);
    }

    QMenu* h = addMenu(QStringLiteral("HMenuMain"), QStringLiteral("&?"));
    // "On-&line": O is "Inhouds&opgave" in this menu.
    const QStringList help = {"Inhouds&opgave", "&Zoeken...", "On-&line support...", "-",
                              "Programma &info...", "-", "&Reorganiseren artikelgegevens"};
    // The help entries' separators take indices 4 and 6, which `HMenu_Click` ignores. Entry 3 is
    // enabled only when a support-page service exists.
    for (int i = 0; i < help.size(); ++i)
        entry(h, QStringLiteral("HMenu%1").arg(i + 1), help[i], i + 1, &FrmArtinfo::HMenu_Click,
              i + 1 != 3 || services_.openSupportPage);

    // The grids' context menu. Select all and clear selection start enabled. `showGridMenu`
    // switches clear selection and copy selection for each popup, according to whether rows are
    // selected.
    mnuTabel_ = new QMenu(this);
    mnuTabel_->setObjectName(QStringLiteral("mnuTabel"));
    const QStringList table = {"&Alles selecteren", "&Selecties opheffen", "-", QString::fromUtf8("&Kopiëren selectie")};
    for (int i = 0; i < table.size(); ++i)
        entry(mnuTabel_, QStringLiteral("mnuT%1").arg(i + 1), table[i], i + 1, &FrmArtinfo::mnuT_Click, i + 1 <= 2);
}

// Each button gets a name, a tip, an icon and, optionally, the menu entry it follows. The toolbar
// adds a separator where a row asks for one.
void FrmArtinfo::createToolbar()
{
    Toolbar1_ = addToolBar(QStringLiteral("Werkbalk"));
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1_->setMovable(false);
    Toolbar1_->setIconSize(QSize(24, 24));
    struct Button {
        const char* key;
        const char* tip;
        QIcon icon;
        const char* target; // the menu entry whose enabling the button follows
        bool separatorAfter;
    };
    QStyle* s = style();
    const Button buttons[] = {
        {"NewOrder", "Nieuwe bestelling", letterIcon(QStringLiteral("B"), QColor(0, 110, 60)), "EMenu1", false},
        {"NewOffer", "Nieuwe offerte", letterIcon(QStringLiteral("O"), QColor(180, 90, 0)), "OMenu1", false},
        {"OpenFile", "Openen", s->standardIcon(QStyle::SP_DialogOpenButton), "EMenu2", false},
        // Saving and deleting act on the order or the quotation window: they follow the
        // open document windows (refreshDocumentMenus).
        {"SaveFile", "Opslaan", s->standardIcon(QStyle::SP_DialogSaveButton), nullptr, false},
        {"Trashbin", "Wissen", s->standardIcon(QStyle::SP_TrashIcon), nullptr, true},
        {"Printer", "Afdrukken", printerIcon(), "BMenu6", true},
        {"XmitUpdate", "Verzenden bestelling", s->standardIcon(QStyle::SP_ArrowRight), "EMenu9", true},
        {"ViewList", "Overzichtsweergave", s->standardIcon(QStyle::SP_FileDialogListView), "DMenu0", false},
        {"ViewDetails", "Detailweergave", s->standardIcon(QStyle::SP_FileDialogDetailedView), "DMenu1", false},
    };
    for (const Button& b : buttons) {
        QAction* a = Toolbar1_->addAction(b.icon, QString::fromUtf8(b.tip));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromUtf8(b.tip));
        const QString key = QString::fromLatin1(b.key);
        if (key == QLatin1String("ViewList") || key == QLatin1String("ViewDetails"))
            a->setCheckable(true); // pressed for the view shown
        // The click runs the command first and then resets the view buttons. A checkable button
        // has already toggled itself, so without the reset it could show a view that was not
        // chosen; for example, details refused for lack of a current record.
        connect(a, &QAction::triggered, this, [this, key] {
            Toolbar1_ButtonClick(key);
            // A checkable button toggles itself on a click; the view decides.
            syncViewButtons();
        });
        // A button with a target copies the entry's enabled state now and on every later change.
        // Save and delete have none; `refreshDocumentMenus` sets them.
        if (QAction* target = b.target ? action(QString::fromLatin1(b.target)) : nullptr) {
            a->setEnabled(target->isEnabled());
            connect(target, &QAction::changed, a, [a, target] { a->setEnabled(target->isEnabled()); });
        }
        if (b.separatorAfter)
            Toolbar1_->addSeparator();
    }
}

// Searches all descendants by object name and returns the first match, or null. Menu and toolbar
// names are therefore kept unique.
QAction* FrmArtinfo::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

// ---------------------------------------------------------------------------------------
// Start-up and closing
// ---------------------------------------------------------------------------------------

bool FrmArtinfo::Form_Load()
{
    // The status line says the window is initialising until the catalog's name replaces it after
    // the databases open. `pumpEvents` gets that text painted before the slow work starts.
    Data3_->setCaption(QStringLiteral("Bezig met initialiseren, moment a.u.b...."));
    // The hourglass ends before the first-start questions and the update reminder.
    std::optional<WaitCursor> hourglass(std::in_place);
    pumpEvents();

    SetGridDefaults(Table3_);
    SetGridDefaults(Table_);
    LoadSettings(this);
    // From here on, `saveWindowSettings` may write. Earlier layout calls would have overwritten
    // the stored layout before it was read.
    settingsApplied_ = true;

    // `Form_Load` also runs again after a reorganisation, so the list is cleared before it is
    // filled, or the modes would appear twice.
    CmbZoek_->clear();
    CmbZoek_->addItems({QStringLiteral("Vandrel Nummer"), QStringLiteral("Omschrijving"),
                        QStringLiteral("Productreeks"), QStringLiteral("Productnummer"),
                        QStringLiteral("Fabrikant"), QStringLiteral("Klassificatie"),
                        QStringLiteral("SQL-Query")});
    CmbZoek_->setCurrentText(QStringLiteral("Vandrel Nummer"));
    helpFile_ = programState().helpFile + QStringLiteral("Vandrel catalogus.chm");

    // An update the program was ended in the middle of is undone before its files are read.
    if (QString problem; !UpdateFiles::recoverInterrupted(programState().productFile, &problem))
        msgBox(problem, MsgIcon::Critical);
    // Without the group definition file the load fails; `reorganiseCatalog`, for one, closes the
    // window when it does.
    if (!buildGroupTree())
        return false;

    // Each opening service is optional. An absent service skips that database, but one that fails
    // ends the load.
    if (services_.openCatalogDatabases && !services_.openCatalogDatabases(db_, this))
        return false;
    // Runs before the list is read, so a catalog emptied here shows as an empty list and leads to
    // the first-import offer below.
    checkCatalogFreshness();

    if (services_.openIllustrationDatabase && !services_.openIllustrationDatabase(db_))
        return false;
    details_->bindDatabases();
    Data3_->setDatabase(db_.catalog);
    Data3_->setCaption(QStringLiteral("Vandrel Productcatalogus"));
    if (services_.loadCommunicationSettings)
        services_.loadCommunicationSettings(this);

    // The stored layouts are checked before the list's first SELECT is built, so an unusable
    // stored layout is reset before any query is made from it.
    checkStoredLayouts();
    Data3_->setRecordSource(QStringLiteral("SELECT ") + columnlayout::ReeksDef(Table3_->objectName()) +
                            QStringLiteral(" FROM Products ORDER BY ProduktGroep, ArtikelNr"));
    Data1_->refresh();
    // Stale errors are cleared so that `showListError` reports only what the list's own refresh
    // left behind.
    PendingError::clear();
    // A list that cannot be read is not an empty catalog: importing into it again and
    // restarting would find it unreadable again, for ever.
    const bool listRead = Data3_->refresh();
    if (!listRead && db_.catalog)
        showListError();
    Table3_->SetColumnWidth();

    // The hourglass ends only when an unfinished import is on record, because a question about it
    // follows.
    if (db_.catalog && ImportRecord::interrupted(*db_.catalog))
        hourglass.reset(); // the question about the unfinished import follows
    const bool offered = db_.catalog && offerInterruptedImport();
    // An import may end this copy to restart the program; `unloaded_` is then set, and nothing
    // more may be done here.
    if (unloaded_)
        return false; // the import restarted the program
    // The watch starts after any import this load ran, so the import is not taken for another
    // seat's change.
    catalogWatch_.watch(db_.catalog);
    // Three outcomes. A readable list with rows opens the list view and makes sure the search file
    // is current. A readable but empty list, with no unfinished import offered, leads to the
    // first-import offer. An unreadable list gets neither, as `showListError` explains to the
    // user.
    if (listRead && Data3_->recordCount() > 0) {
        DMenu_Click(0);
        ensureScanFile();
    } else if (listRead && !offered && db_.catalog) {
        hourglass.reset();
        offerFirstImport();
    }
    if (unloaded_)
        return false; // the import restarted the program

    // The window is shown and laid out before the reminder, so the reminder's question appears
    // over a finished window.
    show();
    hourglass.reset();
    Form_Resize();
    pumpEvents();
    updateReminder();
    return true;
}

// `Exist` gives −1 for a file that is present, as the other checks in this file use it. Any other
// value means the file is missing, and the load is stopped.
bool FrmArtinfo::buildGroupTree()
{
    using namespace quickpak;
    const QString file = programState().indexFile + QStringLiteral("GRPINFO.TXT");
    if (Exist(file) != -1) {
        msgBox(QStringLiteral("FOUT: Het artikelgroepdefinitie-bestand ontbreekt!"), MsgIcon::Critical);
        return false;
    }
    int handle = 0;
    // A file that exists but cannot be opened shows only its error number. The tree is emptied,
    // but the load goes on.
    FOpenAll(file, AccessRead, ShareCompatibility, handle);
    if (DOSError()) {
        msgBox(QString::number(WhichError()));
        Outline1_->clear();
        return true;
    }
    FSeek(handle, 0);
    QList<QString> lines;
    // Reads lines of up to 128 bytes until end of file. A read error keeps the lines read so far.
    // Bytes are decoded as Windows-1252 before parsing.
    while (!FEof(handle)) {
        const QByteArray line = FLInput(handle, 128);
        if (DOSError())
            break;
        lines << cp1252::toUnicode(line);
    }
    FClose(handle);
    Outline1_->build(parseGroupLines(lines));
    return true;
}

// Empties a local catalog when the delivered ARTINFO.TXT is clearly newer than anything in it.
// Example: if the newest MutatieDatum is day D (midnight) and the file was modified on day D+14 at
// 10:00, the file is later than D+14 00:00 and the table is cleared. The last-products date
// becomes the file's date, so the update reminder counts from it.
void FrmArtinfo::checkCatalogFreshness()
{
    Database* catalog = db_.catalog;
    const QString artinfo = quickpak::localPath(programState().productFile + QStringLiteral("ARTINFO.TXT"));
    if (!catalog || !QFileInfo::exists(artinfo))
        return;
    // A catalog the office's seats share (it counts their changes) is the office's: one
    // seat's delivered file never empties it; the office's update keeps it current.
    if (catalog->changeStamp())
        return;
    std::unique_ptr<Recordset> newest =
        catalog->openRecordset(QStringLiteral("SELECT MAX(MutatieDatum) As MutDate FROM Products"),
                               Recordset::ForwardOnly, Recordset::ReadOnly);
    PendingError::clear();
    if (!newest || !newest->hasCurrent())
        return;
    const QVariant v = newest->value(0);
    newest->close();
    if (!v.isValid() || v.isNull())
        return; // an empty catalog is left as it is
    // A date-only value is taken at midnight, which makes the 14-day test count from the start of
    // that day.
    const QDateTime latest = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime(v.toDate(), QTime());
    if (!latest.isValid())
        return;
    const QDateTime fileTime = QFileInfo(artinfo).lastModified();
    if (fileTime <= latest.addDays(14))
        return;
    catalog->execute(QStringLiteral("DELETE * FROM Products"));
    PendingError::clear();
    pumpEvents();
    // Stored as yyyyMMdd in both places, the form `updateReminder` parses. The office value is
    // read first there.
    programState().lastProducts = fileTime.date().toString(QStringLiteral("yyyyMMdd"));
    if (!PrivateProfile::writeString(QStringLiteral("Updates"), QStringLiteral("LastProducts"),
                                     programState().lastProducts, settingsFileName()))
        tellSettingsWriteFailed();
    OfficeValues(catalog).write(OfficeValues::lastProducts, programState().lastProducts);
}

// Checks both stored layouts. An empty layout is left for the column definition to default. A
// layout is also probed with a SELECT that returns no rows but still fails on unknown columns. An
// unusable layout gets the default columns and widths, and a single message covers both layouts.
void FrmArtinfo::checkStoredLayouts()
{
    ColumnLayouts& c = columnLayouts();
    bool reset = false;
    // The pairs hold pointers into `columnLayouts()`, so assigning through them changes the stored
    // layouts themselves.
    for (auto [layout, sizes] : {std::pair{&c.viewColumnLayout, &c.viewColumnSizes},
                                 std::pair{&c.detailColumnLayout, &c.detailColumnSizes}}) {
        if (layout->trimmed().isEmpty())
            continue; // the column definition gives the default without a word
        bool usable = columnlayout::usableLayoutText(*layout);
        if (usable && db_.catalog) {
            PendingError::clear();
            const auto probe = db_.catalog->openRecordset(QStringLiteral("SELECT ") + *layout
                                                              + QStringLiteral(" FROM Products WHERE 1 = 0"),
                                                          Recordset::Dynaset, Recordset::ReadOnly);
            // A database that cannot be read says nothing about the layout.
            usable = probe || isDatabaseWideError(PendingError::get());
            PendingError::clear();
        }
        if (!usable) {
            *layout = ColumnLayouts::defaultLayout;
            *sizes = ColumnLayouts::defaultSizes;
            reset = true;
        }
    }
    if (reset)
        msgBox(QStringLiteral("De kolomindeling van de artikellijsten in VANDREL4.INI is onbruikbaar. "
                              "De standaardindeling wordt gebruikt."),
               MsgIcon::Warning);
}

void FrmArtinfo::showListError()
{
    // Takes the pending error's text, if any, and then clears it, so it is reported only once.
    const QString cause = PendingError::isSet() ? PendingError::get().text : QString();
    PendingError::clear();
    msgBox(QStringLiteral("De artikellijst kan niet worden gelezen:") + QStringLiteral("\r\n") + cause
               + QStringLiteral("\r\n\r\n")
               + QStringLiteral("De artikeldatabase is mogelijk beschadigd. Er wordt niets ingelezen of verwijderd."),
           MsgIcon::Warning);
}

// Returns true when an unfinished import was found and the hold was taken, whatever the user
// answers. `Form_Load` then does not also offer a first import. No record, a finished one, or a
// refused hold gives false.
bool FrmArtinfo::offerInterruptedImport()
{
    const auto entry = ImportRecord::read(*db_.catalog);
    if (!entry || entry->finished)
        return false;
    // On the office server "under way" may be another seat's import that is running now:
    // then it is no import cut off, and nothing is asked.
    std::shared_ptr<void> hold;
    if (services_.holdCatalogImport) {
        QString refusal;
        hold = services_.holdCatalogImport(*this, entry->directory, refusal);
        if (!hold)
            return false;
    }
    const QString started = entry->started.isValid()
                                ? entry->started.toLocalTime().toString(QStringLiteral("dd-MM-yyyy HH:mm"))
                                : QStringLiteral("onbekend");
    const MsgAnswer answer = msgBox(
        QStringLiteral("Het inlezen van de artikelinformatie uit \"%1\" (begonnen op %2) is niet afgemaakt. "
                       "De artikelinformatie is daardoor onvolledig.")
                .arg(QDir::toNativeSeparators(entry->directory), started)
            + QStringLiteral("\r\n\r\n") + QStringLiteral("Wilt u het inlezen nu opnieuw starten?"),
        MsgIcon::Question, MsgButtons::YesNo, CatalogImport::messageTitle);
    if (answer == MsgAnswer::Yes) {
        show();
        activateWindow();
        // The hold taken above is passed on as already held (`holdTaken` true), so `ASCIIimport`
        // does not ask for a second one. The hold is let go when this function returns.
        ASCIIimport(entry->directory, entry->updateMode, true);
    }
    return true;
}

// Returns false only when the file is locked and the caller asked to try later. Every other
// outcome returns true, with a warning for a positive error code, so callers stop retrying.
bool FrmArtinfo::ensureScanFile(bool laterWhenInUse)
{
    const QString scan = programState().productFile + scanFileName;
    if (!db_.catalog || scanFileCurrent(*db_.catalog, scan))
        return true;
    // Missing, cut short by a build that was stopped, or older than the catalog another
    // seat changed: searches would miss articles.
    const int error = RebuildScanFile(*db_.catalog, scan);
    PendingError::clear();
    // Another copy on the same folder may be writing it just now (the importing seat).
    if (error == quickpak::fileerror::PermissionDenied && laterWhenInUse)
        return false;
    if (error > 0)
        msgBox(QStringLiteral("Het zoekbestand \"%1\" kan niet worden aangemaakt: %2")
                   .arg(QDir::toNativeSeparators(scan), quickpak::ErrorMsg(error)),
               MsgIcon::Warning);
    return true;
}

// Skipped while an import runs, after unloading, or while a modal dialog is open; such checks are
// left to a later click or key. A change found refreshes both lists and marks the search file for
// rebuilding.
void FrmArtinfo::followOtherSeatsUpdate()
{
    if (!db_.catalog || runningImport_ || unloaded_ || QApplication::activeModalWidget())
        return;
    if (catalogWatch_.changed()) {
        WaitCursor wait;
        Data3_->refresh();
        Table3_->SetColumnWidth();
        Data1_->refresh();
        PendingError::clear();
        Data3_->setCaption(QStringLiteral("De artikelgegevens zijn bijgewerkt door een andere werkplek."));
        scanFilePending_ = true;
    }
    if (scanFilePending_) {
        WaitCursor wait;
        // The rebuild stays pending while another seat holds the file. Each later click or key
        // retries it until it is written or fails for another reason.
        scanFilePending_ = !ensureScanFile(true);
    }
}

// A copy started by an import that left an empty list only warns, so it never imports again in a
// loop. When ARTINFO.TXT is present in the product folder, the first import runs from it after the
// welcome message. Otherwise, Yes only brings the window up, and No closes the list's recordset.
void FrmArtinfo::offerFirstImport()
{
    if (services_.startedAfterImport) {
        // This copy was started by an import that just finished: never import again here.
        msgBox(QStringLiteral("Het inlezen van de artikelinformatie is zojuist afgerond, maar de artikellijst is leeg. "
                              "Controleer het artikelbestand en lees het opnieuw in via Bestand, Update."),
               MsgIcon::Warning);
        return;
    }
    const QString artinfo = programState().productFile + QStringLiteral("ARTINFO.TXT");
    if (quickpak::Exist(artinfo) == -1) {
        msgBox(QStringLiteral("Dit is de eerste keer dat u de Vandrel Catalogus gebruikt. Bij het programma is een "
                              "compleet artikelbestand bijgeleverd. Deze gegevens bevatten geen nettoprijzen. U kunt "
                              "deze gegevens bijwerken via de modem. Raadpleeg hiervoor de helpfunctie in de "
                              "Catalogus.") +
                   QStringLiteral("\n\n") + QStringLiteral("Klik op OK om de aanmaak van artikelinformatie te starten."),
               MsgIcon::Information, MsgButtons::Ok, QStringLiteral("De eerste keer opstarten..."));
        BMenu_Click(-1);
        return;
    }
    const MsgAnswer answer = msgBox(
        QStringLiteral("WAARSCHUWING! U heeft nog geen artikelinformatie tot uw beschikking. Hiervoor moet u eerst "
                       "een update uitvoeren:") +
            QStringLiteral("\n") + QStringLiteral("Wilt u nu een artikel-update uitvoeren?"),
        MsgIcon::None, MsgButtons::YesNo, QStringLiteral("Vandrel Catalogus"));
    if (answer == MsgAnswer::Yes) {
        show();
        repaint();
    } else {
        Data3_->closeRecordset();
    }
}

// Runs a catalog import from `directory` and returns its result. It returns false when there is no
// catalog, the hold is refused, or a close came in while it ran.
bool FrmArtinfo::ASCIIimport(const QString& directory, bool updateMode, bool holdTaken)
{
    if (!db_.catalog)
        return false;
    std::shared_ptr<void> hold;
    if (!holdTaken && services_.holdCatalogImport) {
        QString refusal;
        hold = services_.holdCatalogImport(*this, directory, refusal);
        if (!hold) {
            msgBox(refusal, MsgIcon::Warning, MsgButtons::Ok, CatalogImport::messageTitle);
            return false;
        }
    }
    // The import's progress text goes to the list's status line; the repaint makes it visible
    // during the long run.
    WidgetImportWindow importWindow(this, [this](const QString& text) {
        Data3_->setCaption(text);
        Data3_->repaint();
    });
    ImportActions actions;
    actions.startProgram = services_.startProgram;
    // The lambda refers to the local `hold`; it is called only from `import.run` below, while
    // `hold` is still alive. Recordsets are closed before the databases. `db_` and the watch are
    // emptied, so nothing points at the closed catalog.
    actions.closeDatabase = [this, &hold] {
        // The update hold is on the catalog handle closed here: let go of it first.
        hold.reset();
        details_->closeRecordsets();
        Data3_->closeRecordset();
        if (services_.closeDatabases)
            services_.closeDatabases();
        db_ = MainWindowDatabases();
        catalogWatch_.watch(nullptr); // it pointed at the closed catalog
    };
    actions.restartProgram = [this] {
        // This copy ends without saving over what the new one will read; one copy only.
        unloaded_ = true;
        if (services_.restartProgram)
            services_.restartProgram();
        close();
    };
    // The list must not hold rows of the table being rewritten.
    Data3_->closeRecordset();
    Data1_->closeRecordset();
    // The status line counts records while the import runs; afterwards it names the list
    // again, which shows the same selection refreshed.
    const QString listCaption = Data3_->caption();
    // `runningImport_` is set only for the run, so `closeEvent` can cancel exactly this import.
    CatalogImport import(*db_.catalog, importWindow, actions);
    runningImport_ = &import;
    const bool done = import.run(directory, updateMode);
    runningImport_ = nullptr;
    hold.reset();
    // This seat's own update is no other seat's.
    catalogWatch_.acceptCurrent();
    // A close that came during the import ends the window now, without refreshing the list.
    if (closeAfterImport_) {
        // The close that cancelled the import, now that the catalog is free.
        closeAfterImport_ = false;
        if (!unloaded_)
            close();
        return false;
    }
    // The list's old SELECT is run again on the new data and its own caption is restored in place
    // of the import's counter.
    if (db_.catalog && !unloaded_) {
        Data3_->refresh();
        Table3_->SetColumnWidth();
        Data3_->setCaption(listCaption);
    }
    return done;
}

// Asks for a folder until one holding ARTINFO.TXT is given, or the user cancels or leaves the
// answer empty. `AddBackslash` adds a trailing separator so the file name can be appended. The
// import runs with `updateMode` false.
void FrmArtinfo::mnuUpdateDISK_Click()
{
    const QString title = QStringLiteral("Update via bestanden");
    for (;;) {
        const std::optional<QString> answer =
            inputBox(QStringLiteral("Voer de padnaam in waarin de .TXT bestanden voor import aanwezig zijn."), title,
                     programState().programDirectory);
        if (!answer || answer->isEmpty())
            return;
        const QString directory = AddBackslash(*answer);
        if (quickpak::Exist(directory + QStringLiteral("ARTINFO.TXT")) == -1) {
            ASCIIimport(directory, false);
            return;
        }
        if (msgBox(QStringLiteral("Ongeldig of onjuiste padnaam ingevoerd. Voer een andere naam in"), MsgIcon::Warning,
                   MsgButtons::OkCancel, title) != MsgAnswer::Ok)
            return;
    }
}

// Needs the server engine to be selected and an orders database. Otherwise it only explains the
// steps. After the user confirms, the migration runs under a wait cursor that ends before its
// result is shown.
void FrmArtinfo::mnuToServer_Click()
{
    const QString title = QStringLiteral("Naar de server");
    const QString localOrders = programState().productFile + QStringLiteral("VD-ORDR4.MDB");
    if (!serverEngineSelected() || !db_.orders) {
        msgBox(QStringLiteral("Deze werkplek werkt nog met de bestanden op deze computer. Kies eerst de databaseserver "
                              "onder Database-instelling en start het programma opnieuw; zet daarna met \"Naar de "
                              "server...\" de bestellingen van deze werkplek over."),
               MsgIcon::Information, MsgButtons::Ok, title);
        return;
    }
    if (msgBox(QStringLiteral("De bestellingen van deze werkplek (%1) en de datum van de laatste update worden "
                              "eenmalig naar de server overgezet. De bestanden op deze computer blijven zoals ze "
                              "zijn.\n\nDoorgaan?")
                   .arg(QDir::toNativeSeparators(localOrders)),
               MsgIcon::Question, MsgButtons::YesNo, title) != MsgAnswer::Yes)
        return;
    SeatMigrationResult result;
    {
        const WaitCursor wait;
        result = SeatMigration(localOrders, settingsFileName(), db_.orders, db_.catalog).run();
    }
    msgBox(result.message,
           result.outcome == SeatMigrationResult::Outcome::Failed ? MsgIcon::Warning : MsgIcon::Information,
           MsgButtons::Ok, title);
}

// The office value is preferred over the settings file. A missing date defaults to 19010101, as if
// never updated. The text is read as yyyyMMdd: the first four digits are the year, then two each
// for month and day. Text too short to parse gives an invalid date and is treated the same way. A
// date 14 days old or newer asks nothing.
void FrmArtinfo::updateReminder()
{
    pumpEvents();
    const std::optional<QString> officeLast = OfficeValues(catalogDatabase()).read(OfficeValues::lastProducts);
    const QString last = officeLast ? officeLast->trimmed()
                                    : PrivateProfile::getString(QStringLiteral("Updates"), QStringLiteral("LastProducts"),
                                                                QStringLiteral("19010101"), settingsFileName(), 256)
                                          .trimmed();
    QDate date(last.left(4).toInt(), last.mid(4, 2).toInt(), last.mid(6, 2).toInt());
    if (!date.isValid())
        date = QDate(1901, 1, 1); // unreadable: as old as never updated
    if (date >= QDate::currentDate().addDays(-14))
        return;
    // Any top-level window named "StartUp" is closed before the question is asked.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("StartUp"))
            w->close();
    }
    const MsgAnswer answer = msgBox(
        QStringLiteral("ATTENTIE: De artikelinformatie is sinds ") + date.toString(QStringLiteral("dd-MM-yyyy")) +
            QStringLiteral(" niet meer bijgewerkt.") + QStringLiteral("\r\n") +
            QStringLiteral("Wilt u nu de nieuwste wijzigingen vanuit Orbisnet downloaden?"),
        MsgIcon::Question, MsgButtons::YesNo, QStringLiteral("Artikelinformatie"));
    if (answer == MsgAnswer::Yes) {
        activateWindow();
        pumpEvents();
        // Yes triggers the online update entry only when it is enabled, which means an update
        // service exists.
        if (QAction* ib = action(QStringLiteral("mnuUpdateIB")); ib && ib->isEnabled())
            ib->trigger();
    }
}

// Counts visible top-level windows, plus this one even while it is hidden. Popup menus are
// top-level widgets too and are left out.
QList<QWidget*> FrmArtinfo::openWindows() const
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && (w->isVisible() || w == this) && !qobject_cast<QMenu*>(w))
            windows << w;
    }
    return windows;
}

// Closes the other windows one at a time and returns true once only this one is left. Example:
// with three windows, two close rounds give true. A round that leaves the count unchanged means a
// window refused, for instance an order whose save question was cancelled; then false stops the
// close.
bool FrmArtinfo::Form_QueryUnload()
{
    for (;;) {
        const QList<QWidget*> windows = openWindows();
        if (windows.size() <= 1)
            return true;
        QWidget* other = nullptr;
        for (QWidget* w : windows) {
            if (w != this) {
                other = w;
                break;
            }
        }
        if (!other)
            return true;
        if (other->objectName() == QLatin1String("FrmBestel") && other->isVisible()) {
            // The order window closes itself on "CLOSE" and may ask to save first.
            if (!services_.sendDocumentCommand || !services_.sendDocumentCommand(other, QStringLiteral("CLOSE")))
                other->close();
        } else {
            other->close();
        }
        pumpEvents();
        if (openWindows().size() == windows.size())
            return false;
    }
}

// Runs once only; the destructor and `closeEvent` both call it. Recordsets are closed before their
// databases, and the settings are saved last, with the window's final layout.
void FrmArtinfo::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    details_->closeRecordsets();
    Data3_->closeRecordset();
    if (services_.closeDatabases)
        services_.closeDatabases();
    db_ = MainWindowDatabases();
    catalogWatch_.watch(nullptr);
    SaveSettings(this);
}

// Three cases. After an unload, such as the restart from an import, the window just quits. During
// an import, the import is cancelled and the close is retried from `ASCIIimport`. Otherwise the
// other windows must close first.
void FrmArtinfo::closeEvent(QCloseEvent* event)
{
    // The program ends with its main window, whatever closes it.
    if (unloaded_) {
        event->accept();
        QApplication::quit();
        return;
    }
    if (runningImport_) {
        // The import is stopped as a cancel would stop it: closing the databases under it
        // would make every further record fail. The window closes when it has ended.
        runningImport_->cancel();
        closeAfterImport_ = true;
        event->ignore();
        return;
    }
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
    QApplication::quit();
}

// ---------------------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------------------

int FrmArtinfo::clientWidth() const { return surface_->width(); }
// The client area is the central surface, which excludes the menu bar and the toolbar.
int FrmArtinfo::clientHeight() const { return surface_->height(); }

void FrmArtinfo::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void FrmArtinfo::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Maximising, restoring and minimising change the size without always a usable resize, so the
    // layout is redone here as well.
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

// Calling both bar routines with no button held runs their release path, which is the full layout:
// rows first, then columns. The search box then stretches to 12 pixels from the right edge, and is
// never narrower than 60.
void FrmArtinfo::Form_Resize()
{
    if (mouseHeld_)
        return;
    update();
    HdrTable_MouseMove(Qt::NoButton, 0, 0);
    LblBorder_MouseMove(Qt::NoButton, 0, 0);
    TxtZoek_->resize(std::max(60, clientWidth() - TxtZoek_->x() - 12), TxtZoek_->height());
}

// Sets an override cursor; `endDrag` restores it only while `dragging_` is set, so each set is
// undone once.
void FrmArtinfo::startDrag(SplitterBar* bar)
{
    dragging_ = true;
    bar->setDragged(true);
    bar->raise();
    QApplication::setOverrideCursor(bar->orientation() == Qt::Horizontal ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void FrmArtinfo::endDrag(SplitterBar* bar)
{
    bar->setDragged(false);
    if (dragging_)
        QApplication::restoreOverrideCursor();
    dragging_ = false;
}

// The busy flag stops re-entry when the layout's own moves cause further calls. The first call
// with the left button held only starts the drag; later calls move the bar by `y`, the movement
// reported. Without a button, the bar is laid out, which snaps it into range, the drag ends, and
// the position is saved.
void FrmArtinfo::HdrTable_MouseMove(Qt::MouseButtons buttons, int, int y)
{
    if (hdrTableBusy_)
        return;
    hdrTableBusy_ = true;
    if (buttons & Qt::LeftButton) {
        if (!dragging_)
            startDrag(HdrTable_);
        else
            HdrTable_->move(HdrTable_->x(), HdrTable_->y() + y);
    } else {
        layoutHorizontal();
        if (dragging_ && HdrTable_->isDragged())
            endDrag(HdrTable_);
        HdrTable_->setDragged(false);
        saveWindowSettings();
    }
    hdrTableBusy_ = false;
}

// Same scheme as `HdrTable_MouseMove`, moving the bar by `x`. The layout is skipped while the
// window is minimised.
void FrmArtinfo::LblBorder_MouseMove(Qt::MouseButtons buttons, int x, int)
{
    if (lblBorderBusy_)
        return;
    lblBorderBusy_ = true;
    if (buttons & Qt::LeftButton) {
        if (!dragging_)
            startDrag(LblBorder_);
        else
            LblBorder_->move(LblBorder_->x() + x, LblBorder_->y());
    } else if (!isMinimized()) {
        layoutVertical();
        if (dragging_ && LblBorder_->isDragged())
            endDrag(LblBorder_);
        LblBorder_->setDragged(false);
        saveWindowSettings();
    }
    lblBorderBusy_ = false;
}

void FrmArtinfo::layoutHorizontal()
{
    const int H = clientHeight();
    // Only a bar the user has just released counts as a new wanted position; resizes use
    // `barTopWanted_`.
    const bool released = dragging_ && HdrTable_->isDragged();
    // The grid (a few rows), the related-article buttons under it and the status line
    // always keep their room: a bar dragged too far snaps back to where they still fit.
    // A resize leaves the bar where the user put it; in a small window the details give
    // way for the moment and get their height back when the window grows again.
    const int belowDetails = HdrTable_->height() + 3 + minimumGridHeight + 6 + cmdOther_[0]->height() + 6 +
                             Data3_->height() + 6;
    const int wanted = released ? HdrTable_->y() : barTopWanted_;
    // Example with H = 600: wanted 245 gives `clamp(174, 100, 520)` = 174. That is kept unless the
    // room left after `articleTop` and `belowDetails` is smaller, and it is never below 40, so the
    // bar top is 174 + 71 = 245. A bar released at 60 gives `clamp(−11, 100, 520)` = 100 and snaps
    // to 171.
    const int detailsHeight =
        std::max(40, std::min(clamp(wanted - 71, 100, H - 80), H - articleTop - belowDetails));
    const int barTop = detailsHeight + 71;
    if (released)
        barTopWanted_ = barTop;
    HdrTable_->move(HdrTable_->x(), barTop);
    PicFrame_->setGeometry(PicFrame_->x(), articleTop, PicFrame_->width(), detailsHeight);
    details_->setArea(HdrTable_->width(), clientWidth() - 12, HdrTable_->y() - 2);
    details_->fitDetailsPicture();

    const int gridTop = barTop + HdrTable_->height() + 3;
    // The grid area is kept between 30 and the client height before the buttons' room is taken off
    // it. The grid is never lower than `minimumGridHeight`.
    const int gridArea = clamp(H - (gridTop + 30), 30, H);
    Table_->setGeometry(Table_->x(), gridTop, Table_->width(),
                        std::max(minimumGridHeight, std::abs(gridArea - 12 - cmdOther_[0]->height())));
    Table3_->setGeometry(Table_->x(), articleTop, Table_->width(),
                         std::max(0, H - articleTop - Data3_->height() - 12));
    Outline1_->setGeometry(Outline1_->x(), articleTop, Outline1_->width(), Table3_->height());
    LblBorder_->setGeometry(LblBorder_->x(), articleTop, LblBorder_->width(), Table3_->height());
    // The status line sits 6 pixels below the tree's bar, which has the list's height.
    Data3_->move(12, LblBorder_->y() + LblBorder_->height() + 6);
    for (QPushButton* b : cmdOther_)
        b->move(b->x(), Table_->y() + Table_->height() + 6);
    surface_->update();
}

// Places everything by the vertical bar: the tree on its left, and the headers, list, details,
// grid and status line to its right.
void FrmArtinfo::layoutVertical()
{
    const int W = clientWidth();
    const bool released = dragging_ && LblBorder_->isDragged();
    // The article side keeps room for its grid and the details' names and values: a bar
    // dragged too far snaps back to where it still has it, and in a narrow window the
    // tree gives way for the moment while the user's bar position is kept.
    const int wanted = released ? LblBorder_->x() : barLeftWanted_;
    // Example with W = 800: wanted 236 gives `clamp(221, 24, 720)` = 221 as the tree width, unless
    // that would leave the article side narrower than `minimumArticleSideWidth`. The bar lands at
    // 236. A bar released at 5 gives `clamp(−10, 24, …)` = 24 and snaps to 39.
    const int treeWidth = std::max(24, std::min(clamp(wanted - 15, 24, W - 80),
                                                W - 15 - LblBorder_->width() - 3 - 12 - minimumArticleSideWidth));
    LblBorder_->move(treeWidth + 15, LblBorder_->y());
    if (released)
        barLeftWanted_ = treeWidth + 15;
    const int sideLeft = LblBorder_->x() + LblBorder_->width() + 3;
    const int sideWidth = clamp(W - (sideLeft + 12), 24, W);

    const int groupLeft = sideLeft + 150;
    lblGroep_->setGeometry(groupLeft, headerTop + 2, std::max(24, W - groupLeft - 14), headerHeight - 4);
    const int buttonTop = articleTop + 4;
    btnLijntek_->move(W - btnLijntek_->width() - 12, buttonTop);
    btnSerietek_->move(btnLijntek_->x() - btnSerietek_->width(), buttonTop);
    // In the details view, with the series button hidden, the delivery-time button moves up
    // against the line-drawing button and leaves no gap.
    btnLevertijd_->move((btnSerietek_->isHidden() && detailsVisible_ ? btnLijntek_->x() : btnSerietek_->x()) -
                            btnLevertijd_->width(),
                        buttonTop);

    HdrInhoud_->setGeometry(12, headerTop, treeWidth, headerHeight);
    Outline1_->setGeometry(12, Outline1_->y(), treeWidth, Outline1_->height());
    HdrProdukt_->setGeometry(sideLeft, headerTop, sideWidth, headerHeight);
    Table3_->setGeometry(sideLeft, Table3_->y(), sideWidth, Table3_->height());
    HdrTable_->setGeometry(sideLeft, HdrTable_->y(), sideWidth, HdrTable_->height());
    Table_->setGeometry(sideLeft, Table_->y(), sideWidth, Table_->height());
    PicFrame_->setGeometry(sideLeft, PicFrame_->y(), sideWidth / 2, PicFrame_->height());
    details_->setArea(HdrTable_->width(), clientWidth() - 12, HdrTable_->y() - 2);
    details_->fitDetailsPicture();
    Data3_->setGeometry(12, Data3_->y(), std::max(24, W - 24), Data3_->height());
    // The two related-article buttons split the width; an odd width such as 401 gives 200 and 201.
    const int half = sideWidth / 2;
    cmdOther_[0]->setGeometry(sideLeft, cmdOther_[0]->y(), half, cmdOther_[0]->height());
    cmdOther_[1]->setGeometry(sideLeft + half, cmdOther_[1]->y(), sideWidth - half, cmdOther_[1]->height());
    surface_->update();
}

void FrmArtinfo::saveWindowSettings()
{
    // Only once the stored layout has been read; before that it would overwrite it.
    if (!settingsApplied_)
        return;
    SaveSettings(this);
}

// Installed on the whole application and on the tree and the search-mode box. A press or key in
// any widget of this window schedules one zero-delay check. `followPending_` merges a burst of
// events into a single check, which runs after the action has been handled.
bool FrmArtinfo::eventFilter(QObject* watched, QEvent* event)
{
    // A click or key in this window is the seat's next action: then it looks whether
    // another seat's update came in, after the action itself has run.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) && !followPending_
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        followPending_ = true;
        QTimer::singleShot(0, this, [this] {
            followPending_ = false;
            followOtherSeatsUpdate();
        });
    }
    if ((watched == CmbZoek_ || watched == CmbZoek_->view()) && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Printable keys are swallowed in the mode box and its list. Arrows and Enter carry no
        // printable text and still work.
        if (!typed.isEmpty() && typed.at(0).isPrint())
            return true;
    }
    if (watched == Outline1_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        QFont inhoud = HdrInhoud_->font();
        inhoud.setBold(in);
        HdrInhoud_->setFont(inhoud);
        QFont produkt = HdrProdukt_->font();
        produkt.setBold(!in);
        HdrProdukt_->setFont(produkt);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Views, groups and grids
// ---------------------------------------------------------------------------------------

void FrmArtinfo::switchToListView()
{
    DetailsVisible(false);
}

// Index 0 switches to the list and moves its current row to the article shown in the details.
// Signals are blocked during the find, or the reposition would reload the details. A row of −1
// selects row 0. Index 1 shows the details only when `GetArtikel` loads the list's current
// article; otherwise the view stays the list.
void FrmArtinfo::DMenu_Click(int index)
{
    if (index == 0) {
        WaitCursor hourglass;
        pumpEvents();
        switchToListView();
        Recordset* details = Data1_->recordset();
        if (Data3_->recordset() && details && details->hasCurrent() && Data3_->recordCount() > 0) {
            const QVariant shown = details->value(QStringLiteral("ArtikelNr"));
            Data3_->blockSignals(true); // the list follows the details, not the other way round
            Data3_->findFirst(QStringLiteral("ArtikelNr = ") + QString::number(numberOf(shown)));
            Data3_->blockSignals(false);
            Table3_->setCurrentIndex(Table3_->model()->index(std::max(0, Data3_->currentRow()), 0));
        }
        PendingError::clear();
    } else if (index == 1) {
        if (details_->busy())
            return;
        Recordset* list = Data3_->recordset();
        if (!list || !list->hasCurrent()) {
            msgBox(QStringLiteral("Geen actueel record."), MsgIcon::Critical);
            return;
        }
        const QString number = QString::number(numberOf(list->value(QStringLiteral("ArtikelNr"))));
        WaitCursor hourglass;
        repaint();
        DetailsVisible(GetArtikel(number));
    }
}

// Only key code 13 (Enter) searches, in the mode named by the combo box.
void FrmArtinfo::TxtZoek_KeyPress(int keyAscii)
{
    if (keyAscii != 13)
        return;
    searcher_->search(articlesearch::modeFromName(CmbZoek_->currentText()), TxtZoek_->text());
}

// The classification mode searches at once, without text. Any other mode only puts the cursor in
// the search box, with its text selected.
void FrmArtinfo::CmbZoek_Click()
{
    if (articlesearch::modeFromName(CmbZoek_->currentText()) == articlesearch::Mode::Klassificatie) {
        searcher_->search(articlesearch::Mode::Klassificatie, QString());
        return;
    }
    TxtZoek_->selectAll();
    TxtZoek_->setFocus();
}

void FrmArtinfo::setListSource(const QString& recordSource)
{
    Data3_->setRecordSource(recordSource);
    Data3_->refresh();
    Table3_->SetColumnWidth();
}

// A group without known colours leaves the caption and its colours as they were.
void FrmArtinfo::SetGroupColour(const QString& mainGroupText)
{
    const std::optional<GroupColours> colours = groupColours(mainGroupText);
    if (!colours)
        return;
    QPalette pal = lblGroep_->palette();
    pal.setColor(QPalette::Window, colours->background);
    pal.setColor(QPalette::WindowText, colours->text);
    lblGroep_->setPalette(pal);
    lblGroep_->setText(Data3_->caption());
}

// The main group is the first three digits of the group code padded to 11 digits. Example:
// 2010000000 gives "02010000000", then "020", then 20, and so the text "20". The list query keeps
// every product whose group starts with the group's prefix; the * at the end is the wildcard in
// the LIKE syntax used here.
void FrmArtinfo::chooseGroup(qint32 itemData, const QString& text)
{
    WaitCursor hourglass;
    pumpEvents();
    DMenu_Click(0);
    const QString prefix = groupPrefix(itemData);
    const QString mainGroup = QString::number(QStringLiteral("%1").arg(itemData, 11, 10, QLatin1Char('0')).left(3).toInt());
    Data3_->setCaption(QStringLiteral("Productgroep = ") + text);
    SetGroupColour(mainGroup);
    // Set up before the refresh, so that a failing refresh has its error available for the
    // message.
    FirstEngineError failure;
    Data3_->setRecordSource(QStringLiteral("SELECT ") + columnlayout::ReeksDef(Table3_->objectName()) +
                            QStringLiteral(" FROM Products WHERE ProduktGroep LIKE '") + prefix +
                            QStringLiteral("*' ORDER BY ProduktGroep, ArtikelNr"));
    if (!Data3_->refresh() && failure.note()) {
        showListFailure(*Data3_, Data3_->caption(), searchFailedMessage(), failure.error());
        return;
    }
    PendingError::clear();
    Table3_->SetColumnWidth();
    if (Data3_->recordCount() == 0) {
        msgBox(QStringLiteral("Deze Productgroep bevat geen artikelen"), MsgIcon::Critical);
    }
}

void FrmArtinfo::storeGridLayout(ArticleGrid* grid)
{
    // The grid's layout is stored first and then written to the settings file. A failed write is
    // told here, which is why `SettingsWriteFailure::CallerTells` is passed.
    grid->StoreColLayout();
    if (!SaveSettings(this, SettingsWriteFailure::CallerTells))
        msgBox(QStringLiteral("Er is een probleem opgetreden met het opslaan van layoutgegevens in het "
                              "VANDREL4.INI bestand."),
               MsgIcon::Warning);
}

// Clears both stored layouts and rebuilds each SELECT from the default column definition. Each
// query keeps its WHERE and ORDER tail, so both lists show the same rows with the default columns.
// The bars return to their first positions, 245 and 236.
void FrmArtinfo::mnuRestoreCol_Click()
{
    WaitCursor hourglass;
    pumpEvents();
    ColumnLayouts& c = columnLayouts();
    c.viewColumnLayout.clear();
    c.detailColumnLayout.clear();
    for (const auto& [data, grid] : {std::pair{Data1_, Table_}, std::pair{Data3_, Table3_}}) {
        const QString tail = columnlayout::whereTail(data->recordSource());
        data->setRecordSource(QStringLiteral("SELECT ") + columnlayout::ReeksDef(grid->objectName()) +
                              QStringLiteral(" FROM Products ") + tail);
    }
    Data1_->refresh();
    Data3_->refresh();
    Table_->applyDefaultColumns();
    Table3_->applyDefaultColumns();
    Table_->StoreColLayout();
    Table3_->StoreColLayout();
    if (!SaveSettings(this, SettingsWriteFailure::CallerTells))
        msgBox(QStringLiteral("Er is een probleem opgetreden met het opslaan van layoutgegevens in het "
                              "VANDREL4.INI bestand."),
               MsgIcon::Warning);
    setHorizontalBarTop(245);
    setVerticalBarLeft(236);
    Form_Resize();
    pumpEvents();
}

// Records which grid the menu belongs to, so `mnuT_Click` acts on that grid even if the view
// changes meanwhile.
void FrmArtinfo::showGridMenu(ArticleGrid* grid, const QPoint& globalPos, bool hasSelection)
{
    menuGrid_ = grid;
    action(QStringLiteral("mnuT2"))->setEnabled(hasSelection);
    action(QStringLiteral("mnuT4"))->setEnabled(hasSelection);
    mnuTabel_->popup(globalPos);
}

void FrmArtinfo::mnuT_Click(int index)
{
    // Without a recorded grid, the one shown is used.
    ArticleGrid* grid = menuGrid_ ? menuGrid_ : (detailsVisible_ ? Table_ : Table3_);
    if (index == 1) {
        const int current = grid->currentIndex().row();
        WaitCursor hourglass;
        grid->repaint();
        // `BatchInProgress` keeps `Data3_Reposition` and `Data3_PastEnd` quiet while select-all
        // moves through the rows. Afterwards the row that was current is made current again.
        shared().BatchInProgress = true;
        grid->selectAll();
        if (current >= 0)
            grid->dataControl()->moveToRow(current);
        shared().BatchInProgress = false;
    } else if (index == 2) {
        WaitCursor hourglass;
        grid->repaint();
        grid->clearSelection();
    } else if (index == 4) {
        // The article clipboard takes the rows; the system clipboard their text.
        WaitCursor hourglass;
        grid->repaint();
        QString text;
        // The article clipboard receives the selected rows, and `copySelection` also fills `text`
        // for the system clipboard.
        articleClipboard().replace(listoutput::copySelection(*grid, text));
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(text);
    }
}

// ---------------------------------------------------------------------------------------
// The details view
// ---------------------------------------------------------------------------------------


void FrmArtinfo::applyDetailsVisibility()
{
    // The list and the details replace each other. The horizontal bar exists only with the details
    // and is raised above them.
    const bool show = detailsVisible_;
    Table3_->setVisible(!show);
    HdrTable_->setVisible(show);
    if (show)
        HdrTable_->raise();
    details_->setShown(show);
}

void FrmArtinfo::syncViewButtons()
{
    if (QAction* d = action(QStringLiteral("ViewDetails")))
        d->setChecked(detailsVisible_);
    if (QAction* l = action(QStringLiteral("ViewList")))
        l->setChecked(!detailsVisible_);
    Toolbar1_->update();
}

// The order is: flag, toolbar buttons, visibility, layout, then the detail labels, which are
// placed last against the new geometry. The list's geometry is set again here with the formula
// `layoutHorizontal` uses, because the list has just become visible.
void FrmArtinfo::DetailsVisible(bool show)
{
    detailsVisible_ = show;
    syncViewButtons();
    applyDetailsVisibility();
    Form_Resize();
    details_->placeDetailsLabels();
    if (show) {
        Table_->setFocus();
    } else {
        Table3_->setGeometry(Table_->x(), articleTop, Table_->width(),
                             std::max(0, clientHeight() - articleTop - Data3_->height() - 12));
        Table3_->raise();
        if (Table3_->isVisible())
            Table3_->setFocus();
    }
}

// Acts only in the details view: each move in the list loads that row's article into the details.
// `data3Busy_` stops re-entry from the load itself, and batch or list walks are ignored.
void FrmArtinfo::Data3_Reposition()
{
    if (data3Busy_ || shared().BatchInProgress || shared().ListWalkInProgress)
        return;
    if (!detailsVisible_ || Data3_->recordCount() == 0)
        return;
    Recordset* rs = Data3_->recordset();
    if (!rs || !rs->hasCurrent())
        return;
    data3Busy_ = true;
    GetArtikel(QString::number(numberOf(rs->value(QStringLiteral("ArtikelNr")))));
    data3Busy_ = false;
}

// The end-of-list message is skipped during batch work, while busy, and for an empty list.
void FrmArtinfo::Data3_PastEnd(bool forward)
{
    if (data3Busy_ || shared().BatchInProgress || shared().ListWalkInProgress || Data3_->recordCount() == 0)
        return;
    msgBox(forward ? QStringLiteral("U kunt niet verder vooruitbladeren") : QStringLiteral("U kunt niet verder terugbladeren"),
           MsgIcon::Critical);
}

// The classification window is created and loaded once and then reused. Only the first opening
// centres it over the main window.
void FrmArtinfo::openClassification()
{
    const bool first = !klasseForm_;
    if (first) {
        klasseForm_ = new KlasseForm(*this, this);
        klasseForm_->Form_Load();
    }
    klasseForm_->show();
    if (first) {
        // Centred over the main window the first time; later where the user left it.
        const QRect main = frameGeometry();
        const QSize size = klasseForm_->frameGeometry().size();
        klasseForm_->move(main.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    klasseForm_->raise();
    klasseForm_->activateWindow();
    klasseForm_->groupList()->setFocus();
}

// A colour fan that is already open is closed and replaced, so at most one exists at a time. When
// its load fails it has closed itself and nothing is shown. Example of placement: a click at x 900
// with a fan 300 wide puts its left edge at 600.
void FrmArtinfo::openColourFan(int propertyIndex, const QPoint& globalPos)
{
    if (colourFan_)
        colourFan_->close();
    delete colourFan_;
    colourFan_ = new FrmKleuren(*this, this);
    colourFan_->setAttribute(Qt::WA_DeleteOnClose);
    colourFan_->setTag(propertyIndex);
    if (!colourFan_->Form_Load())
        return; // no series row: it closed itself
    // Its right edge at the click point, its top at the click height.
    colourFan_->move(globalPos.x() - colourFan_->frameGeometry().width(), globalPos.y());
    colourFan_->show();
}

// ---------------------------------------------------------------------------------------
// Menus and toolbar
// ---------------------------------------------------------------------------------------

void FrmArtinfo::BMenu_Click(int index)
{
    // Index −1 is the first import from the product folder, reached from `offerFirstImport`.
    // Afterwards an Escape key press is sent to whatever widget has focus.
    if (index == -1) {
        // The first import: on the delivered files in the ProductFile folder.
        show();
        activateWindow();
        ASCIIimport(programState().productFile, false);
        if (QWidget* focus = QApplication::focusWidget()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(focus, &escape);
        }
    } else if (index == 5) {
        // Printer set-up; cancelling is silent.
        systemPrinter().printerDialog(this);
    } else if (index == 6) {
        printList();
    } else if (index == 0) {
        if (services_.showCommunicationSettings)
            services_.showCommunicationSettings(this);
    } else if (index == 8) {
        close();
    }
}

// Prints the grid of the view shown, and refuses a view without rows. The search text goes into
// the printout as its query line.
void FrmArtinfo::printList()
{
    ArticleGrid* grid = detailsVisible_ ? Table_ : Table3_;
    DataControl* data = detailsVisible_ ? Data1_ : Data3_;
    if (!data->recordset() || data->recordCount() == 0) {
        msgBox(QStringLiteral("Er zijn geen records geselecteerd"), MsgIcon::Critical);
        return;
    }
    WaitCursor hourglass;
    repaint();
    listoutput::ListPrint list;
    list.title = detailsVisible_ ? QStringLiteral("Vandrel Productinformatie") : QStringLiteral("Vandrel Artikeloverzicht");
    list.query = TxtZoek_->text();
    list.columns = listoutput::visibleColumns(*grid);
    list.widthTotal = listoutput::widthTotal(listoutput::visibleColumns(*Table3_)); // always the list grid's
    RecordsetModel* model = grid->recordsetModel();
    list.rowCount = model->rowCount();
    list.value = [model](int row, const listoutput::Column& c) {
        return cellText(model->value(row, c.modelColumn), c.numberFormat);
    };
    list.pump = [] { pumpEvents(); };
    PrintDevice& device = currentPrintDevice();
    // A job name is set only when printing goes to the system printer.
    if (&device == &systemPrinter())
        systemPrinter().setJobName(list.title);
    listoutput::printList(device, list);
}

// Index 1 always clears the clipboard and adds the details picture only when there is one. Index 2
// copies the series value with the visible detail rows, in the details view only.
// `ListWalkInProgress` keeps the list's handlers quiet while the rows are walked.
void FrmArtinfo::WMenu_Click(int index)
{
    if (index == 1) {
        QApplication::clipboard()->clear();
        if (!details_->picture()->pixmap().isNull())
            QApplication::clipboard()->setPixmap(details_->picture()->pixmap());
    } else if (index == 2) {
        if (!detailsVisible_) {
            msgBox(QStringLiteral("U kunt alleen het artikelinformatiescherm in het clipbord zetten."), MsgIcon::Critical);
            return;
        }
        if (!Data1_->recordset() || Data1_->recordCount() == 0) {
            msgBox(QStringLiteral("Er zijn geen records geselecteerd"), MsgIcon::Critical);
            return;
        }
        shared().ListWalkInProgress = true;
        RecordsetModel* model = Table_->recordsetModel();
        const QString text = listoutput::seriesText(
            details_->seriesValue()->text(), listoutput::visibleColumns(*Table_), model->rowCount(),
            [model](int row, const listoutput::Column& c) {
                return cellText(model->value(row, c.modelColumn), c.numberFormat);
            });
        shared().ListWalkInProgress = false;
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(text);
    }
}
// New and Open go to the order-window service. `Qt::UniqueConnection` lets the same window's
// closing refresh the menus once, however often it is returned. Close, Save, Save As and Delete
// become commands to the last order window that is still open. Index 9 sends order files.
void FrmArtinfo::EMenu_Click(int index)
{
    switch (index) {
    case 1:
    case 2:
        if (services_.newOrderWindow) {
            if (QWidget* w = services_.newOrderWindow(index == 1 ? QStringLiteral("NEW") : QStringLiteral("OPEN")))
                connect(w, &QObject::destroyed, this, &FrmArtinfo::refreshDocumentMenus, Qt::UniqueConnection);
        }
        refreshDocumentMenus();
        break;
    case 3:
    case 5:
    case 6:
    case 7: {
        const QString command = index == 3 ? QStringLiteral("CLOSE")
                                : index == 5 ? QStringLiteral("SAVE")
                                : index == 6 ? QStringLiteral("SAVEAS")
                                             : QStringLiteral("DELETE");
        if (QWidget* w = lastOrderWindow(); w && services_.sendDocumentCommand)
            services_.sendDocumentCommand(w, command);
        break;
    }
    case 9:
        sendOrderFiles();
        break;
    default: break;
    }
}

// The filter lists pairs of description and pattern, separated by '|'. Nothing is sent when the
// user cancels or picks no file.
void FrmArtinfo::sendOrderFiles()
{
    if (!services_.sendOrders)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Verzenden orders");
    request.filter = QStringLiteral("Vandrel bestelling (*.vdb)|*.vdb|Alle bestanden (*.*)|*.*||");
    request.fileName = QStringLiteral("*.vdb");
    const std::optional<QStringList> files = Ui::instance().openFileNames(request);
    if (!files || files->isEmpty())
        return;
    services_.sendOrders(*this, *files);
}

// The shared "last order window" is returned only while it is still open and still an order
// window; otherwise the result is null and commands are dropped.
QWidget* FrmArtinfo::lastOrderWindow() const
{
    const QWidget* last = shared().LastOrderWindow.data();
    for (QWidget* w : openWindows()) {
        if (last && w == last && w->objectName() == QLatin1String("FrmBestel"))
            return w;
    }
    return nullptr;
}

// Recomputed from the open windows each time. An open order window enables order entries 3, 5, 6
// and 7, and an open quotation window enables the quotation ones. Either one enables the toolbar's
// save and delete buttons.
void FrmArtinfo::refreshDocumentMenus()
{
    bool orderOpen = false;
    for (QWidget* w : openWindows())
        orderOpen = orderOpen || w->objectName() == QLatin1String("FrmBestel");
    for (int i : {3, 5, 6, 7})
        action(QStringLiteral("EMenu%1").arg(i))->setEnabled(orderOpen);
    bool quotationOpen = false;
    for (QWidget* w : openWindows())
        quotationOpen = quotationOpen || w->objectName() == QLatin1String("FrmOfferte");
    for (int i : {3, 5, 6, 7})
        action(QStringLiteral("OMenu%1").arg(i))->setEnabled(quotationOpen);
    for (const char* key : {"SaveFile", "Trashbin"}) {
        if (QAction* button = action(QString::fromLatin1(key)))
            button->setEnabled(orderOpen || quotationOpen);
    }
}

// Same scheme as `EMenu_Click`, with index 8 opening a new quotation from a template. The
// quotation window is given this window.
void FrmArtinfo::OMenu_Click(int index)
{
    switch (index) {
    case 1:
    case 2:
    case 8:
        if (services_.newQuotationWindow) {
            const QString command = index == 1   ? QStringLiteral("NEW")
                                    : index == 2 ? QStringLiteral("OPEN")
                                                 : QStringLiteral("TEMPLATE");
            if (QWidget* w = services_.newQuotationWindow(command, this))
                connect(w, &QObject::destroyed, this, &FrmArtinfo::refreshDocumentMenus, Qt::UniqueConnection);
        }
        refreshDocumentMenus();
        break;
    case 3:
    case 5:
    case 6:
    case 7: {
        const QString command = index == 3 ? QStringLiteral("CLOSE")
                                : index == 5 ? QStringLiteral("SAVE")
                                : index == 6 ? QStringLiteral("SAVEAS")
                                             : QStringLiteral("DELETE");
        if (QWidget* w = lastQuotationWindow(); w && services_.sendDocumentCommand)
            services_.sendDocumentCommand(w, command);
        break;
    }
    default: break;
    }
}

QWidget* FrmArtinfo::lastQuotationWindow() const
{
    const QWidget* last = shared().LastQuotationWindow.data();
    for (QWidget* w : openWindows()) {
        if (last && w == last && w->objectName() == QLatin1String("FrmOfferte"))
            return w;
    }
    return nullptr;
}
void FrmArtinfo::PMenu_Click(int index)
{
    const QString& helpFile = helpFile_;
    switch (index) {
    case 1: showHelpTopic(helpFile, 461); break;
    case 2: showHelpTopic(helpFile, 462); break;
    case 4: showHelpTopic(helpFile, 199); break;
    default: break; // "A&ctualiteiten" has no action
    }
}

// The separators' indices 4 and 6 do nothing.
void FrmArtinfo::HMenu_Click(int index)
{
    switch (index) {
    case 1: showHelpContents(); break;
    case 2: showHelpSearch(); break;
    case 3:
        if (services_.openSupportPage)
            services_.openSupportPage();
        break;
    case 5: InfoForm::showModal(this); break;
    case 7: reorganiseCatalog(); break;
    default: break;
    }
}

// Every database handle is closed during the reorganisation, so order and quotation windows must
// be closed first. Whatever the outcome, the window is enabled again, the result is told, and
// `Form_Load` reopens everything. A failed reload closes the window.
void FrmArtinfo::reorganiseCatalog()
{
    const QString title = QStringLiteral("Reorganiseren artikelgegevens");
    if (msgBox(QStringLiteral("ATTENTIE: Het reorganiseren van de artikelgegevens kan lange tijd in beslag nemen. Weet "
                              "u zeker dat u wilt doorgaan met deze opdracht?"),
               MsgIcon::Warning, MsgButtons::YesNo, title, 1) != MsgAnswer::Yes)
        return;
    // Every handle on the databases is closed and opened again: open order and quotation
    // windows would lose their lines in the orders database, so the user closes them
    // first. Help, text editor and preview hold no database and stay open.
    for (QWidget* w : openWindows()) {
        const DocumentKind kind = documentKindOf(w);
        if (kind == DocumentKind::Order || kind == DocumentKind::Quotation) {
            msgBox(QStringLiteral("Er zijn nog bestellingen of offertes geopend. Sluit eerst alle bestellingen en "
                                  "offertes en kies daarna opnieuw voor reorganiseren."),
                   MsgIcon::Information, MsgButtons::Ok, title);
            return;
        }
    }
    setEnabled(false);
    PercFormMeter meter;
    details_->closeRecordsets();
    Data3_->closeRecordset();
    if (services_.closeDatabases)
        services_.closeDatabases();
    db_ = MainWindowDatabases();
    catalogWatch_.watch(nullptr);
    // Nothing may keep a handle on the files the reorganisation rewrites, so every open database
    // is closed, beyond those in `db_`.
    Database::closeAll();
    pumpEvents();

    CatalogReorganisation reorganisation(programState().productFile, meter);
    const CatalogReorganisation::Result result = reorganisation.run();
    meter.close();

    // In every case: the window back, the outcome told, the databases and views reloaded.
    setEnabled(true);
    switch (result.outcome) {
    case CatalogReorganisation::Outcome::Done:
        msgBox(QStringLiteral("De reorganisatie is succesvol voltooid."), MsgIcon::Information, MsgButtons::Ok, title);
        break;
    case CatalogReorganisation::Outcome::Recovered:
        msgBox(QStringLiteral("De reorganisatie is voltooid.") + QStringLiteral("\n\n") + result.message,
               MsgIcon::Warning, MsgButtons::Ok, title);
        break;
    case CatalogReorganisation::Outcome::InUse:
    case CatalogReorganisation::Outcome::Failed:
        msgBox(result.message, MsgIcon::Warning, MsgButtons::Ok, title);
        break;
    }
    if (!Form_Load())
        close();
}

// The document menus are refreshed first, so the checks below see the current windows.
// `toolbarCommand` maps the key, with the kind of the last document window, to a menu entry; save,
// for example, goes to the order or the quotation menu. The handler runs only if that entry is
// enabled, so a button can do no more than its menu allows, including the order delete entry that
// is not in the menu.
void FrmArtinfo::Toolbar1_ButtonClick(const QString& key)
{
    refreshDocumentMenus();
    const DocumentKind kind = lastDocumentKind(openWindows(), shared().LastDocumentWindow.data());
    const MenuCommand command = toolbarCommand(key, kind);
    const auto runIfEnabled = [this](const QString& actionName, auto handler, int index) {
        QAction* a = action(actionName);
        if (a && a->isEnabled())
            (this->*handler)(index);
    };
    switch (command.menu) {
    case MenuCommand::FileMenu: runIfEnabled(QStringLiteral("BMenu%1").arg(command.index), &FrmArtinfo::BMenu_Click, command.index); break;
    case MenuCommand::OrderMenu: runIfEnabled(QStringLiteral("EMenu%1").arg(command.index), &FrmArtinfo::EMenu_Click, command.index); break;
    case MenuCommand::QuotationMenu: runIfEnabled(QStringLiteral("OMenu%1").arg(command.index), &FrmArtinfo::OMenu_Click, command.index); break;
    case MenuCommand::ViewMenu: runIfEnabled(QStringLiteral("DMenu%1").arg(command.index), &FrmArtinfo::DMenu_Click, command.index); break;
    case MenuCommand::Nothing: break;
    }
}

QVariant FrmArtinfo::seriesColourFan() const { return details_->seriesColourFan(); }

// ---------------------------------------------------------------------------------------
// The settings' view of the window (window values in twips, splitters in pixels)
// ---------------------------------------------------------------------------------------

bool FrmArtinfo::restoreColumnEntryVisible() const { return mnuRestoreCol_->isVisible(); }
// Setters and getters used by the settings code. Window values are in twips. A restored window is
// never smaller than 300 by 200 pixels.
void FrmArtinfo::setRestoreColumnEntryVisible(bool visible)
{
    mnuRestoreCol_->setVisible(visible);
}
bool FrmArtinfo::isNormalState() const
{
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
void FrmArtinfo::setNormalState() { setWindowState(Qt::WindowNoState); }
double FrmArtinfo::windowTop() const { return pixelsToTwipsY(pos().y()); }
double FrmArtinfo::windowLeft() const { return pixelsToTwipsX(pos().x()); }
double FrmArtinfo::windowHeight() const { return pixelsToTwipsY(height()); }
double FrmArtinfo::windowWidth() const { return pixelsToTwipsX(width()); }
void FrmArtinfo::setWindowTop(double t) { move(pos().x(), twipsToPixelsY(t)); }
void FrmArtinfo::setWindowLeft(double l) { move(twipsToPixelsX(l), pos().y()); }
void FrmArtinfo::setWindowHeight(double h) { resize(width(), std::max(200, twipsToPixelsY(h))); }
void FrmArtinfo::setWindowWidth(double w) { resize(std::max(300, twipsToPixelsX(w)), height()); }
double FrmArtinfo::horizontalBarTop() const { return barTopWanted_; }
// Stores the wanted position and moves the bar. The next layout still fits it into range.
void FrmArtinfo::setHorizontalBarTop(double pixels)
{
    barTopWanted_ = int(pixels);
    HdrTable_->move(HdrTable_->x(), barTopWanted_);
}
double FrmArtinfo::verticalBarLeft() const { return barLeftWanted_; }
void FrmArtinfo::setVerticalBarLeft(double pixels)
{
    barLeftWanted_ = int(pixels);
    LblBorder_->move(barLeftWanted_, LblBorder_->y());
}
// Falls back to the primary screen, and gives 0 when no screen is available.
double FrmArtinfo::screenWidth() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? pixelsToTwipsX(s->size().width()) : 0;
}
double FrmArtinfo::screenHeight() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? pixelsToTwipsY(s->size().height()) : 0;
}

} // namespace vandrel
