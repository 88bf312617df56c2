// Internals of the expression compiler (see expr.h), shared by its parts:
//   expr_lexer.cpp   cuts the source text into tokens,
//   expr_parser.cpp  builds the typed tree from the tokens and checks its types,
//   expr_eval.cpp    walks the tree for one record,
//   expr.cpp         the Expression class over them, and the date and number helpers.
//
// The tree is the contract between parser and evaluator: every node knows its result type and,
// where it can, the width of its result; the parser has checked the types of all kids, so the
// evaluator only guards what a record can still get wrong.
//
// Depth: the parser rejects sources longer than 4096 bytes (in Expression::compile) and more
// than 200 levels of parentheses, function calls and prefix operators. Chains of one binary
// operator ("1+1+1...") are not limited apart from the length, so the tree can be about 2,000
// levels deep; the evaluator recurses once per level and keeps its frames small for that.
#pragma once

#include "platform/xbase/expr.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::expr_detail
{

// ---------------------------------------------------------------------------------------------
// Tree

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

// ---------------------------------------------------------------------------------------------
// Tokens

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

// Cuts the source into tokens on demand. The parser says whether it expects an operand, because
// "[" opens a text literal only there. A token the lexer cannot read comes back as Tok::Bad with
// the position left on it.
class Lexer
{
  public:
    explicit Lexer(std::string_view s) : s_(s) {}

    Token next(bool operandExpected);

    size_t pos() const { return p_; }
    void reset(size_t p) { p_ = p; }

  private:
    std::string_view s_;
    size_t p_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Parser and evaluator

// A source that does not compile: the error code and the German message for Error.
struct CompileError {
    ErrorCode code;
    std::string message;
};

// Builds the typed tree of `text` (UTF-8) against the field list; text literals are converted
// to `cp`. Throws CompileError.
std::unique_ptr<Node> parse(std::string_view text, const std::vector<FieldInfo>& fields,
                            CodePage cp);

// Evaluates the tree for one record. Throws a std::runtime_error with a German message when the
// record does not fit the tree or a value is out of range (division by zero, a date beyond the
// years 1 to 9999).
Value evaluate(const Node& root, const RecordView& rec, bool exactCompare, CodePage cp);

// ---------------------------------------------------------------------------------------------
// Date texts shared by the lexer's date literals and the evaluator's CTOD() and DTOC()

// German date text "dd.mm.yyyy" (also "dd.mm.yy", other separators, surrounding blanks) as a
// Julian day number; 0 when it is no valid date.
int32_t ctod(std::string_view s);
// "dd.mm.yyyy", or "  .  .    " for the empty date.
std::string dtoc(int32_t jd);

} // namespace xbase::expr_detail
