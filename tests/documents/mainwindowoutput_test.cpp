// The main window's list output driven through its menus: the printed list and the
// text copy's refusals.
#include "documentsfixture.h"

#include "app/core/settings.h"
#include "browser/articlegrid.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/listoutput.h"
#include "printing/printdevice.h"
#include "printing/recordingprintdevice.h"

#include <QLineEdit>

using namespace vandrel;
using vandrel::test::DocumentsFixture;

class MainWindowOutputTest : public DocumentsFixture {};

TEST_F(MainWindowOutputTest, PrintsTheShownListAndRefusesWhatCannotBeCopied)
{
    FrmArtinfo& m = start();
    m.txtZoek()->setText("knie");
    RecordingPrintDevice device;
    {
        ScopedPrintDevice printer(device);
        m.BMenu_Click(6);
    }
    EXPECT_EQ(device.jobsEnded(), 1);
    const QStringList texts = device.texts();
    EXPECT_TRUE(texts.contains("Vandrel Artikeloverzicht"));
    EXPECT_TRUE(texts.contains("knie"));
    EXPECT_TRUE(texts.join("|").contains("1234568"));
    EXPECT_TRUE(texts.join("|").contains("Blad: 1"));
    EXPECT_TRUE(ui.messages().isEmpty());

    // The text copy is for the details view only.
    ui.expectMessage(MsgAnswer::Ok);
    m.WMenu_Click(2);
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_EQ(ui.messages()[0].text, "U kunt alleen het artikelinformatiescherm in het clipbord zetten.");
    EXPECT_EQ(ui.messages()[0].icon, MsgIcon::Critical);

    // An empty list prints nothing.
    m.data3()->setRecordSource("SELECT ArtikelNr FROM Products WHERE ArtikelNr = 1");
    m.data3()->refresh();
    ui.expectMessage(MsgAnswer::Ok);
    {
        ScopedPrintDevice printer(device);
        m.BMenu_Click(6);
    }
    EXPECT_EQ(ui.messages().last().text, "Er zijn geen records geselecteerd");
    EXPECT_EQ(device.jobsEnded(), 1);
}

TEST_F(MainWindowOutputTest, ListPrintoutTakesItsColumnWidthsFromTheLayout)
{
    FrmArtinfo& m = start();
    ArticleGrid* list = m.table3();
    const QList<int> layout = columnlayout::parseSizes(columnLayouts().viewColumnSizes);
    const QList<listoutput::Column> columns = listoutput::visibleColumns(*list);
    ASSERT_EQ(columns.size(), layout.size());
    double onScreen = 0;
    double stored = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].widthPixels, layout[i]) << columns[i].caption.toStdString();
        // A layout pixel is 15 twips, a character 120.
        EXPECT_DOUBLE_EQ(columns[i].widthChars, layout[i] * 15 / 120.0);
        onScreen += list->columnWidth(columns[i].modelColumn);
        stored += layout[i];
    }
    // On screen the widths are scaled to the grid's font, wider than the layout's: the
    // outputs must not follow them.
    EXPECT_GT(list->widthScale(), 1.0);
    EXPECT_GT(onScreen, stored);

    // The printed rows use the size the layout's width total gives.
    RecordingPrintDevice device;
    {
        ScopedPrintDevice printer(device);
        m.BMenu_Click(6);
    }
    RecordingPrintDevice measure;
    measure.setFontName("Arial");
    measure.setFontSize(10);
    measure.setFontBold(false);
    const int expected = listoutput::fontSize(
        measure.pageSizeTwips().width(), measure.textWidthTwips("88888888"),
        measure.textWidthTwips(QString(listoutput::widthTotal(columns), QLatin1Char('8'))));
    bool sawRow = false;
    for (const PrintItem& item : device.items(PrintItem::Kind::Text)) {
        if (item.text.trimmed().startsWith("1234568")) {
            EXPECT_EQ(item.font.size, expected);
            sawRow = true;
        }
    }
    EXPECT_TRUE(sawRow) << device.texts().join('|').toStdString();
}
