// Any bytes as markup: the parser must end, and its pieces must give the markup back.
// The same bytes as typed text made literal: one text piece that prints them exactly.
#include "printing/printmarkup.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using vandrel::PrintMarkup;
    const QString markup = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString rebuilt;
    for (const PrintMarkup::Token& token : PrintMarkup::parse(markup)) {
        rebuilt += token.source;
        if (token.op == PrintMarkup::Op::Memo && token.memo.text.size() >= token.source.size())
            std::abort();
    }
    if (rebuilt != markup)
        std::abort();
    if (!markup.isEmpty()) {
        const auto literal = PrintMarkup::parse(PrintMarkup::literal(markup));
        if (literal.size() != 1 || literal[0].op != PrintMarkup::Op::Text || literal[0].text != markup)
            std::abort();
    }
    return 0;
}
