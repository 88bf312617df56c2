// xBase expressions: the key and FOR expressions of index files, filter and locate conditions.
//
// An expression is compiled once against a table's field list and code page and then evaluated
// per record. Character data are raw code-page bytes, as everywhere in the engine; text literals
// in the expression source (UTF-8) are converted to the table's code page when compiling.
//
// Supported: field names (case-insensitive), text literals ("..", '..', [..]), numbers, dates
// ({^yyyy-mm-dd}, {dd.mm.yyyy}, CTOD("dd.mm.yyyy")), .T./.F./.Y./.N.; operators + - * / (on
// texts + concatenates and - concatenates moving the left side's trailing blanks to the end;
// date +/- number, date - date), comparisons = == <> # != < <= > >=, $ (contained in), .AND.
// .OR. .NOT. !, parentheses; functions UPPER LOWER TRIM RTRIM LTRIM ALLTRIM PADR PADL PADC SUBSTR
// LEFT RIGHT STR VAL DTOS DTOC CTOD EMPTY DELETED RECNO LEN AT IIF DATE (names may be shortened
// to four letters as in xBase). Nothing else: no macros, no file access, no user functions.
//
// "=" on texts follows the xBase rule unless exactCompare is on: the left side begins with the
// right side (an empty right side equals everything); "==" always compares exactly.
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase
{

namespace expr_detail
{
struct Node;
}

class Expression
{
  public:
    // Compiles `text` (UTF-8). On a syntax error or an unknown field/function returns nullptr and
    // sets err (ErrorCode::Syntax / NoSuchField / TypeMismatch, German message with position).
    static std::unique_ptr<Expression>
    compile(std::string_view text, const std::vector<FieldInfo>& fields, CodePage cp, Error& err);
    ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Evaluates against one record. A run-time error (type mismatch that could not be seen at
    // compile time, a field index beyond the record) yields an empty value of resultType() and,
    // when err is given, ErrorCode::TypeMismatch with a German message.
    Value evaluate(const RecordView& rec, Error* err = nullptr) const;
    // Convenience for conditions: evaluates and returns the logical value (false on error or
    // when the result is not logical).
    bool isTrue(const RecordView& rec, Error* err = nullptr) const;

    Type resultType() const;
    // Width of the result as an index key needs it: C = the longest text the expression can
    // produce (field widths, literal lengths, PADR/SUBSTR/STR widths), N = digits width, D = 8, L
    // = 1.
    int resultLength() const;
    int resultDecimals() const;

    // An expression that is text fields one after the other, each as stored or upper-cased
    // ("JAHR+PNR", "UPPER(NAME)", "UPPER(A+B)"), as its fields in turn: a caller can copy their
    // bytes from the record instead of evaluating it. False (out untouched) for any other.
    struct FieldSlice {
        int field;
        bool upper;
    };
    bool fieldSlices(const std::vector<FieldInfo>& fields, std::vector<FieldSlice>& out) const;

    const std::string& text() const { return text_; }
    CodePage codePage() const { return cp_; }

    void setExactCompare(bool exact) { exact_ = exact; }
    bool exactCompare() const { return exact_; }

  private:
    Expression();
    std::string text_;
    CodePage cp_ = CodePage::Ansi1252;
    bool exact_ = false;
    std::unique_ptr<expr_detail::Node> root_;
    friend struct ExpressionBuilder;
};

// Date helpers shared with the table (Julian day numbers, 0 = empty date).
int32_t julianFromYmd(int y, int m, int d);
void ymdFromJulian(int32_t jd, int& y, int& m, int& d);
std::string dtos(int32_t jd);                      // "yyyymmdd", 8 blanks for an empty date
int32_t julianFromDtos(std::string_view yyyymmdd); // 0 when empty or invalid
// xBase STR(): right-aligned in `len` characters with `dec` decimals, rounded half away from
// zero; "*" repeated when the number does not fit.
std::string strNumber(double n, int len = 10, int dec = 0);

} // namespace xbase
