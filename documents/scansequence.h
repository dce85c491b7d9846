#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace vandrel {

// Articles entered one after another into a document's new line, as a barcode scanner
// enters them (the code, Enter, the next code). The article of the line entered last,
// entered again, adds one to that line's quantity instead of taking a line of its own, as
// users of scanner entry in order programs expect. Lines are known by a key the window
// gives them (a row identity or position).
class ScanSequence {
public:
    // The article of a line as it reads now; nullopt when the line is gone or no longer
    // the one a repeat may count on.
    using ArticleOfLine = std::function<std::optional<qint32>(qint64 lineKey)>;

    // An entry filled the line with this key with the article.
    void entered(qint64 lineKey, qint32 article);
    // The line whose quantity a new entry of the article raises; nullopt when the entry
    // takes a line of its own (another article, or the line was changed meanwhile).
    std::optional<qint64> repeatedLine(qint32 article, const ArticleOfLine& articleOfLine) const;
    void clear() { last_.reset(); }

private:
    struct Entry {
        qint64 key;
        qint32 article;
    };
    std::optional<Entry> last_;
};

} // namespace vandrel
