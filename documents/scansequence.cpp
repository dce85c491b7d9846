/*
 * Remembers the last article entry, so that entering the same article again raises that line's
 * quantity while the line still holds it.
 */
#include "documents/scansequence.h"

namespace vandrel {

void ScanSequence::entered(qint64 lineKey, qint32 article)
{
    if (article > 0)
        last_ = Entry{lineKey, article};
    else
        last_.reset(); // an emptied article cell counts nothing up
}

std::optional<qint64> ScanSequence::repeatedLine(qint32 article, const ArticleOfLine& articleOfLine) const
{
    if (!last_ || article <= 0 || last_->article != article || !articleOfLine)
        return std::nullopt;
    // The line must still hold the same article now.
    if (articleOfLine(last_->key) != article)
        return std::nullopt;
    return last_->key;
}

} // namespace vandrel
