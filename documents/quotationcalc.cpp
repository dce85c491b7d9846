/*
 * Recalculates a quotation held as text lines, using Currency arithmetic that is checked for
 * range. plus, times and dividedBy work on the raw values in __int128 and return nullopt when a
 * result falls out of range. Sections keeps the running sums. recalcQuotation walks the lines from
 * top to bottom, writing subtotal, VAT and total values from those sums and returning the indices
 * whose text changed. pricedAmount turns a quantity and a catalog article into a line amount.
 */
#include "documents/quotationcalc.h"

#include "app/core/currency.h"
#include "documents/quotationcatalog.h"
#include "documents/quotationline.h"

#include <limits>
#include <optional>
#include <vector>

namespace vandrel {

namespace {

using quotation::LineKind;

// Bound for every result. A quarter of the int64 maximum means two values within it still add up
// to a value that fits.
constexpr std::int64_t kMaxRaw = std::numeric_limits<std::int64_t>::max() / 4;

std::optional<Currency> checked(__int128 raw)
{
    if (raw > kMaxRaw || raw < -kMaxRaw)
        return std::nullopt;
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}

std::optional<Currency> plus(Currency a, Currency b)
{
    return checked(__int128(a.raw()) + b.raw());
}

std::optional<Currency> times(Currency a, Currency b)
{
    const __int128 product = __int128(a.raw()) * b.raw();
    // The range is checked on the truncated quotient before rounding. For example, 2.50 × 1.19
    // gives raw 25000 × 11900 = 297500000, and 297500000 / 10000 = 29750, which is 2.975.
    if (product / Currency::scale > kMaxRaw || product / Currency::scale < -kMaxRaw)
        return std::nullopt;
    return Currency::fromRaw(divideRoundHalfEven(product, Currency::scale));
}

// A zero divisor gives nullopt. The numerator is scaled first so that the quotient keeps the
// scale.
std::optional<Currency> dividedBy(Currency a, Currency b)
{
    if (b.raw() == 0)
        return std::nullopt;
    const __int128 n = __int128(a.raw()) * Currency::scale;
    if (n / b.raw() > kMaxRaw || n / b.raw() < -kMaxRaw)
        return std::nullopt;
    return Currency::fromRaw(divideRoundHalfEven(n, b.raw()));
}

// The open sections and the sum of all of them, kept together so a VAT or total line
// does not add up every section again.
class Sections {
public:
    Currency open() const { return sums_[current_]; }
    Currency all() const { return all_; }
    // False (nothing changed) when the result is out of range.
    bool addToOpen(Currency amount)
    {
        // Both sums are computed before either is stored, so an out-of-range result leaves the
        // open section and the grand sum as they were.
        const auto section = plus(sums_[current_], amount);
        const auto total = plus(all_, amount);
        if (!section || !total)
            return false;
        sums_[current_] = *section;
        all_ = *total;
        return true;
    }
    void close()
    {
        // Only a new section past the end of the vector gets an appended zero sum; current_ only
        // grows.
        ++current_;
        if (current_ == sums_.size())
            sums_.push_back(Currency());
    }
    void clearAll()
    {
        // Zeroes the open section as well, so after a total everything counts afresh. Sections
        // before firstUsed_ are already zero and are skipped, so repeated totals do not walk the
        // whole vector again.
        for (std::size_t i = firstUsed_; i < sums_.size(); ++i)
            sums_[i] = Currency();
        firstUsed_ = current_;
        all_ = Currency();
    }

private:
    std::vector<Currency> sums_ = std::vector<Currency>(1);
    std::size_t current_ = 0;
    std::size_t firstUsed_ = 0; // sections before it are known to be zero
    Currency all_;
};

const Currency kVatFactor = Currency::fromRaw(11900); // 1.19

} // namespace

std::optional<Currency> pricedAmount(const QString& quantity, const QuotationArticle& article,
                                     bool vatIncluded)
{
    // For example, a bruto price of 12.00 per 100 at quantity 250 gives 3000.00 / 100 = 30.00, or
    // 35.70 with VAT included. A zero price unit or an overflow at any step gives nullopt.
    auto amount = quotation::times(article.brutoPrijs, quotation::GenValExact(quantity));
    if (amount)
        amount = dividedBy(*amount, article.priceUnit());
    if (amount && vatIncluded)
        amount = times(*amount, kVatFactor);
    return amount;
}

QList<int> recalcQuotation(QStringList& lines, const RecalcOptions& options)
{
    QList<int> changed;
    Sections sections;
    const auto setValue = [&](int i, Currency amount) {
        if (quotation::SetLineValue(lines[i], amount, options.locale))
            changed.append(i);
    };
    for (int i = 0; i < lines.size(); ++i) {
        // A copy taken before any edit; the Article case reads lines[i] again because setValue may
        // have rewritten it.
        const QString line = lines[i];
        switch (quotation::kindOf(line)) {
        case LineKind::Empty:
        case LineKind::Text:
        case LineKind::PageBreak:
            break;
        case LineKind::Subtotal:
            // The subtotal shows the open section's sum, and later lines start a new section. The
            // grand sum is not reset.
            setValue(i, sections.open());
            sections.close();
            break;
        case LineKind::Vat: {
            if (options.vatIncluded) {
                // With prices including VAT, a VAT line shows zero and adds nothing.
                setValue(i, Currency());
                break;
            }
            // The rate as typed ("12,345%"), not first rounded to four decimals.
            const auto vat = quotation::times(sections.all(), quotation::GenValExact(quotation::GetLineField(line, 1)));
            // The VAT is taken on all sections since the last total and added to the open one, so
            // a following subtotal or total includes it. If the addition is out of range, the line
            // keeps its old text.
            if (vat && sections.addToOpen(*vat))
                setValue(i, *vat);
            break;
        }
        case LineKind::Total: {
            const Currency total = sections.all();
            sections.clearAll();
            setValue(i, total);
            break;
        }
        case LineKind::Discount: {
            const QString d = quotation::GetLineField(line, 3);
            std::optional<Currency> discount;
            if (d.contains(QLatin1Char('%'))) {
                discount = quotation::times(sections.open(), quotation::GenValExact(d));
            } else {
                discount = quotation::lineAmount(d, options.locale);
            }
            // The discount only lowers the open section; its own line value is never rewritten.
            if (discount)
                sections.addToOpen(-*discount);
            break;
        }
        case LineKind::Article: {
            if (options.reprice && options.catalog) {
                const auto number = quotation::articleNumber(quotation::GetLineField(line, 2));
                const auto article = number ? options.catalog->find(*number) : std::nullopt;
                if (article) {
                    if (const auto amount = pricedAmount(quotation::GetLineField(line, 1), *article, options.vatIncluded))
                        setValue(i, *amount);
                }
            }
            // The amount as shown: two decimals.
            if (const auto shown = quotation::lineAmount(quotation::GetLineField(lines[i], 3), options.locale))
                sections.addToOpen(*shown);
            // Any out-of-range addition is dropped silently, so that line counts for nothing in
            // the sums.
            break;
        }
        }
    }
    return changed;
}

} // namespace vandrel
