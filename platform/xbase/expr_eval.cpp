// Evaluator of xBase expressions: walks the typed tree of expr_internal.h for one record. The
// parser has checked the types, but the evaluator still guards every access, so a record that
// does not fit the field list gives an error instead of undefined behaviour.
//
// Stack: evaluation recurses once per level of the tree, and a chain of one operator can make
// the tree some 2,000 levels deep. So eval() itself only dispatches, and every step that holds
// values is a function of its own, kept out of line: its locals then take stack only on the
// levels that run it. (An address-checked build gives every local of a function a slot of its
// own, so one function with all steps inline would pay all their locals on every level.)
#include "platform/system/codepage.h"
#include "platform/xbase/expr_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace xbase::expr_detail
{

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

// Comparisons and $.
[[gnu::noinline]] Value compare(const Node& n, const Ctx& c)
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

[[gnu::noinline]] Value field(const Node& n, const Ctx& c)
{
    const auto& infos = c.rec.fieldInfos();
    if (n.field < 0 || size_t(n.field) >= infos.size())
        throw EvalError("Feld fehlt im Datensatz");
    Value v = c.rec.value(n.field);
    if (v.type != n.type)
        throw EvalError("Feldtyp passt nicht zum Ausdruck");
    return v;
}

[[gnu::noinline]] Value add(const Node& n, const Ctx& c)
{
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

// Text "-": the left side's trailing blanks go to the end of the result.
[[gnu::noinline]] std::string joinMovingBlanks(const std::string& a, const std::string& b)
{
    const std::string t = rtrim(a);
    return t + b + std::string(a.size() - t.size(), ' ');
}

[[gnu::noinline]] Value subtract(const Node& n, const Ctx& c)
{
    Value a = evalKid(n, 0, c);
    Value b = evalKid(n, 1, c);
    if (n.type == Type::Character)
        return Value::character(joinMovingBlanks(a.str, b.str));
    if (n.type == Type::Date)
        return shiftDate(a.date, -b.num);
    if (a.type == Type::Date)
        return Value::numeric(double(a.date) - double(b.date));
    return Value::numeric(a.num - b.num, 0, std::max(a.decimals, b.decimals));
}

// *, /, % and the power.
[[gnu::noinline]] Value multiplicative(const Node& n, const Ctx& c)
{
    const Value a = evalKid(n, 0, c), b = evalKid(n, 1, c);
    switch (n.op) {
    case Op::Mul:
        return Value::numeric(a.num * b.num, 0, a.decimals + b.decimals);
    case Op::Div:
        if (b.num == 0.0)
            throw EvalError("Division durch Null");
        return Value::numeric(a.num / b.num, 0, std::max(2, std::max(a.decimals, b.decimals)));
    case Op::Mod: {
        if (b.num == 0.0)
            throw EvalError("Division durch Null");
        double r = std::fmod(a.num, b.num);
        if (r != 0.0 && ((r < 0) != (b.num < 0)))
            r += b.num;
        return Value::numeric(r, 0, std::max(a.decimals, b.decimals));
    }
    default:
        return Value::numeric(std::pow(a.num, b.num), 0, 2);
    }
}

[[gnu::noinline]] Value negate(const Node& n, const Ctx& c)
{
    Value a = evalKid(n, 0, c);
    a.num = -a.num;
    return a;
}

// .AND., .OR. (the right side only when the left does not decide) and .NOT.
[[gnu::noinline]] Value logic(const Node& n, const Ctx& c)
{
    const bool left = evalKid(n, 0, c).log;
    switch (n.op) {
    case Op::And:
        return Value::logical(left && evalKid(n, 1, c).log);
    case Op::Or:
        return Value::logical(left || evalKid(n, 1, c).log);
    default:
        return Value::logical(!left);
    }
}

// UPPER, LOWER and the trims.
[[gnu::noinline]] Value caseAndTrim(const Node& n, const Ctx& c)
{
    const Value v = evalKid(n, 0, c);
    switch (n.op) {
    case Op::Upper:
        return Value::character(sys::upperCp(v.str, c.cp));
    case Op::Lower:
        return Value::character(sys::lowerCp(v.str, c.cp));
    case Op::RTrim:
        return Value::character(rtrim(v.str));
    case Op::LTrim:
        return Value::character(ltrim(v.str));
    default:
        return Value::character(ltrim(rtrim(v.str)));
    }
}

[[gnu::noinline]] Value padding(const Node& n, const Ctx& c)
{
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

[[gnu::noinline]] Value substr(const Node& n, const Ctx& c)
{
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

// LEFT and RIGHT.
[[gnu::noinline]] Value leftOrRight(const Node& n, const Ctx& c)
{
    const std::string s = evalKid(n, 0, c).str;
    const int l = intArg(n, 1, c);
    if (l <= 0)
        return Value::character({});
    if (n.op == Op::Left)
        return Value::character(s.substr(0, size_t(l)));
    return Value::character(size_t(l) >= s.size() ? s : s.substr(s.size() - size_t(l)));
}

[[gnu::noinline]] Value str(const Node& n, const Ctx& c)
{
    const Value v = evalKid(n, 0, c);
    int len = v.length > 0 ? v.length : 10 + (v.decimals ? v.decimals + 1 : 0);
    int dec = v.length > 0 ? v.decimals : 0;
    if (n.kids.size() > 1) {
        len = std::clamp(intArg(n, 1, c), 1, 255);
        dec = 0;
    }
    if (n.kids.size() > 2)
        dec = std::clamp(intArg(n, 2, c), 0, 255);
    return Value::character(strNumber(v.num, len, dec));
}

[[gnu::noinline]] Value val(const Node& n, const Ctx& c)
{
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

// DTOS, DTOC and CTOD.
[[gnu::noinline]] Value dateText(const Node& n, const Ctx& c)
{
    const Value v = evalKid(n, 0, c);
    switch (n.op) {
    case Op::Dtos:
        return Value::character(dtos(v.date));
    case Op::Dtoc:
        return Value::character(dtoc(v.date));
    default:
        return Value::dateValue(ctod(v.str));
    }
}

[[gnu::noinline]] Value empty(const Node& n, const Ctx& c)
{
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

// Values that read no kid: DELETED(), RECNO(), DATE().
[[gnu::noinline]] Value recordState(const Node& n, const Ctx& c)
{
    switch (n.op) {
    case Op::Deleted:
        return Value::logical(c.rec.deleted());
    case Op::Recno:
        return Value::numeric(double(c.rec.recno()), 10, 0);
    default:
        return Value::dateValue(today());
    }
}

[[gnu::noinline]] Value len(const Node& n, const Ctx& c)
{
    return Value::numeric(double(evalKid(n, 0, c).str.size()));
}

[[gnu::noinline]] Value at(const Node& n, const Ctx& c)
{
    const std::string needle = evalKid(n, 0, c).str;
    const std::string hay = evalKid(n, 1, c).str;
    if (needle.empty())
        return Value::numeric(0);
    const size_t p = hay.find(needle);
    return Value::numeric(p == std::string::npos ? 0.0 : double(p + 1));
}

[[gnu::noinline]] Value iif(const Node& n, const Ctx& c)
{
    return evalKid(n, 0, c).log ? evalKid(n, 1, c) : evalKid(n, 2, c);
}

// Dispatches one node to its step; holds no value itself (see the head of the file).
Value eval(const Node& n, const Ctx& c)
{
    switch (n.op) {
    case Op::Const:
        return n.constant;
    case Op::Field:
        return field(n, c);
    case Op::Add:
        return add(n, c);
    case Op::Sub:
        return subtract(n, c);
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::Pow:
        return multiplicative(n, c);
    case Op::Neg:
        return negate(n, c);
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
    case Op::Or:
    case Op::Not:
        return logic(n, c);
    case Op::Upper:
    case Op::Lower:
    case Op::RTrim:
    case Op::LTrim:
    case Op::AllTrim:
        return caseAndTrim(n, c);
    case Op::PadR:
    case Op::PadL:
    case Op::PadC:
        return padding(n, c);
    case Op::Substr:
        return substr(n, c);
    case Op::Left:
    case Op::Right:
        return leftOrRight(n, c);
    case Op::Str:
        return str(n, c);
    case Op::Val:
        return val(n, c);
    case Op::Dtos:
    case Op::Dtoc:
    case Op::Ctod:
        return dateText(n, c);
    case Op::Empty:
        return empty(n, c);
    case Op::Deleted:
    case Op::Recno:
    case Op::Date:
        return recordState(n, c);
    case Op::Len:
        return len(n, c);
    case Op::At:
        return at(n, c);
    case Op::Iif:
        return iif(n, c);
    }
    throw EvalError("Unbekannte Operation");
}

} // namespace

Value evaluate(const Node& root, const RecordView& rec, bool exactCompare, CodePage cp)
{
    return eval(root, Ctx{rec, exactCompare, cp});
}

} // namespace xbase::expr_detail
