/*
 * Maps a toolbar button key, compared without regard to letter case, to a menu and entry index.
 * Some buttons go to a fixed entry, while open, save and trash follow the kind of the document
 * window that lost the focus last. That kind comes from a window's object name, and only when the
 * window is still among the open ones.
 */
#include "browser/toolbardispatch.h"

#include <QWidget>

namespace vandrel {

MenuCommand toolbarCommand(const QString& key, DocumentKind doc)
{
    const auto is = [&](const char* k) { return key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0; };
    // Order and Quotation pick their own menu, and Other gives nothing; None gives the order menu
    // only when orderWhenNone is set, so OpenFile with no document gives OrderMenu 2 but SaveFile
    // gives Nothing.
    const auto forDocument = [&](int index, bool orderWhenNone) {
        switch (doc) {
        case DocumentKind::Order: return MenuCommand{MenuCommand::OrderMenu, index};
        case DocumentKind::Quotation: return MenuCommand{MenuCommand::QuotationMenu, index};
        case DocumentKind::None:
            return orderWhenNone ? MenuCommand{MenuCommand::OrderMenu, index} : MenuCommand{};
        case DocumentKind::Other: break;
        }
        return MenuCommand{};
    };
    if (is("NewOrder"))
        return {MenuCommand::OrderMenu, 1};
    if (is("NewOffer"))
        return {MenuCommand::QuotationMenu, 1};
    if (is("OpenFile"))
        return forDocument(2, true);
    if (is("SaveFile"))
        return forDocument(6, false);
    if (is("Trashbin"))
        return forDocument(7, true);
    if (is("Printer"))
        return {MenuCommand::FileMenu, 6};
    if (is("XmitUpdate"))
        return {MenuCommand::OrderMenu, 9};
    if (is("ViewList"))
        return {MenuCommand::ViewMenu, 0};
    if (is("ViewDetails"))
        return {MenuCommand::ViewMenu, 1};
    // An unknown key gives the default command: menu Nothing, index 0.
    return {};
}

DocumentKind documentKindOf(const QWidget* window)
{
    if (!window)
        return DocumentKind::None;
    if (window->objectName() == QLatin1String("FrmBestel"))
        return DocumentKind::Order;
    if (window->objectName() == QLatin1String("FrmOfferte"))
        return DocumentKind::Quotation;
    return DocumentKind::Other;
}

DocumentKind lastDocumentKind(const QList<QWidget*>& openWindows, const QWidget* lastDocument)
{
    if (!lastDocument)
        return DocumentKind::None;
    // A last document that has since closed is not found here and counts as None.
    for (const QWidget* w : openWindows) {
        if (w == lastDocument)
            return documentKindOf(w);
    }
    return DocumentKind::None;
}

} // namespace vandrel
