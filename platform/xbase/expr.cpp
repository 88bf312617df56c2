// Compiler and evaluator of xBase expressions (see expr.h).
//
// The compiler is a recursive-descent parser that builds a typed tree: every node knows its
// result type and, where it can, the width of its result, so that index keys get a fixed length
// before the first record is read. Type errors that the tree shows are reported at compile time;
// the evaluator still guards every access, so a record that does not fit the field list gives
// an error value instead of undefined behaviour.
#include "platform/xbase/expr.h"

#include "platform/system/codepage.h"
#include "platform/xbase/dbf_format.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace xbase
{

// ---------------------------------------------------------------------------------------------
// Date and number helpers

int32_t julianFromYmd(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return 0;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int maxd = mdays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > maxd)
        return 0;
    return julianDay(y, m, d);
}

void ymdFromJulian(int32_t jd, int& y, int& m, int& d)
{
    if (jd <= 0) {
        y = m = d = 0;
        return;
    }
    civilDate(jd, y, m, d);
}

std::string dtos(int32_t jd)
{
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    if (jd <= 0 || y < 1 || y > 9999)
        return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

int32_t julianFromDtos(std::string_view s)
{
    return julianFromDbfDate(s);
}

// Rounds half away from zero on `dec` decimals, with a small correction so that values that are
// meant as x.xx5 but stored as x.xx4999... round up as the xBase runtimes do.
static double roundCommercial(double n, int dec)
{
    const double p = std::pow(10.0, dec);
    const double x = std::fabs(n) * p;
    double r = std::floor(x);
    if (x - r >= 0.5 - 1e-9 * std::max(1.0, x * 1e-6))
        r += 1.0;
    return std::copysign(r / p, n);
}

std::string strNumber(double n, int len, int dec)
{
    if (len <= 0)
        len = 10;
    if (dec < 0)
        dec = 0;
    if (dec > 0 && dec > len - 2)
        dec = std::max(0, len - 2);
    if (!std::isfinite(n))
        return std::string(size_t(len), '*');
    const double r = roundCommercial(n, dec);
    char buf[400];
    if (std::fabs(r) >= 1e300)
        return std::string(size_t(len), '*');
    std::snprintf(buf, sizeof buf, "%.*f", dec, r == 0.0 ? 0.0 : r);
    std::string s = buf;
    if (s.size() > size_t(len))
        return std::string(size_t(len), '*');
    return std::string(size_t(len) - s.size(), ' ') + s;
}

// ---------------------------------------------------------------------------------------------
// Tree

namespace expr_detail
{

enum class Op {
    Field,
    Const,
    Add,
    Sub,
    Mul,
    Div,
    Pow,
    Mod,
    Neg,
    Eq,
    ExactEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Contains,
    And,
    Or,
    Not,
    Upper,
    Lower,
    RTrim,
    LTrim,
    AllTrim,
    PadR,
    PadL,
    PadC,
    Substr,
    Left,
    Right,
    Str,
    Val,
    Dtos,
    Dtoc,
    Ctod,
    Empty,
    Deleted,
    Recno,
    Len,
    At,
    Iif,
    Date,
};

struct Node {
    Op op = Op::Const;
    Type type = Type::Character;
    int len = 0; // static width, 0 = unknown
    int dec = 0;
    int field = -1;
    Value constant;
    std::vector<std::unique_ptr<Node>> kids;
};

} // namespace expr_detail

using expr_detail::Node;
using expr_detail::Op;

namespace
{

struct EvalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Type fieldType(char t)
{
    switch (std::toupper(static_cast<unsigned char>(t))) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        return Type::Numeric;
    case 'D':
    case 'T':
        return Type::Date;
    case 'L':
        return Type::Logical;
    default:
        return Type::Character;
    }
}

std::string rtrim(std::string s)
{
    size_t n = s.size();
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    s.resize(n);
    return s;
}

std::string ltrim(std::string s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

std::string dtoc(int32_t jd)
{
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    if (jd <= 0)
        return "  .  .    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

// German date text "dd.mm.yyyy" (also "dd.mm.yy", other separators, surrounding blanks).
int32_t ctod(std::string_view s)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    bool any = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            if (digits[k] >= 4)
                return 0;
            parts[k] = parts[k] * 10 + (c - '0');
            ++digits[k];
            any = true;
        } else if (c == ' ' && digits[k] == 0) {
            continue;
        } else if (c == '.' || c == '/' || c == '-') {
            if (++k > 2)
                return 0;
        } else if (c == ' ') {
            continue;
        } else {
            return 0;
        }
    }
    if (!any || k != 2 || digits[2] == 0)
        return 0;
    int y = parts[2];
    if (digits[2] <= 2)
        y += 1900;
    return julianFromYmd(y, parts[1], parts[0]);
}

int32_t today()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Default text of a number where a function turns it into text (PADR and friends).
std::string numberText(const Value& v)
{
    return ltrim(strNumber(v.num, v.length > 0 ? v.length : 10 + (v.decimals ? v.decimals + 1 : 0),
                           v.decimals));
}

double valOf(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    std::string t;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        t += s[i++];
    bool dot = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c)))
            t += c;
        else if (c == '.' && !dot) {
            dot = true;
            t += '.';
        } else
            break;
    }
    if (t.empty() || t == "-" || t == "+")
        return 0.0;
    return std::strtod(t.c_str(), nullptr);
}

struct Ctx {
    const RecordView& rec;
    bool exact;
    CodePage cp;
};

// Compares two texts the xBase way. With `prefix` (plain "=" and exact off) the left text only
// needs to begin with the right text. Without it, trailing blanks do not count (the shorter text
// is taken as padded with blanks).
int compareText(const std::string& a, const std::string& b, bool prefix)
{
    if (prefix) {
        if (b.size() <= a.size()) {
            const int c = std::memcmp(a.data(), b.data(), b.size());
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
    }
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

Value eval(const Node& n, const Ctx& c);

Value evalKid(const Node& n, size_t i, const Ctx& c)
{
    return eval(*n.kids[i], c);
}

int intArg(const Node& n, size_t i, const Ctx& c)
{
    const double d = evalKid(n, i, c).num;
    if (!std::isfinite(d) || d > 1e9)
        return 1000000000;
    if (d < -1e9)
        return -1000000000;
    return int(d);
}

std::string textOf(const Value& v)
{
    switch (v.type) {
    case Type::Character:
        return v.str;
    case Type::Numeric:
        return numberText(v);
    case Type::Date:
        return dtoc(v.date);
    case Type::Logical:
        return v.log ? "T" : "F";
    }
    return {};
}

std::string pad(std::string s, int width, char fill, int side /*0 right,1 left,2 centre*/)
{
    if (width <= 0)
        return {};
    const size_t w = size_t(std::min(width, 1000000));
    if (s.size() >= w) {
        if (side == 1)
            return s.substr(s.size() - w); // PADL keeps the right end
        return s.substr(0, w);
    }
    const size_t missing = w - s.size();
    if (side == 0)
        return s + std::string(missing, fill);
    if (side == 1)
        return std::string(missing, fill) + s;
    return std::string(missing / 2, fill) + s + std::string(missing - missing / 2, fill);
}

Value compare(const Node& n, const Ctx& c)
{
    const Value a = evalKid(n, 0, c);
    const Value b = evalKid(n, 1, c);
    if (n.op == Op::Contains)
        return Value::logical(!a.str.empty() ? b.str.find(a.str) != std::string::npos : true);
    int r = 0;
    switch (a.type) {
    case Type::Character:
        if (n.op == Op::ExactEq)
            return Value::logical(a.str == b.str);
        r = compareText(a.str, b.str, !c.exact);
        break;
    case Type::Numeric:
        r = a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
        break;
    case Type::Date:
        r = a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
        break;
    case Type::Logical:
        r = int(a.log) - int(b.log);
        break;
    }
    switch (n.op) {
    case Op::Eq:
    case Op::ExactEq:
        return Value::logical(r == 0);
    case Op::Ne:
        return Value::logical(r != 0);
    case Op::Lt:
        return Value::logical(r < 0);
    case Op::Le:
        return Value::logical(r <= 0);
    case Op::Gt:
        return Value::logical(r > 0);
    case Op::Ge:
        return Value::logical(r >= 0);
    default:
        break;
    }
    return Value::logical(false);
}

// A date moved by a number of days (rounded half away from zero); the empty date stays empty.
// A result outside the years 1 to 9999, or a number that is no finite count of days, is an
// error of the expression.
Value shiftDate(int32_t date, double days)
{
    if (date == 0)
        return Value::dateValue(0);
    static const double first = julianFromYmd(1, 1, 1), last = julianFromYmd(9999, 12, 31);
    const double r = double(date) + std::round(days);
    if (!std::isfinite(days) || r < first || r > last)
        throw EvalError("Datum außerhalb des gültigen Bereichs");
    return Value::dateValue(int32_t(r));
}

Value eval(const Node& n, const Ctx& c)
{
    switch (n.op) {
    case Op::Const:
        return n.constant;
    case Op::Field: {
        const auto& infos = c.rec.fieldInfos();
        if (n.field < 0 || size_t(n.field) >= infos.size())
            throw EvalError("Feld fehlt im Datensatz");
        Value v = c.rec.value(n.field);
        if (v.type != n.type)
            throw EvalError("Feldtyp passt nicht zum Ausdruck");
        return v;
    }
    case Op::Add: {
        Value a = evalKid(n, 0, c);
        Value b = evalKid(n, 1, c);
        if (n.type == Type::Character)
            return Value::character(a.str + b.str);
        if (n.type == Type::Date) {
            if (a.type == Type::Date)
                return shiftDate(a.date, b.num);
            return shiftDate(b.date, a.num);
        }
        Value r = Value::numeric(a.num + b.num, 0, std::max(a.decimals, b.decimals));
        return r;
    }
    case Op::Sub: {
        Value a = evalKid(n, 0, c);
        Value b = evalKid(n, 1, c);
        if (n.type == Type::Character) {
            const std::string t = rtrim(a.str);
            return Value::character(t + b.str + std::string(a.str.size() - t.size(), ' '));
        }
        if (n.type == Type::Date)
            return shiftDate(a.date, -b.num);
        if (a.type == Type::Date)
            return Value::numeric(double(a.date) - double(b.date));
        return Value::numeric(a.num - b.num, 0, std::max(a.decimals, b.decimals));
    }
    case Op::Mul: {
        const Value a = evalKid(n, 0, c), b = evalKid(n, 1, c);
        return Value::numeric(a.num * b.num, 0, a.decimals + b.decimals);
    }
    case Op::Div: {
        const Value a = evalKid(n, 0, c), b = evalKid(n, 1, c);
        if (b.num == 0.0)
            throw EvalError("Division durch Null");
        return Value::numeric(a.num / b.num, 0, std::max(2, std::max(a.decimals, b.decimals)));
    }
    case Op::Mod: {
        const Value a = evalKid(n, 0, c), b = evalKid(n, 1, c);
        if (b.num == 0.0)
            throw EvalError("Division durch Null");
        double r = std::fmod(a.num, b.num);
        if (r != 0.0 && ((r < 0) != (b.num < 0)))
            r += b.num;
        return Value::numeric(r, 0, std::max(a.decimals, b.decimals));
    }
    case Op::Pow: {
        const Value a = evalKid(n, 0, c), b = evalKid(n, 1, c);
        return Value::numeric(std::pow(a.num, b.num), 0, 2);
    }
    case Op::Neg: {
        Value a = evalKid(n, 0, c);
        a.num = -a.num;
        return a;
    }
    case Op::Eq:
    case Op::ExactEq:
    case Op::Ne:
    case Op::Lt:
    case Op::Le:
    case Op::Gt:
    case Op::Ge:
    case Op::Contains:
        return compare(n, c);
    case Op::And:
        if (!evalKid(n, 0, c).log)
            return Value::logical(false);
        return Value::logical(evalKid(n, 1, c).log);
    case Op::Or:
        if (evalKid(n, 0, c).log)
            return Value::logical(true);
        return Value::logical(evalKid(n, 1, c).log);
    case Op::Not:
        return Value::logical(!evalKid(n, 0, c).log);
    case Op::Upper:
        return Value::character(sys::upperCp(evalKid(n, 0, c).str, c.cp));
    case Op::Lower:
        return Value::character(sys::lowerCp(evalKid(n, 0, c).str, c.cp));
    case Op::RTrim:
        return Value::character(rtrim(evalKid(n, 0, c).str));
    case Op::LTrim:
        return Value::character(ltrim(evalKid(n, 0, c).str));
    case Op::AllTrim:
        return Value::character(ltrim(rtrim(evalKid(n, 0, c).str)));
    case Op::PadR:
    case Op::PadL:
    case Op::PadC: {
        const std::string s = textOf(evalKid(n, 0, c));
        const int w = intArg(n, 1, c);
        char fill = ' ';
        if (n.kids.size() > 2) {
            const std::string f = evalKid(n, 2, c).str;
            if (!f.empty())
                fill = f[0];
        }
        return Value::character(pad(s, w, fill, n.op == Op::PadR ? 0 : n.op == Op::PadL ? 1 : 2));
    }
    case Op::Substr: {
        const std::string s = evalKid(n, 0, c).str;
        int start = intArg(n, 1, c);
        if (start < 0)
            start = std::max(0, int(s.size()) + start + 1); // negative start counts from the end
        if (start == 0)
            start = 1;
        if (size_t(start) > s.size())
            return Value::character({});
        size_t count = s.size() - size_t(start - 1);
        if (n.kids.size() > 2) {
            const int l = intArg(n, 2, c);
            count = l <= 0 ? 0 : std::min(count, size_t(l));
        }
        return Value::character(s.substr(size_t(start - 1), count));
    }
    case Op::Left: {
        const std::string s = evalKid(n, 0, c).str;
        const int l = intArg(n, 1, c);
        return Value::character(l <= 0 ? std::string() : s.substr(0, size_t(l)));
    }
    case Op::Right: {
        const std::string s = evalKid(n, 0, c).str;
        const int l = intArg(n, 1, c);
        if (l <= 0)
            return Value::character({});
        return Value::character(size_t(l) >= s.size() ? s : s.substr(s.size() - size_t(l)));
    }
    case Op::Str: {
        const Value v = evalKid(n, 0, c);
        int len = v.length > 0 ? v.length : 10 + (v.decimals ? v.decimals + 1 : 0);
        int dec = v.length > 0 ? v.decimals : 0;
        if (n.kids.size() > 1) {
            len = std::clamp(intArg(n, 1, c), 1, 255);
            dec = 0;
        }
        if (n.kids.size() > 2)
            dec = std::clamp(intArg(n, 2, c), 0, 255);
        Value r = Value::character(strNumber(v.num, len, dec));
        return r;
    }
    case Op::Val: {
        const std::string s = evalKid(n, 0, c).str;
        const size_t dot = s.find('.');
        int dec = 0;
        if (dot != std::string::npos) {
            size_t e = dot + 1;
            while (e < s.size() && std::isdigit(static_cast<unsigned char>(s[e])))
                ++e;
            dec = int(e - dot - 1);
        }
        return Value::numeric(valOf(s), 0, dec);
    }
    case Op::Dtos:
        return Value::character(dtos(evalKid(n, 0, c).date));
    case Op::Dtoc:
        return Value::character(dtoc(evalKid(n, 0, c).date));
    case Op::Ctod:
        return Value::dateValue(ctod(evalKid(n, 0, c).str));
    case Op::Empty: {
        const Value v = evalKid(n, 0, c);
        switch (v.type) {
        case Type::Character:
            return Value::logical(v.str.find_first_not_of(" \t\r\n", 0) == std::string::npos);
        case Type::Numeric:
            return Value::logical(v.num == 0.0);
        case Type::Date:
            return Value::logical(v.date == 0);
        case Type::Logical:
            return Value::logical(!v.log);
        }
        return Value::logical(true);
    }
    case Op::Deleted:
        return Value::logical(c.rec.deleted());
    case Op::Recno:
        return Value::numeric(double(c.rec.recno()), 10, 0);
    case Op::Len:
        return Value::numeric(double(evalKid(n, 0, c).str.size()));
    case Op::At: {
        const std::string needle = evalKid(n, 0, c).str;
        const std::string hay = evalKid(n, 1, c).str;
        if (needle.empty())
            return Value::numeric(0);
        const size_t p = hay.find(needle);
        return Value::numeric(p == std::string::npos ? 0.0 : double(p + 1));
    }
    case Op::Iif:
        return evalKid(n, 0, c).log ? evalKid(n, 1, c) : evalKid(n, 2, c);
    case Op::Date:
        return Value::dateValue(today());
    }
    throw EvalError("Unbekannte Operation");
}

// ---------------------------------------------------------------------------------------------
// Lexer

enum class Tok {
    End,
    Ident,
    Number,
    String,
    DateLit,
    True,
    False,
    And,
    Or,
    Not,
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Percent,
    Power,
    Eq,
    EqEq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Dollar,
    Bad,
};

struct Token {
    Tok kind = Tok::End;
    std::string text; // identifier (upper case) or literal bytes (UTF-8)
    double num = 0;
    int decimals = 0;
    int32_t date = 0;
    size_t pos = 0; // byte offset in the source
};

class Lexer
{
  public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token next(bool operandExpected)
    {
        while (p_ < s_.size() &&
               (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\r' || s_[p_] == '\n'))
            ++p_;
        Token t;
        t.pos = p_;
        if (p_ >= s_.size()) {
            t.kind = Tok::End;
            return t;
        }
        const char ch = s_[p_];
        auto up = [](char x) { return char(std::toupper(static_cast<unsigned char>(x))); };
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
                t.text += up(s_[i]);
            t.kind = Tok::Ident;
            p_ = e;
            return t;
        }
        if (std::isdigit(static_cast<unsigned char>(ch)) ||
            (ch == '.' && p_ + 1 < s_.size() &&
             std::isdigit(static_cast<unsigned char>(s_[p_ + 1])))) {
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
            t.num = std::strtod(std::string(s_.substr(p_, e - p_)).c_str(), nullptr);
            t.decimals = dec;
            t.text = std::string(s_.substr(p_, e - p_));
            p_ = e;
            return t;
        }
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
            body.erase(std::remove(body.begin(), body.end(), ' '), body.end());
            if (body.empty() || body == "^" || body == "//" || body == "..") {
                t.date = 0;
                return t;
            }
            if (body[0] == '^') {
                int y = 0, m = 0, d = 0;
                char s1 = 0, s2 = 0;
                char extra = 0;
                if (std::sscanf(body.c_str() + 1, "%d%c%d%c%d%c", &y, &s1, &m, &s2, &d, &extra) !=
                        5 ||
                    !(s1 == '-' || s1 == '/' || s1 == '.') || s1 != s2) {
                    t.kind = Tok::Bad;
                    return t;
                }
                t.date = julianFromYmd(y, m, d);
            } else {
                t.date = ctod(body);
            }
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
                    w += up(s_[i]);
                Tok k = Tok::Bad;
                if (w == "T" || w == "Y")
                    k = Tok::True;
                else if (w == "F" || w == "N")
                    k = Tok::False;
                else if (w == "AND")
                    k = Tok::And;
                else if (w == "OR")
                    k = Tok::Or;
                else if (w == "NOT")
                    k = Tok::Not;
                if (k != Tok::Bad) {
                    t.kind = k;
                    p_ = e + 1;
                    return t;
                }
            }
            t.kind = Tok::Bad;
            return t;
        }
        auto two = [&](char a, char b) { return ch == a && p_ + 1 < s_.size() && s_[p_ + 1] == b; };
        if (two('=', '=')) {
            t.kind = Tok::EqEq;
            p_ += 2;
            return t;
        }
        if (two('<', '>')) {
            t.kind = Tok::Ne;
            p_ += 2;
            return t;
        }
        if (two('!', '=')) {
            t.kind = Tok::Ne;
            p_ += 2;
            return t;
        }
        if (two('<', '=')) {
            t.kind = Tok::Le;
            p_ += 2;
            return t;
        }
        if (two('>', '=')) {
            t.kind = Tok::Ge;
            p_ += 2;
            return t;
        }
        if (two('=', '<')) {
            t.kind = Tok::Le;
            p_ += 2;
            return t;
        }
        if (two('=', '>')) {
            t.kind = Tok::Ge;
            p_ += 2;
            return t;
        }
        if (two('*', '*')) {
            t.kind = Tok::Power;
            p_ += 2;
            return t;
        }
        ++p_;
        switch (ch) {
        case '(':
            t.kind = Tok::LParen;
            break;
        case ')':
            t.kind = Tok::RParen;
            break;
        case ',':
            t.kind = Tok::Comma;
            break;
        case '+':
            t.kind = Tok::Plus;
            break;
        case '-':
            t.kind = Tok::Minus;
            break;
        case '*':
            t.kind = Tok::Star;
            break;
        case '/':
            t.kind = Tok::Slash;
            break;
        case '%':
            t.kind = Tok::Percent;
            break;
        case '^':
            t.kind = Tok::Power;
            break;
        case '=':
            t.kind = Tok::Eq;
            break;
        case '#':
            t.kind = Tok::Ne;
            break;
        case '<':
            t.kind = Tok::Lt;
            break;
        case '>':
            t.kind = Tok::Gt;
            break;
        case '$':
            t.kind = Tok::Dollar;
            break;
        case '!':
            t.kind = Tok::Not;
            break;
        default:
            t.kind = Tok::Bad;
            --p_;
            break;
        }
        return t;
    }

    size_t pos() const { return p_; }
    void reset(size_t p) { p_ = p; }

  private:
    std::string_view s_;
    size_t p_ = 0;
};

struct CompileError {
    ErrorCode code;
    std::string message;
};

struct FuncDef {
    const char* name;
    Op op;
    int minArgs;
    int maxArgs;
};

const FuncDef kFunctions[] = {
    {"UPPER", Op::Upper, 1, 1},     {"LOWER", Op::Lower, 1, 1}, {"TRIM", Op::RTrim, 1, 1},
    {"RTRIM", Op::RTrim, 1, 1},     {"LTRIM", Op::LTrim, 1, 1}, {"ALLTRIM", Op::AllTrim, 1, 1},
    {"PADR", Op::PadR, 2, 3},       {"PADL", Op::PadL, 2, 3},   {"PADC", Op::PadC, 2, 3},
    {"SUBSTR", Op::Substr, 2, 3},   {"LEFT", Op::Left, 2, 2},   {"RIGHT", Op::Right, 2, 2},
    {"STR", Op::Str, 1, 3},         {"VAL", Op::Val, 1, 1},     {"DTOS", Op::Dtos, 1, 1},
    {"DTOC", Op::Dtoc, 1, 1},       {"CTOD", Op::Ctod, 1, 1},   {"EMPTY", Op::Empty, 1, 1},
    {"DELETED", Op::Deleted, 0, 0}, {"RECNO", Op::Recno, 0, 0}, {"LEN", Op::Len, 1, 1},
    {"AT", Op::At, 2, 2},           {"IIF", Op::Iif, 3, 3},     {"IF", Op::Iif, 3, 3},
    {"DATE", Op::Date, 0, 0},
};

const FuncDef* findFunction(const std::string& name)
{
    for (const auto& f : kFunctions)
        if (name == f.name)
            return &f;
    // xBase accepts a function name shortened to four or more letters.
    if (name.size() >= 4) {
        for (const auto& f : kFunctions)
            if (std::strlen(f.name) > name.size() &&
                std::strncmp(f.name, name.c_str(), name.size()) == 0)
                return &f;
    }
    return nullptr;
}

bool isConst(const Node& n)
{
    return n.op == Op::Const;
}

class Parser
{
  public:
    Parser(std::string_view text, const std::vector<FieldInfo>& fields, CodePage cp)
        : text_(text), lex_(text), fields_(fields), cp_(cp)
    {
        advance();
    }

    std::unique_ptr<Node> parseAll()
    {
        auto n = parseOr();
        if (tok_.kind != Tok::End)
            syntax(tok_.pos);
        return n;
    }

  private:
    std::string_view text_;
    Lexer lex_;
    const std::vector<FieldInfo>& fields_;
    CodePage cp_;
    Token tok_;
    bool operandExpected_ = true;
    int depth_ = 0;

    void advance()
    {
        tok_ = lex_.next(operandExpected_);
        if (tok_.kind == Tok::Bad)
            syntax(tok_.pos);
    }

    // 1-based character position (UTF-8 continuation bytes do not count).
    size_t charPos(size_t byte) const
    {
        size_t n = 1;
        for (size_t i = 0; i < byte && i < text_.size(); ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80)
                ++n;
        return n;
    }

    [[noreturn]] void syntax(size_t pos) const
    {
        throw CompileError{ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"" + std::string(text_) +
                                                  "\" an Position " + std::to_string(charPos(pos))};
    }
    [[noreturn]] void typeError(size_t pos) const
    {
        throw CompileError{ErrorCode::TypeMismatch, "Typkonflikt im Ausdruck \"" +
                                                        std::string(text_) + "\" an Position " +
                                                        std::to_string(charPos(pos))};
    }

    void expect(Tok k)
    {
        if (tok_.kind != k)
            syntax(tok_.pos);
        operandExpected_ = k != Tok::RParen;
        advance();
    }

    static std::unique_ptr<Node> make(Op op, Type t, int len = 0, int dec = 0)
    {
        auto n = std::make_unique<Node>();
        n->op = op;
        n->type = t;
        n->len = len;
        n->dec = dec;
        return n;
    }

    std::unique_ptr<Node> binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b,
                                 size_t pos)
    {
        const Type ta = a->type, tb = b->type;
        std::unique_ptr<Node> n;
        switch (op) {
        case Op::Add:
            if (ta == Type::Character && tb == Type::Character)
                n = make(op, Type::Character, a->len && b->len ? a->len + b->len : 0);
            else if (ta == Type::Numeric && tb == Type::Numeric)
                n = make(op, Type::Numeric, 0, std::max(a->dec, b->dec));
            else if ((ta == Type::Date && tb == Type::Numeric) ||
                     (ta == Type::Numeric && tb == Type::Date))
                n = make(op, Type::Date, 8);
            else
                typeError(pos);
            break;
        case Op::Sub:
            if (ta == Type::Character && tb == Type::Character)
                n = make(op, Type::Character, a->len && b->len ? a->len + b->len : 0);
            else if (ta == Type::Numeric && tb == Type::Numeric)
                n = make(op, Type::Numeric, 0, std::max(a->dec, b->dec));
            else if (ta == Type::Date && tb == Type::Numeric)
                n = make(op, Type::Date, 8);
            else if (ta == Type::Date && tb == Type::Date)
                n = make(op, Type::Numeric);
            else
                typeError(pos);
            break;
        case Op::Mul:
        case Op::Div:
        case Op::Mod:
        case Op::Pow:
            if (ta != Type::Numeric || tb != Type::Numeric)
                typeError(pos);
            n = make(op, Type::Numeric, 0,
                     op == Op::Mul ? a->dec + b->dec : std::max(2, std::max(a->dec, b->dec)));
            break;
        case Op::Contains:
            if (ta != Type::Character || tb != Type::Character)
                typeError(pos);
            n = make(op, Type::Logical, 1);
            break;
        case Op::Eq:
        case Op::ExactEq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            if (ta != tb)
                typeError(pos);
            n = make(op, Type::Logical, 1);
            break;
        case Op::And:
        case Op::Or:
            if (ta != Type::Logical || tb != Type::Logical)
                typeError(pos);
            n = make(op, Type::Logical, 1);
            break;
        default:
            syntax(pos);
        }
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return n;
    }

    void enter()
    {
        if (++depth_ > 200)
            throw CompileError{ErrorCode::Syntax,
                               "Ausdruck \"" + std::string(text_) + "\" ist zu tief verschachtelt"};
    }

    std::unique_ptr<Node> parseOr()
    {
        enter();
        auto a = parseAnd();
        while (tok_.kind == Tok::Or) {
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            a = binary(Op::Or, std::move(a), parseAnd(), pos);
        }
        --depth_;
        return a;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto a = parseNot();
        while (tok_.kind == Tok::And) {
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            a = binary(Op::And, std::move(a), parseNot(), pos);
        }
        return a;
    }

    std::unique_ptr<Node> parseNot()
    {
        if (tok_.kind == Tok::Not) {
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            enter();
            auto a = parseNot();
            --depth_;
            if (a->type != Type::Logical)
                typeError(pos);
            auto n = make(Op::Not, Type::Logical, 1);
            n->kids.push_back(std::move(a));
            return n;
        }
        return parseRel();
    }

    std::unique_ptr<Node> parseRel()
    {
        auto a = parseAdd();
        for (;;) {
            Op op;
            switch (tok_.kind) {
            case Tok::Eq:
                op = Op::Eq;
                break;
            case Tok::EqEq:
                op = Op::ExactEq;
                break;
            case Tok::Ne:
                op = Op::Ne;
                break;
            case Tok::Lt:
                op = Op::Lt;
                break;
            case Tok::Le:
                op = Op::Le;
                break;
            case Tok::Gt:
                op = Op::Gt;
                break;
            case Tok::Ge:
                op = Op::Ge;
                break;
            case Tok::Dollar:
                op = Op::Contains;
                break;
            default:
                return a;
            }
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            a = binary(op, std::move(a), parseAdd(), pos);
        }
    }

    std::unique_ptr<Node> parseAdd()
    {
        auto a = parseMul();
        while (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus) {
            const Op op = tok_.kind == Tok::Plus ? Op::Add : Op::Sub;
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            a = binary(op, std::move(a), parseMul(), pos);
        }
        return a;
    }

    std::unique_ptr<Node> parseMul()
    {
        auto a = parseUnary();
        while (tok_.kind == Tok::Star || tok_.kind == Tok::Slash || tok_.kind == Tok::Percent) {
            const Op op = tok_.kind == Tok::Star    ? Op::Mul
                          : tok_.kind == Tok::Slash ? Op::Div
                                                    : Op::Mod;
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            a = binary(op, std::move(a), parseUnary(), pos);
        }
        return a;
    }

    std::unique_ptr<Node> parseUnary()
    {
        if (tok_.kind == Tok::Minus || tok_.kind == Tok::Plus) {
            const bool neg = tok_.kind == Tok::Minus;
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            enter();
            auto a = parseUnary();
            --depth_;
            if (a->type != Type::Numeric)
                typeError(pos);
            if (!neg)
                return a;
            if (isConst(*a)) {
                a->constant.num = -a->constant.num;
                return a;
            }
            auto n = make(Op::Neg, Type::Numeric, a->len, a->dec);
            n->kids.push_back(std::move(a));
            return n;
        }
        return parsePower();
    }

    std::unique_ptr<Node> parsePower()
    {
        auto a = parsePrimary();
        if (tok_.kind == Tok::Power) {
            const size_t pos = tok_.pos;
            operandExpected_ = true;
            advance();
            enter();
            auto b = parseUnary(); // right-associative
            --depth_;
            a = binary(Op::Pow, std::move(a), std::move(b), pos);
        }
        return a;
    }

    std::unique_ptr<Node> constant(Value v)
    {
        auto n = make(Op::Const, v.type, v.length, v.decimals);
        n->constant = std::move(v);
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        const Token t = tok_;
        switch (t.kind) {
        case Tok::Number: {
            operandExpected_ = false;
            advance();
            return constant(Value::numeric(t.num, 0, t.decimals));
        }
        case Tok::String: {
            operandExpected_ = false;
            advance();
            return constant(Value::character(sys::fromUtf8(t.text, cp_)));
        }
        case Tok::DateLit:
            operandExpected_ = false;
            advance();
            return constant(Value::dateValue(t.date));
        case Tok::True:
        case Tok::False:
            operandExpected_ = false;
            advance();
            return constant(Value::logical(t.kind == Tok::True));
        case Tok::LParen: {
            operandExpected_ = true;
            advance();
            auto n = parseOr();
            expect(Tok::RParen);
            return n;
        }
        case Tok::Ident: {
            operandExpected_ = false;
            advance();
            if (tok_.kind == Tok::LParen)
                return parseCall(t);
            // ALIAS->FIELD: the alias is ignored.
            if (tok_.kind == Tok::Minus) {
                const size_t save = lex_.pos();
                const Token minus = tok_;
                Token gt = lex_.next(false);
                if (gt.kind == Tok::Gt) {
                    operandExpected_ = false;
                    advance();
                    if (tok_.kind != Tok::Ident)
                        syntax(tok_.pos);
                    const Token f = tok_;
                    advance();
                    return fieldNode(f);
                }
                lex_.reset(save);
                tok_ = minus;
            }
            return fieldNode(t);
        }
        default:
            syntax(t.pos);
        }
    }

    std::unique_ptr<Node> fieldNode(const Token& t)
    {
        for (size_t i = 0; i < fields_.size(); ++i) {
            std::string name;
            for (char ch : fields_[i].name)
                name += char(std::toupper(static_cast<unsigned char>(ch)));
            if (name == t.text) {
                const FieldInfo& f = fields_[i];
                const Type type = fieldType(f.type);
                const char ft = char(std::toupper(static_cast<unsigned char>(f.type)));
                int len = f.length;
                if (type == Type::Date)
                    len = 8;
                if (ft == 'M' || ft == 'G' || ft == 'B' || ft == 'P')
                    len = 0;
                if (ft == 'I')
                    len = 11;
                auto n = make(Op::Field, type, len, type == Type::Numeric ? f.decimals : 0);
                n->field = int(i);
                return n;
            }
        }
        throw CompileError{ErrorCode::NoSuchField, "Unbekanntes Feld \"" + t.text +
                                                       "\" im Ausdruck \"" + std::string(text_) +
                                                       "\" an Position " +
                                                       std::to_string(charPos(t.pos))};
    }

    std::unique_ptr<Node> parseCall(const Token& name)
    {
        const FuncDef* f = findFunction(name.text);
        if (!f)
            throw CompileError{ErrorCode::Syntax, "Unbekannte Funktion \"" + name.text +
                                                      "\" im Ausdruck \"" + std::string(text_) +
                                                      "\" an Position " +
                                                      std::to_string(charPos(name.pos))};
        operandExpected_ = true;
        advance(); // (
        std::vector<std::unique_ptr<Node>> args;
        enter();
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(parseOr());
                if (tok_.kind == Tok::Comma) {
                    operandExpected_ = true;
                    advance();
                    continue;
                }
                break;
            }
        }
        --depth_;
        expect(Tok::RParen);
        if (int(args.size()) < f->minArgs || int(args.size()) > f->maxArgs)
            throw CompileError{ErrorCode::Syntax, "Falsche Anzahl von Argumenten für " +
                                                      std::string(f->name) + " im Ausdruck \"" +
                                                      std::string(text_) + "\" an Position " +
                                                      std::to_string(charPos(name.pos))};
        return typedCall(*f, std::move(args), name.pos);
    }

    static int constInt(const Node& n, int fallback)
    {
        if (n.op != Op::Const || n.type != Type::Numeric || !std::isfinite(n.constant.num))
            return fallback;
        return int(std::clamp(n.constant.num, -1e6, 1e6));
    }

    std::unique_ptr<Node> typedCall(const FuncDef& f, std::vector<std::unique_ptr<Node>> args,
                                    size_t pos)
    {
        auto need = [&](size_t i, Type t) {
            if (i < args.size() && args[i]->type != t)
                typeError(pos);
        };
        std::unique_ptr<Node> n;
        switch (f.op) {
        case Op::Upper:
        case Op::Lower:
        case Op::RTrim:
        case Op::LTrim:
        case Op::AllTrim:
            need(0, Type::Character);
            n = make(f.op, Type::Character, args[0]->len);
            break;
        case Op::PadR:
        case Op::PadL:
        case Op::PadC: {
            need(1, Type::Numeric);
            need(2, Type::Character);
            const int w = constInt(*args[1], 0);
            n = make(f.op, Type::Character, std::max(0, w));
            break;
        }
        case Op::Substr: {
            need(0, Type::Character);
            need(1, Type::Numeric);
            need(2, Type::Numeric);
            int len = 0;
            const int start = constInt(*args[1], 0);
            if (args.size() > 2)
                len = std::max(0, constInt(*args[2], 0));
            else if (start > 0 && args[0]->len > 0)
                len = std::max(0, args[0]->len - start + 1);
            if (len > 0 && args[0]->len > 0 && start > 0)
                len = std::min(len, std::max(0, args[0]->len - start + 1));
            n = make(f.op, Type::Character, len);
            break;
        }
        case Op::Left:
        case Op::Right: {
            need(0, Type::Character);
            need(1, Type::Numeric);
            int len = std::max(0, constInt(*args[1], 0));
            if (args[0]->len > 0 && len > args[0]->len)
                len = args[0]->len;
            n = make(f.op, Type::Character, len);
            break;
        }
        case Op::Str: {
            need(0, Type::Numeric);
            need(1, Type::Numeric);
            need(2, Type::Numeric);
            int len = args[0]->len > 0 ? args[0]->len : 10 + (args[0]->dec ? args[0]->dec + 1 : 0);
            if (args.size() > 1)
                len = std::clamp(constInt(*args[1], 0), 0, 255);
            n = make(f.op, Type::Character, len);
            break;
        }
        case Op::Val:
            need(0, Type::Character);
            n = make(f.op, Type::Numeric);
            break;
        case Op::Dtos:
            need(0, Type::Date);
            n = make(f.op, Type::Character, 8);
            break;
        case Op::Dtoc:
            need(0, Type::Date);
            n = make(f.op, Type::Character, 10);
            break;
        case Op::Ctod:
            need(0, Type::Character);
            n = make(f.op, Type::Date, 8);
            break;
        case Op::Empty:
            n = make(f.op, Type::Logical, 1);
            break;
        case Op::Deleted:
            n = make(f.op, Type::Logical, 1);
            break;
        case Op::Recno:
            n = make(f.op, Type::Numeric, 10);
            break;
        case Op::Len:
            need(0, Type::Character);
            n = make(f.op, Type::Numeric);
            break;
        case Op::At:
            need(0, Type::Character);
            need(1, Type::Character);
            n = make(f.op, Type::Numeric);
            break;
        case Op::Iif: {
            need(0, Type::Logical);
            if (args[1]->type != args[2]->type)
                typeError(pos);
            const int len = args[1]->len && args[2]->len ? std::max(args[1]->len, args[2]->len) : 0;
            n = make(f.op, args[1]->type, len, std::max(args[1]->dec, args[2]->dec));
            break;
        }
        case Op::Date:
            n = make(f.op, Type::Date, 8);
            break;
        default:
            syntax(pos);
        }
        n->kids = std::move(args);
        return n;
    }
};

} // namespace

struct ExpressionBuilder {
    static std::unique_ptr<Expression> make()
    {
        return std::unique_ptr<Expression>(new Expression());
    }
};

Expression::Expression() = default;
Expression::~Expression() = default;

std::unique_ptr<Expression> Expression::compile(std::string_view text,
                                                const std::vector<FieldInfo>& fields, CodePage cp,
                                                Error& err)
{
    err.clear();
    // Real expressions are short; a bound on the length also bounds the depth of the tree that
    // evaluation walks recursively.
    if (text.size() > 4096) {
        err.set(ErrorCode::Syntax, "Der Ausdruck ist zu lang (mehr als 4096 Zeichen)");
        return nullptr;
    }
    try {
        Parser p(text, fields, cp);
        auto root = p.parseAll();
        auto e = ExpressionBuilder::make();
        e->text_ = std::string(text);
        e->cp_ = cp;
        e->root_ = std::move(root);
        return e;
    } catch (const CompileError& ce) {
        err.set(ce.code, ce.message);
    } catch (const std::exception&) {
        err.set(ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"" + std::string(text) + "\"");
    }
    return nullptr;
}

Value Expression::evaluate(const RecordView& rec, Error* err) const
{
    try {
        Value v = eval(*root_, Ctx{rec, exact_, cp_});
        return v;
    } catch (const std::exception& ex) {
        if (err)
            err->set(ErrorCode::TypeMismatch,
                     std::string("Fehler beim Auswerten von \"") + text_ + "\": " + ex.what());
        Value v;
        v.type = root_->type;
        if (v.type == Type::Character)
            v.str.assign(size_t(std::max(0, root_->len)), ' ');
        v.length = root_->len;
        return v;
    }
}

bool Expression::isTrue(const RecordView& rec, Error* err) const
{
    if (root_->type != Type::Logical) {
        if (err)
            err->set(ErrorCode::TypeMismatch,
                     "Der Ausdruck \"" + text_ + "\" ergibt keinen logischen Wert");
        return false;
    }
    return evaluate(rec, err).log;
}

Type Expression::resultType() const
{
    return root_->type;
}

int Expression::resultLength() const
{
    switch (root_->type) {
    case Type::Date:
        return 8;
    case Type::Logical:
        return 1;
    default:
        return root_->len;
    }
}

int Expression::resultDecimals() const
{
    return root_->dec;
}

} // namespace xbase
