// Parser of xBase expressions: recursive descent over the lexer's tokens, building the typed
// tree of expr_internal.h. Every node gets its result type and, where the source shows it, the
// width of its result, so that an index key has a fixed length before the first record is read;
// type errors that the tree shows are reported here, at compile time.
#include "platform/system/codepage.h"
#include "platform/xbase/expr_internal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace xbase::expr_detail
{

namespace
{

// Compiles a source in one pass: parse() creates a Parser, whose constructor reads the first
// token, and parseAll() descends from .OR. to the operands and insists that nothing is left over.
// The methods share one token of lookahead, tok_, and a flag that must be set before each
// advance() that changes what may come next. Subtrees are handed upwards by ownership; binary()
// joins two of them and typedCall() wraps the arguments of a function, both checking types and
// working out the width. The first error ends the run with a CompileError, so no partial tree gets
// out.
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

struct FuncDef {
    const char* name;
    Op op;
    int minArgs;
    int maxArgs;
};

// The argument counts are what lets typedCall() index its required arguments unchecked, so minArgs
// must cover each argument that its case reads without asking.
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

// Exact names are tried over the whole table before any short form, so a full name cannot be taken
// for the start of a longer one. "SUBS" finds SUBSTR, while "SUB" is too short and gives nullptr.
// If two entries shared their first four letters, the earlier one would win.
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

// Recursive descent, one method per precedence level (.OR., .AND., .NOT., comparisons, + -,
// * / %, prefix signs, power, operands). Each level of parentheses or of a function call runs
// through all of them, so what holds a token, a message or a literal's value (advance(), the
// operands, the error reports) is kept out of line: its locals then take stack only where it
// runs, not on every level of the descent.
class Parser
{
  public:
    // Reads the first token at once, so each parse method can rely on tok_ being the token it has
    // to look at. An unreadable first token therefore throws from the constructor. The field list
    // is kept by reference and must outlive the parser.
    Parser(std::string_view text, const std::vector<FieldInfo>& fields, CodePage cp)
        : text_(text), lex_(text), fields_(fields), cp_(cp)
    {
        advance();
    }

    // Without the check for the end, "A B" would compile as the field A and the rest would be
    // dropped silently.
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
    // Tells the lexer how to read "[" in the token after the current one. It has to be set before
    // advance(), since that call already cuts the next token; it starts as true because a source
    // begins with an operand.
    bool operandExpected_ = true;
    int depth_ = 0;

    // Tok::Bad is turned into an error here, so the methods that look at tok_ need no case for it.
    [[gnu::noinline]] void advance()
    {
        tok_ = lex_.next(operandExpected_);
        if (tok_.kind == Tok::Bad)
            syntax(tok_.pos);
    }

    // 1-based character position (UTF-8 continuation bytes do not count).
    size_t charPos(size_t byte) const
    {
        // In "MÜ+1" the "+" is at byte offset 3, as Ü takes two bytes. M and the first byte of Ü
        // are counted, the second byte is not, and the result is position 3.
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
    [[noreturn]] void unknownField(const Token& t) const
    {
        throw CompileError{ErrorCode::NoSuchField, "Unbekanntes Feld \"" + t.text +
                                                       "\" im Ausdruck \"" + std::string(text_) +
                                                       "\" an Position " +
                                                       std::to_string(charPos(t.pos))};
    }
    [[noreturn]] void unknownFunction(const Token& name) const
    {
        throw CompileError{ErrorCode::Syntax, "Unbekannte Funktion \"" + name.text +
                                                  "\" im Ausdruck \"" + std::string(text_) +
                                                  "\" an Position " +
                                                  std::to_string(charPos(name.pos))};
    }
    [[noreturn]] void wrongArgumentCount(const FuncDef& f, size_t pos) const
    {
        throw CompileError{ErrorCode::Syntax, "Falsche Anzahl von Argumenten für " +
                                                  std::string(f.name) + " im Ausdruck \"" +
                                                  std::string(text_) + "\" an Position " +
                                                  std::to_string(charPos(pos))};
    }
    [[noreturn]] void tooDeep() const
    {
        throw CompileError{ErrorCode::Syntax,
                           "Ausdruck \"" + std::string(text_) + "\" ist zu tief verschachtelt"};
    }

    void expect(Tok k)
    {
        if (tok_.kind != k)
            syntax(tok_.pos);
        // After ")" an operator has to follow, after any other expected token an operand.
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

    // Takes over both operands, checks that the operator accepts their types and keeps them in
    // source order as kids 0 and 1. `pos` is the place of the operator, which is where a type
    // error is reported.
    std::unique_ptr<Node> binary(Op op, std::unique_ptr<Node> a, std::unique_ptr<Node> b,
                                 size_t pos)
    {
        const Type ta = a->type, tb = b->type;
        std::unique_ptr<Node> n;
        switch (op) {
        case Op::Add:
            // Two texts of width 10 and 5 give 15. If either width is 0 the sum is unknown too,
            // and giving just the known part would make the result look narrower than it can be.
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
            // Subtraction of dates is not symmetric: date minus number is a date, date minus date
            // a number of days, but number minus date is a type error.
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
            // A product can need the decimals of both factors, so 2 and 3 give 5. The other three
            // take the larger count but at least 2, so that 1/3, written without decimals, still
            // has two.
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

    // Counts the levels that make the descent recurse, to bound the stack. Each call pairs with a
    // --depth_ once the nested part is parsed; an error skips that, which does not matter because
    // the parser is given up with it.
    void enter()
    {
        if (++depth_ > 200)
            tooDeep();
    }

    std::unique_ptr<Node> parseOr()
    {
        enter();
        auto a = parseAnd();
        // The loop makes the operator left-associative: each round wraps the tree so far as the
        // left operand. parseAnd(), parseRel(), parseAdd() and parseMul() work the same way, so
        // 10-3-2 is (10-3)-2 = 5.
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

    // Sits above the comparisons, so ".NOT. A = B" negates the whole comparison. It calls itself
    // for a repeated .NOT., and since that does not pass through parseOr() it has to count the
    // depth itself.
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
        // Comparisons may be chained, but the types limit it: "1 < 2 = .T." compares two logicals
        // and compiles, while "1 < 2 < 3" compares a logical with a number and is a type error.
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

    // A sign binds tighter than "*" but looser than the power, because its operand runs down into
    // parsePower(): -2^2 is -(2^2) = -4. A plus sign is checked for a numeric operand and then
    // leaves no node.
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
            // Folding the sign into the literal keeps "-5" a constant, which constInt() can read
            // when it works out the width of a call. Any other operand gets a Neg node.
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
        // The left side is a bare operand and the right side goes back to parseUnary(), which
        // allows 2^-1 and groups 2^3^2 as 2^(3^2) = 512. Each further power is a recursion and
        // counts towards the depth limit.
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
        // The node copies type, width and decimals out of the value first, since the move on the
        // next line may leave it empty.
        auto n = make(Op::Const, v.type, v.length, v.decimals);
        n->constant = std::move(v);
        return n;
    }

    std::unique_ptr<Node> parsePrimary()
    {
        switch (tok_.kind) {
        case Tok::Number:
        case Tok::String:
        case Tok::DateLit:
        case Tok::True:
        case Tok::False:
            return literal();
        // Parentheses leave no node of their own; they only restart the descent at the lowest
        // precedence. parseOr() counts the level.
        case Tok::LParen: {
            operandExpected_ = true;
            advance();
            auto n = parseOr();
            expect(Tok::RParen);
            return n;
        }
        case Tok::Ident:
            return nameOrCall();
        default:
            syntax(tok_.pos);
        }
    }

    [[gnu::noinline]] std::unique_ptr<Node> literal()
    {
        // The token is copied because advance() overwrites tok_. Nothing but an operator can
        // follow a literal, so "[" is no text opener there.
        const Token t = tok_;
        operandExpected_ = false;
        advance();
        switch (t.kind) {
        case Tok::Number:
            return constant(Value::numeric(t.num, 0, t.decimals));
        case Tok::String:
            // The text is converted before the node is made, so its width is that of the converted
            // value and not of the UTF-8 source.
            return constant(Value::character(sys::fromUtf8(t.text, cp_)));
        case Tok::DateLit:
            return constant(Value::dateValue(t.date));
        default:
            return constant(Value::logical(t.kind == Tok::True));
        }
    }

    // A field, ALIAS->FIELD (the alias is ignored) or a function call.
    [[gnu::noinline]] std::unique_ptr<Node> nameOrCall()
    {
        const Token t = tok_;
        operandExpected_ = false;
        advance();
        // Only the "(" makes a name a function: DATE() is the call, while DATE alone is looked up
        // as a field.
        if (tok_.kind == Tok::LParen)
            return parseCall(t);
        if (tok_.kind == Tok::Minus) {
            if (auto n = fieldAfterAlias())
                return n;
        }
        return fieldNode(t);
    }

    // Standing on the "-" after a name: the field of ALIAS->FIELD, or nullptr (and the "-" still
    // the current token) when no ">" follows.
    [[gnu::noinline]] std::unique_ptr<Node> fieldAfterAlias()
    {
        const size_t save = lex_.pos();
        const Token minus = tok_;
        // Looks past the "-" without touching tok_. In "A-[x]" this look reads "[" as Bad, because
        // no operand is announced, but that does no harm: the position is put back and parseAdd()
        // reads the same bytes again as a text literal.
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
        return nullptr;
    }

    std::unique_ptr<Node> fieldNode(const Token& t)
    {
        // Field names are put in upper case byte by byte to match the lexer's identifiers. If two
        // fields have the same name, the first one is taken.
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
                // For these types the length in the field list is not used as the width of the
                // result; 0 marks it as unknown. B is still numeric and keeps its decimals.
                if (ft == 'M' || ft == 'G' || ft == 'B' || ft == 'P')
                    len = 0;
                if (ft == 'I')
                    len = 11;
                auto n = make(Op::Field, type, len, type == Type::Numeric ? f.decimals : 0);
                n->field = int(i);
                return n;
            }
        }
        unknownField(t);
    }

    // Entered with tok_ on the "(". The name is looked up before the arguments are read, so an
    // unknown function is reported ahead of any error inside the parentheses. A call costs two
    // depth levels for its arguments, one here and one in parseOr().
    [[gnu::noinline]] std::unique_ptr<Node> parseCall(const Token& name)
    {
        const FuncDef* f = findFunction(name.text);
        if (!f)
            unknownFunction(name);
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
        // This must come before typedCall(), which reads required arguments by index.
        if (int(args.size()) < f->minArgs || int(args.size()) > f->maxArgs)
            wrongArgumentCount(*f, name.pos);
        return typedCall(*f, std::move(args), name.pos);
    }

    // Value of a numeric literal for working out a width, or the fallback when the argument is
    // only known per record. The clamp comes before the cast because converting a double beyond
    // the range of int is undefined; fractions are cut, so 2.9 gives 2.
    static int constInt(const Node& n, int fallback)
    {
        if (n.op != Op::Const || n.type != Type::Numeric || !std::isfinite(n.constant.num))
            return fallback;
        return int(std::clamp(n.constant.num, -1e6, 1e6));
    }

    std::unique_ptr<Node> typedCall(const FuncDef& f, std::vector<std::unique_ptr<Node>> args,
                                    size_t pos)
    {
        // An optional argument that was left out passes the check. Errors point at the function
        // name, not at the argument.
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
            // Trimming can only shorten the text, so the width of the argument serves as the upper
            // limit.
            n = make(f.op, Type::Character, args[0]->len);
            break;
        case Op::PadR:
        case Op::PadL:
        case Op::PadC: {
            // Argument 0 is not checked, so a number, date or logical can be padded as well.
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
            // With A 10 wide, SUBSTR(A, 3) gives 10-3+1 = 8, and SUBSTR(A, 8, 5) is cut from 5 to
            // the 3 characters left. A start that is no literal counts as 0, which skips the cut
            // and leaves the requested length as the limit.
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
            // LEFT(A, 20) on a field 10 wide stays at 10. A count that is no literal gives 0,
            // unknown.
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
            // Without a length argument a known width is kept, so a field of 8 gives 8. Otherwise
            // it is 10, plus the point and the decimals if there are any: with two decimals 10+2+1
            // = 13.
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
            // Both branches need one type, as the node can carry only one. The wider branch sets
            // the width, so IIF(L, "A", "ABC") is 3 wide, and one unknown branch makes the whole
            // unknown.
            if (args[1]->type != args[2]->type)
                typeError(pos);
            const int len = args[1]->len && args[2]->len ? std::max(args[1]->len, args[2]->len) : 0;
            n = make(f.op, args[1]->type, len, std::max(args[1]->dec, args[2]->dec));
            break;
        }
        case Op::Date:
            n = make(f.op, Type::Date, 8);
            break;
        // A function added to kFunctions without a case above ends here, as a syntax error at its
        // name.
        default:
            syntax(pos);
        }
        // The arguments are moved last because the cases above still read their types and widths.
        n->kids = std::move(args);
        return n;
    }
};

} // namespace

std::unique_ptr<Node> parse(std::string_view text, const std::vector<FieldInfo>& fields,
                            CodePage cp)
{
    // The parser lives only for this call. Field nodes hold an index into `fields`, not a name, so
    // the tree fits only records laid out in the order of that list.
    return Parser(text, fields, cp).parseAll();
}

} // namespace xbase::expr_detail
