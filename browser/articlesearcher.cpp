#include "browser/articlesearcher.h"

#include "app/core/events.h"
#include "app/core/quickpak.h"
#include "app/core/sharedstate.h"
#include "app/core/ui.h"
#include "browser/articlegrid.h"
#include "browser/columnlayout.h"
#include "browser/datacontrol.h"
#include "browser/listfailure.h"
#include "catalogdb/database.h"
#include "catalogdb/eanlookup.h"
#include "catalogdb/scanfile.h"

#include <QSet>

namespace vandrel {

using namespace articlesearch;

namespace {
QString listColumns() { return columnlayout::ReeksDef(QStringLiteral("Table3")); }
} // namespace

void ArticleSearcher::search(Mode mode, const QString& text)
{
    WaitCursor hourglass;
    pumpEvents();
    switch (mode) {
    case Mode::VandrelNummer: {
        // A scanned EAN code stands for its article's number; refused, the view stays.
        const std::optional<QString> number = EanLookup(w_.catalog ? w_.catalog() : nullptr).articleEntry(text);
        if (number) {
            const bool found = w_.getArtikel && w_.getArtikel(*number);
            if (w_.showDetails)
                w_.showDetails(found);
        }
        // Found or refused, the box takes the next code: a scanner types on without a
        // click, and its code replaces the one before instead of being appended to it.
        if (w_.focusSearchBox)
            w_.focusSearchBox();
        break;
    }
    case Mode::Omschrijving:
        if (text.size() < 2) {
            msgBox(QStringLiteral("U dient minimaal 2 karakters in te geven"), MsgIcon::Critical);
            if (w_.focusSearchBox)
                w_.focusSearchBox();
            return;
        }
        w_.showListView();
        // A search that failed has no hits to tell of: the failure is shown instead.
        if (!ScanSearch(text)) {
            showListFailure(*w_.list, QStringLiteral("Omschrijving = ") + text, searchFailedMessage(), failure_);
            break;
        }
        w_.list->setCaption(QStringLiteral("Omschrijving = ") + text);
        // Without hits the empty list says nothing by itself.
        if (w_.list->recordCount() == 0 && !tooManyHits_)
            msgBox(QStringLiteral("Er zijn geen artikelen gevonden die aan de criteria voldoen"), MsgIcon::Warning);
        break;
    case Mode::Productreeks:
    case Mode::Fabrikant:
        collectByCode(mode, text);
        break;
    case Mode::Productnummer:
        searchProductNumber(text);
        break;
    case Mode::Klassificatie:
        if (w_.openClassification)
            w_.openClassification();
        break;
    case Mode::SqlQuery:
        searchSqlQuery(text);
        break;
    }
}

void ArticleSearcher::showSource(const QString& source, const QString& status)
{
    FirstEngineError failure;
    w_.list->setRecordSource(source);
    w_.list->setCaption(status);
    if (!w_.list->refresh() && failure.note()) {
        showListFailure(*w_.list, status, searchFailedMessage(), failure.error());
        return;
    }
    PendingError::clear();
    w_.grid->SetColumnWidth();
}

void ArticleSearcher::searchProductNumber(const QString& text)
{
    w_.showListView();
    showSource(productNumberSource(listColumns(), text), QStringLiteral("Productnummer = ") + text);
}

void ArticleSearcher::searchSqlQuery(const QString& text)
{
    w_.showListView();
    PendingError::clear();
    w_.list->setRecordSource(sqlQuerySource(listColumns(), text));
    w_.list->refresh();
    if (PendingError::isSet()) {
        const QString message = PendingError::get().text;
        PendingError::clear();
        // The list is empty now: the status must not go on naming the previous search.
        w_.list->setCaption(QStringLiteral("Fout in SQL-Query: ") + text);
        msgBox(QStringLiteral("De SQL-Query kan niet worden uitgevoerd.") + QStringLiteral("\n\n") + message,
               MsgIcon::Critical);
        if (w_.focusSearchBox)
            w_.focusSearchBox();
        return;
    }
    w_.list->setCaption(QStringLiteral("SQL-Query = ") + text);
    w_.grid->SetColumnWidth();
}

void ArticleSearcher::collectByCode(Mode mode, const QString& text)
{
    const bool series = mode == Mode::Productreeks;
    const QString status = (series ? QStringLiteral("Productreeks = ") : QStringLiteral("Fabrikant = ")) + text;
    Database* illustrations = w_.illustrations ? w_.illustrations() : nullptr;
    Database* catalog = w_.catalog ? w_.catalog() : nullptr;
    FirstEngineError failure;
    std::unique_ptr<Recordset> codes;
    if (illustrations)
        codes = illustrations->openRecordset(series ? seriesCodeQuery(text) : manufacturerCodeQuery(text),
                                             Recordset::ForwardOnly, Recordset::ReadOnly);
    if (!codes && failure.note()) {
        // Nothing was changed yet: the list stays as it was.
        PendingError::clear();
        msgBox(searchFailedMessage() + QStringLiteral("\r\n\r\n") + failure.error().text, MsgIcon::Critical);
        return;
    }
    PendingError::clear();
    failure = FirstEngineError();
    if (!codes || !codes->hasCurrent() || !catalog) {
        msgBox(QStringLiteral("Er zijn geen artikelen gevonden die aan de criteria voldoen"), MsgIcon::Warning);
        return;
    }
    const QString codeField = series ? QStringLiteral("SerieKode") : QStringLiteral("FabrikantKode");
    catalog->execute(QStringLiteral("DELETE * FROM ScanTemp"));
    QString pending;
    for (; !failure.note() && codes->hasCurrent(); codes->moveNext()) {
        bool numeric = false;
        const qlonglong code = codes->value(0).toLongLong(&numeric);
        if (!numeric)
            continue; // codes are numbers; anything else can match no article
        pending += QLatin1Char(',') + QString::number(code);
        if (pending.size() > pendingListLimit) {
            catalog->execute(codeInsert(codeField, pending));
            pending.clear();
        }
    }
    if (!pending.isEmpty() && !failure.note())
        catalog->execute(codeInsert(codeField, pending));
    codes->close();
    w_.showListView();
    if (failure.note()) {
        w_.list->setRecordSource(scanTempSource(listColumns()));
        showListFailure(*w_.list, status, searchFailedMessage(), failure.error());
        return;
    }
    showSource(scanTempSource(listColumns()), status);
}

bool ArticleSearcher::ScanSearch(const QString& text)
{
    using namespace quickpak;
    Database* catalog = w_.catalog ? w_.catalog() : nullptr;
    Recordset* products = w_.products ? w_.products() : nullptr;
    tooManyHits_ = false;
    failure_ = {};
    if (!catalog || !products)
        return true;
    FirstEngineError failure;
    int handle = 0;
    FOpenAll(w_.scanFile(), AccessRead, ShareCompatibility, handle);
    catalog->execute(QStringLiteral("DELETE * FROM ScanTemp"));
    failure.note();

    // The list shows the emptied table meanwhile and does not react to moves.
    w_.list->setRecordSource(QStringLiteral("ScanTemp"));
    w_.list->blockSignals(true);
    w_.list->refresh();
    w_.showListView();
    shared().BatchInProgress = true;

    // Errors are looked at after each step, so the list and the suspension flag are always
    // restored; a search that failed is rolled back and reported, never shown as its hits.
    if (handle != 0 && !failure.note()) {
        // One transaction for the seeks and the inserts: each statement would otherwise
        // take and give back the database's read lock.
        catalog->beginTrans();
        qint32 state = -1;
        bool more = !failure.note() && ScanFind(handle, *products, state, text);
        QSet<qint32> taken;
        qint32 previous = 0;
        QString pending;
        while (more && !failure.note()) {
            const qint32 article = products->value(QStringLiteral("ArtikelNr")).toInt();
            // The same article may come back, in a row or later (a seek lands on the next
            // number when a key is gone): it is inserted once.
            if (article != previous && !taken.contains(article)) {
                if (taken.size() >= maxDescriptionHits) {
                    tooManyHits_ = true;
                    msgBox(QStringLiteral("Er zijn meer dan 500 artikelen gevonden, breid uw zoekspecifcatie uit"),
                           MsgIcon::Warning);
                    break;
                }
                taken.insert(article);
                pending += QLatin1Char(',') + QString::number(article);
                if (pending.size() > pendingListLimit) {
                    catalog->execute(descriptionInsert(pending));
                    pending.clear();
                }
            }
            previous = article;
            state = 0;
            more = ScanFind(handle, *products, state, text);
        }
        if (!pending.isEmpty() && !failure.note())
            catalog->execute(descriptionInsert(pending));
        if (failure.note())
            catalog->rollback();
        else
            catalog->commitTrans();
        failure.note();
        catalog->idle();
        FClose(handle);
    }
    w_.list->setRecordSource(scanTempSource(listColumns()));
    if (!failure.note() && !w_.list->refresh())
        failure.note();
    PendingError::clear();
    if (!failure.isSet())
        w_.grid->SetColumnWidth();
    w_.list->blockSignals(false);
    shared().BatchInProgress = false;
    failure_ = failure.error();
    return !failure.isSet();
}

} // namespace vandrel
