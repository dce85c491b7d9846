/*
 * Exports the rows an article grid shows through ArticleExport, either as the standard export or
 * as an overview built from the grid's visible columns in screen order. The export reports
 * progress into the status line, whose caption is put back when the export returns.
 */
#include "browser/listexport.h"

#include "browser/articlegrid.h"
#include "browser/datacontrol.h"
#include "browser/recordsetmodel.h"
#include "exchange/articleexport.h"
#include "exchange/importwindow.h"

#include <QHeaderView>

#include <cmath>

namespace vandrel {

// The grid must have a data control for the record source to be passed on; without one the source
// stays default.
void exportShownList(QWidget* mainWindow, ArticleGrid* grid, DataControl* statusLine, bool standard)
{
    DataControl* data = grid->dataControl();
    ExportSource source;
    if (data) {
        source.database = data->database();
        source.recordSource = data->recordSource();
        // Without an open recordset the count is 0 instead of being asked from the data control.
        source.recordCount = data->recordset() ? data->recordCount() : 0;
    }
    // Columns are collected only for the overview; the standard export gets the source without
    // them.
    if (RecordsetModel* model = grid->recordsetModel(); model && !standard) {
        const QHeaderView* header = grid->horizontalHeader();
        // At least 1, so the width division below can never divide by zero.
        const int charWidth = std::max(1, grid->fontMetrics().averageCharWidth());
        // Visual positions are walked so the columns come out in the order shown on screen, hidden
        // ones skipped.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (header->isSectionHidden(column))
                continue;
            ExportColumn c;
            c.caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            c.field = column;
            // Pixel width turned into characters: a 150 px column at 7 px per character gives 21
            // (21.4 rounded); never less than 1.
            c.width = std::max(1, int(std::lround(double(header->sectionSize(column)) / charWidth)));
            c.numberFormat = model->numberFormat(column);
            c.alignRight = model->alignment(column) == columnlayout::AlignRight;
            source.columns << c;
        }
    }
    const QString caption = statusLine->caption();
    WidgetImportWindow window(mainWindow, [statusLine](const QString& text) {
        // Painted at the export's next refresh (at most 0.1 s later), not for every 25 rows.
        statusLine->setCaption(text);
        statusLine->update();
    });
    ArticleExport exporter(window);
    if (standard)
        exporter.runStandard(source);
    else
        exporter.runOverview(source);
    // The status line gets back the caption it had before the progress texts replaced it.
    statusLine->setCaption(caption);
}

} // namespace vandrel
