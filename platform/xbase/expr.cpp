// Expressions (see expr.h): the Expression class over the lexer, parser and evaluator of
// expr_internal.h, and the date and number helpers that expressions and tables share.
#include "platform/xbase/expr.h"

#include "platform/xbase/dbf_format.h"
#include "platform/xbase/expr_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>

namespace xbase
{

// ---------------------------------------------------------------------------------------------
// Date and number helpers

int32_t julianFromYmd(int y, int m, int d)
{
    // The month must be checked before it indexes mdays. 0 is the empty date, so an impossible
    // date and an empty one look the same to callers.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return 0;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Full centuries are leap years only when divisible by 400: 29.02.2000 is valid, 29.02.1900
    // gives 0.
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
    // A year of more than four digits would break the fixed width of eight characters, so it is
    // shown as blanks like the empty date.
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

// |n| * 10^dec rounded half up, with a small correction so that values that are meant as x.xx5
// but stored as x.xx4999... round up as the xBase runtimes do.
static double commercialUnits(double n, int dec)
{
    const double p = std::pow(10.0, dec);
    const double x = std::fabs(n) * p;
    double r = std::floor(x);
    // Example: 1.005 with 2 decimals gives x = 100.49999999999999; the rest lies within 1e-9 of a
    // half, so r becomes 101. Above x = 1e6 the tolerance grows with x, as the spacing of doubles
    // does.
    if (x - r >= 0.5 - 1e-9 * std::max(1.0, x * 1e-6))
        r += 1.0;
    return r;
}

std::string strNumber(double n, int len, int dec)
{
    if (len <= 0)
        len = 10;
    if (dec < 0)
        dec = 0;
    // Leaves room for the point and one digit before it: len 5 with dec 4 is cut to 3 decimals.
    // This must precede the rounding, which works on the final dec.
    if (dec > 0 && dec > len - 2)
        dec = std::max(0, len - 2);
    if (!std::isfinite(n))
        return std::string(size_t(len), '*');
    const double units = commercialUnits(n, dec);
    std::string s;
    // A value rounded to zero shows no sign.
    if (!exactFixedText(n < 0 && units != 0, units, 0, dec, s)) {
        // Fallback when exactFixedText gives no text: the rounded units are scaled back and take
        // the sign of n again, since commercialUnits dropped it.
        const double r = std::copysign(units / std::pow(10.0, dec), n);
        if (std::fabs(r) >= 1e300)
            return std::string(size_t(len), '*');
        char buf[400];
        // Negative zero equals 0.0 and is replaced by it, as printf would otherwise write a minus
        // sign.
        std::snprintf(buf, sizeof buf, "%.*f", dec, r == 0.0 ? 0.0 : r);
        s = buf;
    }
    // Sign and point count towards the width: -12.5 with len 4 and dec 1 needs five characters and
    // gives "****".
    if (s.size() > size_t(len))
        return std::string(size_t(len), '*');
    return std::string(size_t(len) - s.size(), ' ') + s;
}

// ---------------------------------------------------------------------------------------------
// Date texts of the lexer and the evaluator

namespace expr_detail
{

std::string dtoc(int32_t jd)
{
    int y, m, d;
    ymdFromJulian(jd, y, m, d);
    // Ten characters, as wide as a real dd.mm.yyyy, so the text keeps its width for an empty date.
    if (jd <= 0)
        return "  .  .    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return buf;
}

// Reads day, month and year as three digit groups, k being the current one; a separator moves on
// to the next. Any malformed text yields 0, the empty date, and the ranges are left to
// julianFromYmd.
int32_t ctod(std::string_view s)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    bool any = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // Four digits at most per group also keep the sum far from an int overflow.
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
    // The blank text dtoc writes for an empty date has its two separators but no digit, so it
    // comes back as 0 here.
    if (!any || k != 2 || digits[2] == 0)
        return 0;
    int y = parts[2];
    // The number of digits decides, not the value: "31.12.99" means 1999 and "01.01.05" means
    // 1905, while "01.01.0005" stays in the year 5.
    if (digits[2] <= 2)
        y += 1900;
    return julianFromYmd(y, parts[1], parts[0]);
}

} // namespace expr_detail

// ---------------------------------------------------------------------------------------------
// Expression

struct ExpressionBuilder {
    static std::unique_ptr<Expression> make()
    {
        // The constructor is private and this struct is its friend; std::make_unique could not
        // call it.
        return std::unique_ptr<Expression>(new Expression());
    }
};

Expression::Expression() = default;
// Defined here because expr.h only declares Node, and the unique_ptr needs the complete type to
// delete the tree.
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
        auto root = expr_detail::parse(text, fields, cp);
        auto e = ExpressionBuilder::make();
        e->text_ = std::string(text);
        e->cp_ = cp;
        e->root_ = std::move(root);
        return e;
    } catch (const expr_detail::CompileError& ce) {
        // The parser's own errors keep their code and message; other standard exceptions become a
        // general syntax error below.
        err.set(ce.code, ce.message);
    } catch (const std::exception&) {
        err.set(ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"" + std::string(text) + "\"");
    }
    return nullptr;
}

Value Expression::evaluate(const RecordView& rec, Error* err) const
{
    try {
        // err is written only on failure and not cleared on success, so a caller that reuses one
        // Error must clear it between records.
        return expr_detail::evaluate(*root_, rec, exact_, cp_);
    } catch (const std::exception& ex) {
        if (err)
            err->set(ErrorCode::TypeMismatch,
                     std::string("Fehler beim Auswerten von \"") + text_ + "\": " + ex.what());
        // The substitute keeps the type and width compile settled on, so a text result is still
        // root_->len blanks and not an empty string.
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

namespace
{

// Walks the tree from left to right, so the slices come out in the order their bytes have in the
// result. `upper` is handed down: UPPER(A+B) marks both fields, UPPER(A)+B only A.
bool collectSlices(const expr_detail::Node& n, bool upper, const std::vector<FieldInfo>& fields,
                   std::vector<Expression::FieldSlice>& out)
{
    using expr_detail::Op;
    // Op::Add also stands for sums of numbers and dates moved by days, which are no joined texts.
    if (n.type != Type::Character)
        return false;
    switch (n.op) {
    case Op::Field:
        if (n.field < 0 || size_t(n.field) >= fields.size() || fields[size_t(n.field)].type != 'C')
            return false;
        out.push_back({n.field, upper});
        return true;
    case Op::Add:
        return n.kids.size() == 2 && collectSlices(*n.kids[0], upper, fields, out) &&
               collectSlices(*n.kids[1], upper, fields, out);
    case Op::Upper:
        return n.kids.size() == 1 && collectSlices(*n.kids[0], true, fields, out);
    default:
        return false;
    }
}

} // namespace

bool Expression::fieldSlices(const std::vector<FieldInfo>& fields,
                             std::vector<FieldSlice>& out) const
{
    // Collected aside because a refusal can come late: in A+TRIM(B) the slice of A is already
    // stored when TRIM is turned down, and `out` must stay as it was.
    std::vector<FieldSlice> slices;
    if (!root_ || !collectSlices(*root_, false, fields, slices))
        return false;
    out = std::move(slices);
    return true;
}

Type Expression::resultType() const
{
    return root_->type;
}

int Expression::resultLength() const
{
    // A date counts as its eight-character yyyymmdd text and a logical value as one character,
    // whatever the node's len says.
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
