#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;
class QPoint;
class QPushButton;
class QToolButton;
class QWidget;

namespace vandrel {

class ArticleGrid;
class Database;
class DataControl;
class Recordset;
struct ViewerContext;

// Top of the tree, the list and the details in the main window.
constexpr int articleTop = 70;
// Room the details always keep beside the picture: the property names and values.
constexpr int minimumDetailsTextWidth = 240;
constexpr int minimumValueWidth = 100;

// A field's value as a number: null and empty are 0, text is read as Val reads it.
qint64 numberOf(const QVariant& v);
bool isNullOrZero(const QVariant& v);

// The article details of the main window's details view: the picture, the series and the
// classification properties with their colours, the general remark, the availability,
// series and line-drawing buttons, the grid of the article's series and the related
// articles. It owns these controls (made on the main window's surface, which lays them
// out with its splitters), the data controls behind them and the Products table it seeks
// in. What it needs of the main window comes in through Host.
class ArticleDetails : public QObject {
public:
    struct Host {
        QWidget* mainWindow = nullptr;
        std::function<Database*()> catalog;
        std::function<Database*()> illustrations;
        std::function<void()> focusSearchBox;
        // The group caption bar: its colour by main group, and its text.
        std::function<void(const QString& mainGroup)> setGroupColour;
        std::function<void(const QString& caption)> setGroupCaption;
        // The details view shown (after a hotspot jump in a viewer).
        std::function<void()> showDetailsView;
        // The window's panes laid out again (a new picture may change the room it takes).
        std::function<void()> relayout;
        // The colour fan of a colour property, opened at a screen point.
        std::function<void(int propertyIndex, const QPoint& globalPos)> openColourFan;
    };

    ArticleDetails(QWidget* surface, Host host);
    ~ArticleDetails() override;

    // The article by its number: the series grid, the picture and the group colour.
    // False (with a message) for a text that is not a number or an article not found.
    bool GetArtikel(const QString& number);
    // Shows the picture of field in the recordset's current row. False when the row has
    // no such field.
    bool DisplayPicture(Recordset& recordset, const QString& field);
    // "Additionele artikelen" (0) and "Alternatieve artikelen" (1).
    void cmdOther_Click(int index);

    // The databases are open: the data controls take them and the Products table is
    // opened by its PrimaryKey.
    void bindDatabases();
    // Every recordset let go (the databases are about to close).
    void closeRecordsets();
    Recordset* products() const { return products_.get(); }

    // Shows or hides the details' own controls.
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    bool busy() const { return busy_; }

    // Where the details may stand: the article side's width, its right edge and the
    // bottom (just above the horizontal splitter). Then the picture is fitted into its
    // frame and the labels placed beside it.
    void setArea(int sideWidth, int right, int bottom);
    void fitDetailsPicture();
    void placeDetailsLabels();

    // The series' colour fan (KleurenWaaier), null without a series row.
    QVariant seriesColourFan() const;
    ViewerContext viewerContext();

    // The number of the illustration or line drawing displayed in the picture (the
    // placeholder's own number for an article without one); a click opens its viewer.
    qint64 shownPictureNumber() const { return shownPictureNumber_; }
    // The number of the picture shown and the field it came from (PicArtikel's Tag and
    // DataField): articles of one series keep the picture without a new fetch.
    qint64 pictureTag() const { return picTag_; }
    QString pictureDataField() const { return picDataField_; }

    // The controls, for the main window's layout and menus.
    QLabel* picFrame() const { return PicFrame_; }
    QLabel* picture() const { return PicArtikel_; }
    QLabel* seriesValue() const { return lblWaarde_[0]; }
    QToolButton* btnLevertijd() const { return btnLevertijd_; }
    QToolButton* btnSerietek() const { return btnSerietek_; }
    QToolButton* btnLijntek() const { return btnLijntek_; }
    ArticleGrid* table() const { return Table_; }
    const QList<QPushButton*>& cmdOther() const { return cmdOther_; }
    DataControl* data1() const { return Data1_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls(QWidget* surface);
    void Data1_Reposition();
    void Data2_Reposition();
    void choosePicture(Recordset& article, bool hasSeries);
    void fillProperty(int i, const QVariant& type, const QString& name, const QVariant& value, Recordset* series);
    void showColour(int i, const QString& name, qint64 colour, Recordset* series);
    void lblWaarde_MouseUp(int index, Qt::MouseButton button, const QPoint& pos);
    QString illustrationCaption(const QString& articleNumber) const;

    Host host_;
    std::unique_ptr<Recordset> products_; // Products by PrimaryKey, for the seeks

    QLabel* PicFrame_ = nullptr;
    QLabel* PicArtikel_ = nullptr;
    QList<QLabel*> lblTitel_;
    QList<QLabel*> lblWaarde_;
    QList<QLabel*> lblKlasse_;
    QToolButton* btnLevertijd_ = nullptr;
    QToolButton* btnSerietek_ = nullptr;
    QToolButton* btnLijntek_ = nullptr;
    ArticleGrid* Table_ = nullptr;
    QList<QPushButton*> cmdOther_;
    DataControl* Data1_ = nullptr;
    DataControl* Data2_ = nullptr;
    DataControl* Data4_ = nullptr;
    DataControl* Data5_ = nullptr;

    bool shown_ = false;
    bool busy_ = false;
    int sideWidth_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    qint64 picTag_ = 0;
    qint64 shownPictureNumber_ = 0;
    QString picDataField_ = QStringLiteral("Tekening");
    // What the last article wants shown.
    bool seriesShown_ = false;
    bool remarkShown_ = false;
    QString remarkText_; // the general remark in full; the label may show it shortened
    QList<bool> propertyShown_ = {false, false, false, false, false};
    QList<int> propertyType_ = {0, 0, 0, 0, 0};
};

} // namespace vandrel
