// The expression compiler fed random and truncated text: a result or a German message, never a
// crash; whatever compiles also evaluates without crashing.
#include "../test_records.h"
#include "platform/xbase/expr.h"

#include <gtest/gtest.h>

#include <QThread>

#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace xbase;
using xbase_test::MemRecord;
using xbase_test::padded;

namespace
{

// Two tests call Expression::compile and then evaluate what it accepted against a MemRecord. The
// first collects all its inputs in one list (prefixes of a valid expression, token mixes, raw
// bytes, oversized texts) and then runs them in a single loop. The second builds long chains and
// deep nestings, runs them on a QThread with a chosen stack size, and hands its findings back
// through two vectors that the main thread reads once the thread has ended.
TEST(ExpressionFuzz, RandomAndTruncatedTextNeverCrashes)
{
    const std::vector<FieldInfo> fields{
        {"NAME", 'C', 20, 0}, {"BETRAG", 'N', 8, 2}, {"DATUM", 'D', 8, 0}, {"AKTIV", 'L', 1, 0}};
    MemRecord rec;
    // The record holds only a pointer, so the field list must outlive it; the values below follow
    // the order of the fields.
    rec.fields = &fields;
    rec.values = {padded("Müller", 20), Value::numeric(3.5, 8, 2), Value::dateValue(2460000),
                  Value::logical(true)};
    const char* tokens[] = {"NAME",
                            "BETRAG",
                            "DATUM",
                            "AKTIV",
                            "UPPER(",
                            "SUBSTR(",
                            "STR(",
                            "IIF(",
                            "PADL(",
                            "AT(",
                            "CTOD(",
                            "DTOC(",
                            "VAL(",
                            "LEN(",
                            "RECNO()",
                            "DELETED()",
                            "DATE()",
                            ")",
                            "(",
                            ",",
                            "+",
                            "-",
                            "*",
                            "/",
                            "^",
                            "%",
                            "=",
                            "==",
                            "<>",
                            "#",
                            "<",
                            ">=",
                            "$",
                            ".AND.",
                            ".OR.",
                            ".NOT.",
                            "!",
                            ".T.",
                            ".F.",
                            "'ab'",
                            "\"x\"",
                            "[q]",
                            "{^2024-01-31}",
                            "{}",
                            "0",
                            "1",
                            "-5",
                            "3.25",
                            "1e400",
                            "99999999999",
                            " ",
                            "ä",
                            "\x01",
                            "'",
                            "{",
                            "[",
                            "->",
                            "..",
                            ".",
                            "&"};
    // The fixed seed makes each run produce the same texts, so a failing input can be reproduced.
    std::mt19937 rng(7);
    const std::string good =
        "IIF(AKTIV .AND. BETRAG > 1, UPPER(SUBSTR(NAME,2,3))+STR(BETRAG,8,2), DTOC(DATUM+1))";
    std::vector<std::string> inputs;
    // The bound is inclusive: the list starts with the empty text and ends with the whole
    // expression, with a cut after each character between them.
    for (size_t n = 0; n <= good.size(); ++n)
        inputs.push_back(good.substr(0, n));
    for (int i = 0; i < 30000; ++i) {
        std::string s;
        // Zero to eleven tokens are joined without separators, so neighbours can merge into new
        // words or numbers, such as 0 and 1 into 01.
        const int len = int(rng() % 12);
        for (int k = 0; k < len; ++k)
            s += tokens[rng() % (sizeof tokens / sizeof *tokens)];
        inputs.push_back(s);
    }
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        // The limit is drawn again before each character, so short strings are far more frequent
        // than long ones, and none exceeds 29 bytes.
        for (int k = 0; k < int(rng() % 30); ++k)
            s += char(rng());
        inputs.push_back(s);
    }
    // The 5000 parentheses exceed the length of 4096 that the next test fills up to. The two runs
    // of 3000 signs stay below it, so they test nesting depth rather than length.
    inputs.push_back(std::string(5000, '('));
    inputs.push_back(std::string(3000, '-') + "1");
    inputs.push_back(std::string(3000, '!') + ".T.");
    std::string chain = "1";
    // The text grows by two characters from a length of 1, so it ends at 4091, just below 4096.
    // Doubled, it has 8182 characters and lies well above.
    while (chain.size() < 4090)
        chain += "+1";
    inputs.push_back(chain);
    inputs.push_back(chain + chain);
    size_t compiled = 0;
    for (const auto& s : inputs) {
        Error err;
        auto e = Expression::compile(s, fields, CodePage::Ansi1252, err);
        // A refusal is a valid outcome, but it must carry a message.
        if (!e) {
            EXPECT_FALSE(err.message.empty()) << s;
            continue;
        }
        ++compiled;
        Error run;
        // An error reported in run is accepted here, since random text may compile and still have
        // no usable value.
        e->evaluate(rec, &run);
    }
    // Without this floor a compiler that refused every text would pass the loop above without a
    // single evaluation.
    EXPECT_GT(compiled, 100u);
}

// The deepest trees the compiler lets through - chains of one operator up to the length limit,
// parentheses, calls and signs nested up to the depth limit - compile and evaluate on a thread
// with half the usual 8 MiB of stack, in this address-checked build too.
TEST(ExpressionFuzz, DeepestExpressionsFitIntoHalfAThreadStack)
{
    const std::vector<FieldInfo> fields{{"NAME", 'C', 20, 0}, {"BETRAG", 'N', 8, 2}};
    MemRecord rec;
    rec.fields = &fields;
    rec.values = {padded("Müller", 20), Value::numeric(3.5, 8, 2)};

    // A chain is first followed by as many copies of step as fit.
    struct Chain {
        const char* first;
        const char* step;
    };
    const Chain chains[] = {{"1", "+1"},       {"1", "-1"},      {"2", "*1"},
                            {"2", "/1"},       {".T.", "=.T."},  {".F.", ".OR..F."},
                            {"NAME", "-NAME"}, {"NAME", "+NAME"}};
    // A nesting repeats open, then inner once, then close equally often; the prefix signs have an
    // empty close.
    struct Nesting {
        const char* open;
        const char* inner;
        const char* close;
    };
    const Nesting nestings[] = {
        {"(", "1", ")"}, {"UPPER(", "NAME", ")"}, {"!", ".T.", ""}, {"-", "BETRAG", ""}};

    // The worker writes both vectors and the main thread reads them only after wait, so they need
    // no lock. Problems are collected as text and asserted at the end.
    std::vector<std::string> failures;
    std::vector<Value> chainResults;
    // The value of `text`, or nothing when it does not compile.
    const auto evaluate = [&](const std::string& text) -> std::optional<Value> {
        Error err;
        const auto e = Expression::compile(text, fields, CodePage::Ansi1252, err);
        if (!e)
            return std::nullopt;
        Error run;
        Value v = e->evaluate(rec, &run);
        // An evaluation error is noted as a failure, yet the value is still returned, so the
        // caller counts the text as compiled.
        if (run)
            failures.push_back(run.message);
        return v;
    };
    const auto work = [&] {
        for (const Chain& c : chains) {
            std::string text = c.first;
            // The check comes before the append, so the text never passes 4096 characters. For "1"
            // and "+1" it stops at 4095: one leading 1 and 2047 steps, hence the 2048 expected at
            // the end.
            while (text.size() + std::strlen(c.step) <= 4096)
                text += c.step;
            if (auto v = evaluate(text))
                chainResults.push_back(*v);
            else
                failures.push_back("not compiled: " + text.substr(0, 40));
        }
        for (const Nesting& n : nestings) {
            // The search goes downwards, so the first depth that compiles is the deepest one up to
            // 250. Even 250 calls of UPPER( take only 1754 characters, so the length limit does
            // not interfere.
            int depth = 250;
            for (; depth > 0; --depth) {
                std::string text;
                for (int i = 0; i < depth; ++i)
                    text += n.open;
                text += n.inner;
                for (int i = 0; i < depth; ++i)
                    text += n.close;
                // This asks whether a value came back, not whether that value is true.
                if (evaluate(text))
                    break;
            }
            // If nothing compiles, depth ends at 0 and is reported here too.
            if (depth < 50)
                failures.push_back(std::string("shallow nesting: ") + n.open);
        }
    };
    std::unique_ptr<QThread> thread(QThread::create(work));
    // The stack size has to be set before start; 4u << 20 is 4 MiB.
    thread->setStackSize(4u << 20);
    thread->start();
    ASSERT_TRUE(thread->wait());
    EXPECT_EQ(failures, std::vector<std::string>{});
    // Each chain adds at most one result, so a full count proves that all of them compiled and
    // that index 0 belongs to the first chain.
    ASSERT_EQ(chainResults.size(), std::size(chains));
    EXPECT_EQ(chainResults[0].num, 2048.0); // 2,048 ones added up
}

} // namespace
