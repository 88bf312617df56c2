// Internals of the expression compiler (see expr.h), shared by its three parts: the lexer
// (expr_lexer.cpp) cuts the source into tokens, the parser (expr_parser.cpp) builds the typed
// tree from them, the evaluator (expr_eval.cpp) walks the tree per record.
//
// The tree is the contract between parser and evaluator: every node knows its result type and,
// where it can, the width of its result; the parser has checked the types of all kids, so the
// evaluator only guards what a record can still get wrong.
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
// Shared by lexer and evaluator

// German date text "dd.mm.yyyy" (also "dd.mm.yy", other separators, surrounding blanks) as a
// Julian day number; 0 when it is no valid date.
int32_t ctod(std::string_view s);

} // namespace xbase::expr_detail
