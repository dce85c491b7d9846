// Plain text routines: paths and quotes, cutting at a delimiter, the shared build buffer,
// character-class tests and cleaning, replacement, word splitting and wrapping, hexadecimal
// groups, the digit encoding and the margin price.
#include "textops.h"
#include "vectorview.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace genlib;

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kLettersDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// CleanUpString keeps only these characters. Lowercase letters are missing, so strict mode blanks
// them, while non-strict mode tests the uppercased character but leaves the original in place.
constexpr std::string_view kCleanText = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ .,@&-()/\\:";

bool inSet(std::string_view set, char c)
{
    return set.find(c) != std::string_view::npos;
}

// A backslash is added unless one already ends the text. For example, "C:\dir" becomes "C:\dir\",
// and an empty text becomes "\".
std::string withBackSlash(std::string s)
{
    if (s.empty() || s.back() != '\\')
        s.push_back('\\');
    return s;
}

// One build buffer and write position for the whole process.
struct BuildBuffer {
    std::mutex lock;
    std::string text;
    // The next write goes to index position - 1. The position keeps counting past the buffer's
    // end, so it can exceed the text's size.
    int64_t position = 1;
};

BuildBuffer& buildBuffer()
{
    // Created on first use and shared by every caller in the process; the mutex serialises
    // BuildString calls.
    static BuildBuffer buffer;
    return buffer;
}

} // namespace

GENLIB_EXPORT BSTR CheckBackSlash(const char* path)
{
    return guard<BSTR>(nullptr, [&] { return newText(withBackSlash(textIn(path))); });
}

GENLIB_EXPORT BSTR CleanQuotes(const char* text, int32_t backslash)
{
    return guard<BSTR>(nullptr, [&] {
        std::string s = textIn(text);
        // At most one quote is removed at each end, independently. A lone `"` becomes empty after
        // the first erase, so the second check finds nothing.
        if (!s.empty() && s.front() == '"')
            s.erase(0, 1);
        if (!s.empty() && s.back() == '"')
            s.pop_back();
        if (backslash)
            s = withBackSlash(std::move(s));
        return newText(s);
    });
}

// An empty delimiter occurs nowhere, so a caller's loop over ReadUntil still ends.
GENLIB_EXPORT BSTR ReadUntil(BSTR* text, const char* delimiter)
{
    return guard<BSTR>(nullptr, [&] {
        std::string s = readInOut(text);
        const std::string d = textIn(delimiter);
        size_t p = d.empty() ? std::string::npos : s.find(d);
        if (p == std::string::npos) {
            // With no delimiter found, the whole text is returned and the caller's text is
            // emptied, so the next call returns an empty string.
            storeInOut(text, {});
            return newText(s);
        }
        // For text "a,b,c" and delimiter ",", this returns "a" and leaves "b,c" in the caller's
        // text.
        BSTR head = newText(std::string_view(s).substr(0, p));
        storeInOut(text, std::string_view(s).substr(p + d.size()));
        return head;
    });
}

GENLIB_EXPORT BSTR BuildString(int32_t* size, const char* text)
{
    return guard<BSTR>(nullptr, [&] {
        BuildBuffer& b = buildBuffer();
        std::lock_guard hold(b.lock);
        const int32_t request = size ? *size : 0;
        const std::string t = textIn(text);
        // A positive size starts a new buffer of that many spaces, a zero size appends, and a
        // negative size appends and returns the text. For example, size 5 with "abc" gives "abc  "
        // and *size 3; size 0 with "defg" fills only "de", giving "abcde" and *size 7; size -1
        // with "" returns "abcde".
        if (request > 0) {
            b.text.clear();
            b.position = 1;
            b.text.assign(size_t(request), ' '); // may throw: the buffer then stays empty
        }
        // Characters beyond the buffer's end are dropped; the position counts them all.
        const int64_t at = b.position - 1;
        if (at < int64_t(b.text.size())) {
            size_t room = b.text.size() - size_t(at);
            b.text.replace(size_t(at), std::min(room, t.size()), t.substr(0, room));
        }
        b.position += int64_t(t.size());
        const int64_t built = b.position - 1;
        BSTR result = nullptr;
        if (request < 0)
            result = newText(std::string_view(b.text).substr(
                0, size_t(std::min<int64_t>(built, int64_t(b.text.size())))));
        else
            result = newText({});
        if (size)
            *size = int32_t(std::min<int64_t>(built, INT32_MAX));
        return result;
    });
}

GENLIB_EXPORT BSTR Decode(const char* text)
{
    return guard<BSTR>(nullptr, [&] {
        std::string out;
        for (unsigned char c : textIn(text)) {
            std::string digits(1, ' '); // appended, not " " + ...: see nativePath
            digits += std::to_string(unsigned(c));
            // Each byte is written as its decimal value behind a space, and its last two
            // characters are kept (the last one from 200 up). So 65 gives "65", 5 gives " 5" and
            // 210 gives "0".
            size_t keep = c < 200 ? 2 : 1;
            out += digits.substr(digits.size() - keep);
        }
        return newText(out);
    });
}

GENLIB_EXPORT int32_t IsNumber(const char* text, int32_t allowMinus)
{
    return guard<int32_t>(kFalse, [&] {
        const std::string s = textIn(text);
        size_t others = std::count_if(s.begin(), s.end(), [](char c) { return !inSet(kDigits, c); });
        // An empty text has no other characters and counts as a number.
        if (others == 0)
            return kTrue;
        // Exactly one non-digit, and it leads, so "-12" and even "-" pass while "1-2" fails; the
        // text cannot be empty here.
        return boolResult(allowMinus && others == 1 && s.front() == '-');
    });
}

GENLIB_EXPORT int32_t IsHexString(const char* text)
{
    return guard<int32_t>(kFalse, [&] {
        // Uppercased first, so "ff" passes; an empty text passes too.
        const std::string s = upperAscii(textIn(text));
        return boolResult(std::all_of(s.begin(), s.end(), [](char c) { return inSet(kHexDigits, c); }));
    });
}

GENLIB_EXPORT int32_t IsCharString(const char* text, int32_t strict)
{
    return guard<int32_t>(kFalse, [&] {
        std::string s = textIn(text);
        // Strict mode keeps the case, so lowercase letters fail; an empty text passes.
        if (!strict)
            s = upperAscii(s);
        return boolResult(
            std::all_of(s.begin(), s.end(), [](char c) { return inSet(kLettersDigits, c); }));
    });
}

GENLIB_EXPORT BSTR CleanUpString(const char* text, int32_t strict)
{
    return guard<BSTR>(nullptr, [&] {
        std::string s = textIn(text);
        for (char& c : s)
            if (!inSet(kCleanText, strict ? c : upperChar(c)))
                c = ' ';
        return newText(s);
    });
}

GENLIB_EXPORT void ReplaceString(BSTR* text, const char* find, const char* replacement,
                                 int32_t* maximum, int32_t restart)
{
    guardVoid([&] {
        if (!text)
            return;
        const std::string s = readInOut(text);
        // A null maximum is passed on as 0.
        std::string out =
            replaceText(s, textIn(find), textIn(replacement), maximum ? *maximum : 0, restart != 0);
        // The caller's text is written back only when the replacement changed it.
        if (out != s)
            storeInOut(text, out);
    });
}

// Words are stored from element 1 upwards whatever the lower bound; the list is full when the
// count reaches the upper bound. An array whose lower bound is above 1 has no element 1 and
// takes no words.
GENLIB_EXPORT void Conv2Word(const char* text, SAFEARRAY** list, int32_t* count,
                             const char* separator)
{
    guardVoid([&] {
        // Zeroed first, so every early return leaves the count at 0.
        if (count)
            *count = 0;
        VectorView v(list, sizeof(BSTR));
        if (!v.valid() || v.lower() > 1 || v.upper() < 1)
            return;
        std::vector<std::string> words =
            splitWords(textIn(text), textIn(separator), size_t(v.upper()));
        for (size_t i = 0; i < words.size(); ++i)
            v.setText(int64_t(i) + 1, words[i]);
        if (count)
            *count = int32_t(words.size());
    });
}

GENLIB_EXPORT BSTR WordWrap(const char* text, int32_t width, const char* lineBreak)
{
    return guard<BSTR>(nullptr, [&] {
        const std::string brk = textIn(lineBreak);
        std::string out;
        int64_t column = 0;
        for (const std::string& word : splitWords(textIn(text), " ", 999)) {
            const int64_t len = int64_t(word.size());
            // A word equal to the break restarts the column without a space.
            if (word == brk) {
                out += word;
                column = 0;
            } else if (len + column > width) {
                out += brk;
                out += word;
                column = len;
            } else {
                out += ' ';
                out += word;
                column += 1 + len;
            }
        }
        return newText(trimBlanks(out));
    });
}

GENLIB_EXPORT BSTR HexString(const char* text)
{
    return guard<BSTR>(nullptr, [&] { return newText(expandHex(textIn(text))); });
}

// Money is value x 10000. A result beyond the money range is held at its limit.
GENLIB_EXPORT int64_t Opslag(int64_t price, float percentage)
{
    return guard<int64_t>(price, [&]() -> int64_t {
        if (percentage == 0.0f)
            return price;
        // Dividing by (100 - p) / 100 raises the price. For example, 1,000,000 at 20 percent gives
        // 1,000,000 / 0.8 = 1,250,000, rounded by nearbyint.
        const float f = (100.0f - percentage) / 100.0f;
        // At 100 percent or more the divisor is not positive, so the price is multiplied by 100
        // instead.
        const double raised = f > 0.0f ? double(price) / double(f) : double(price) * 100.0;
        // A NaN percentage makes the result NaN, and the price is returned unchanged.
        if (std::isnan(raised))
            return price;
        if (raised >= 9223372036854775807.0)
            return INT64_MAX;
        if (raised <= -9223372036854775808.0)
            return INT64_MIN;
        return int64_t(std::nearbyint(raised));
    });
}
