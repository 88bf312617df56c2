// Lexer of xBase expressions: names, numbers, text and date literals, dotted words and
// operators. The operators and dotted words are tables, so that a new spelling is one line.
#include "platform/xbase/expr_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace xbase::expr_detail
{

namespace
{

// Turns the source into one Token per call of Lexer::next(), which skips blanks and then chooses
// by the character it stands on: name, number, quoted text, date in braces, dotted word, and last
// the operator table. The order of these tests matters: ".5" has to be taken as a number before
// the dot is tried as the start of .T. or .AND. The read position is the only state that changes
// between calls, so a caller can save pos(), look one token ahead and go back with reset().
struct OperatorToken {
    std::string_view text;
    Tok kind;
};

// The operators and punctuation. The two-character spellings come first, so that "<=" is read
// as one token and not as "<" followed by "=".
constexpr OperatorToken kOperators[] = {
    {"==", Tok::EqEq},  {"<>", Tok::Ne},    {"!=", Tok::Ne},   {"<=", Tok::Le},
    {">=", Tok::Ge},    {"=<", Tok::Le},    {"=>", Tok::Ge},   {"**", Tok::Power},
    {"(", Tok::LParen}, {")", Tok::RParen}, {",", Tok::Comma}, {"+", Tok::Plus},
    {"-", Tok::Minus},  {"*", Tok::Star},   {"/", Tok::Slash}, {"%", Tok::Percent},
    {"^", Tok::Power},  {"=", Tok::Eq},     {"#", Tok::Ne},    {"<", Tok::Lt},
    {">", Tok::Gt},     {"$", Tok::Dollar}, {"!", Tok::Not},
};

struct DottedWord {
    std::string_view word; // upper case, between the two dots
    Tok kind;
};

// The whole text between two dots is compared, so the order of the entries has no effect here,
// unlike in kOperators.
constexpr DottedWord kDottedWords[] = {
    {"T", Tok::True},  {"Y", Tok::True}, {"F", Tok::False}, {"N", Tok::False},
    {"AND", Tok::And}, {"OR", Tok::Or},  {"NOT", Tok::Not},
};

// The cast is needed because toupper() is undefined for a negative value, and UTF-8 bytes are
// negative where char is signed.
char upper(char x)
{
    return char(std::toupper(static_cast<unsigned char>(x)));
}

} // namespace

Token Lexer::next(bool operandExpected)
{
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
        ++p_;
    Token t;
    t.pos = p_;
    if (p_ >= s_.size()) {
        t.kind = Tok::End;
        return t;
    }
    const char ch = s_[p_];
    // Letters beyond ASCII (UTF-8 bytes) belong to a name, as in the field name MÜNDL_J_N.
    const auto nameByte = [](char x) {
        return std::isalnum(static_cast<unsigned char>(x)) || x == '_' ||
               static_cast<unsigned char>(x) >= 0x80;
    };
    if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_' ||
        static_cast<unsigned char>(ch) >= 0x80) {
        size_t e = p_;
        while (e < s_.size() && nameByte(s_[e]))
            ++e;
        for (size_t i = p_; i < e; ++i)
            t.text += upper(s_[i]);
        t.kind = Tok::Ident;
        p_ = e;
        return t;
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) ||
        (ch == '.' && p_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_ + 1])))) {
        // Takes digits with at most one dot and counts those after it: "12.50" becomes 12.5 with
        // two decimals, so the decimals of a result can follow the way the number was written.
        size_t e = p_;
        bool dot = false;
        int dec = 0;
        while (e < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[e])) || (s_[e] == '.' && !dot))) {
            if (s_[e] == '.') {
                // "1.AND." is the number 1 followed by .AND.
                if (e + 1 < s_.size() && std::isalpha(static_cast<unsigned char>(s_[e + 1])))
                    break;
                dot = true;
            } else if (dot)
                ++dec;
            ++e;
        }
        t.kind = Tok::Number;
        // strtod() reads up to a terminating zero, which a string_view does not promise, hence the
        // copy.
        t.num = std::strtod(std::string(s_.substr(p_, e - p_)).c_str(), nullptr);
        t.decimals = dec;
        t.text = std::string(s_.substr(p_, e - p_));
        p_ = e;
        return t;
    }
    // There is no escape sign: the literal ends at the next closing character, and a quote of the
    // other kind may stand inside. Where an operator is expected, "[" matches nothing further down
    // and ends as Bad.
    if (ch == '"' || ch == '\'' || (ch == '[' && operandExpected)) {
        const char close = ch == '[' ? ']' : ch;
        const size_t e = s_.find(close, p_ + 1);
        if (e == std::string_view::npos) {
            t.kind = Tok::Bad;
            return t;
        }
        t.kind = Tok::String;
        t.text = std::string(s_.substr(p_ + 1, e - p_ - 1));
        p_ = e + 1;
        return t;
    }
    if (ch == '{') {
        const size_t e = s_.find('}', p_ + 1);
        if (e == std::string_view::npos) {
            t.kind = Tok::Bad;
            return t;
        }
        std::string body(s_.substr(p_ + 1, e - p_ - 1));
        p_ = e + 1;
        t.kind = Tok::DateLit;
        // With the blanks gone, "{  .  .  }" and "{  /  /  }" shrink to ".." and "//", so a blank
        // date template counts as the empty date, day number 0.
        body.erase(std::remove(body.begin(), body.end(), ' '), body.end());
        if (body.empty() || body == "^" || body == "//" || body == "..") {
            t.date = 0;
            return t;
        }
        if (body[0] == '^') {
            int y = 0, m = 0, d = 0;
            char s1 = 0, s2 = 0;
            char extra = 0;
            // The sixth conversion is there to fail: exactly five mean year, month, day and two
            // separators with nothing behind them. "^2024-01-31" gives 5, "^2024-01-31x" gives 6
            // and is turned down.
            if (std::sscanf(body.c_str() + 1, "%d%c%d%c%d%c", &y, &s1, &m, &s2, &d, &extra) != 5 ||
                !(s1 == '-' || s1 == '/' || s1 == '.') || s1 != s2) {
                t.kind = Tok::Bad;
                return t;
            }
            t.date = julianFromYmd(y, m, d);
        } else {
            t.date = ctod(body);
        }
        // The empty date has already returned above with day number 0, so a 0 here means that the
        // text was no valid date.
        if (t.date == 0)
            t.kind = Tok::Bad;
        return t;
    }
    if (ch == '.') {
        // .T. .F. .Y. .N. .AND. .OR. .NOT.
        const size_t e = s_.find('.', p_ + 1);
        if (e != std::string_view::npos) {
            std::string w;
            for (size_t i = p_ + 1; i < e; ++i)
                w += upper(s_[i]);
            for (const DottedWord& d : kDottedWords) {
                if (w == d.word) {
                    t.kind = d.kind;
                    p_ = e + 1;
                    return t;
                }
            }
        }
        t.kind = Tok::Bad;
        return t;
    }
    const std::string_view rest = s_.substr(p_);
    for (const OperatorToken& op : kOperators) {
        if (rest.starts_with(op.text)) {
            t.kind = op.kind;
            p_ += op.text.size();
            return t;
        }
    }
    t.kind = Tok::Bad;
    return t;
}

} // namespace xbase::expr_detail
