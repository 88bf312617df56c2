// Evaluator of xBase expressions: walks the typed tree (expr_internal.h) for one record. The
// parser has checked the types, but the evaluator still guards every access, so a record that
// does not fit the field list gives an error value instead of undefined behaviour. Also the date
// and number helpers that expressions and tables share.
#include "platform/system/codepage.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/expr_internal.h"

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
// Evaluation

namespace expr_detail
{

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

} // namespace expr_detail

using expr_detail::ctod;
using expr_detail::Node;
using expr_detail::Op;

namespace
{

struct EvalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;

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
