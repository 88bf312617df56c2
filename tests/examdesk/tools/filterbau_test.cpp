// The clause builder of the Boolean table query: the clauses for each field type and
// comparison, refusals, modifiers that wrap only the field, brackets, connectors, removal and
// reset, literal quoting; every built clause compiles in the engine, and on a small table the
// engine's filter selects the same records as an independent evaluation over python3-dbfread.
#include "examdesk/tools/Filterbau.h"
#include "support/run_context.h"

#include "platform/ui/scripted_ui.h"
#include "platform/xbase/expr.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace edk::tools;

namespace
{

// Loaded once for all tests: cmp() searches it for a single entry, and EveryClauseCompiles walks
// it from end to end.
const QStringList kVergleich = vergleichsListe();
// Returns the whole list entry for a bare operator, because GET_ART is given the entry and not the
// operator alone. The first match wins, and a key that no entry carries yields a null string.
QString cmp(const char* key)
{
    for (const QString& e : kVergleich) {
        // The operator is read from the last two characters. With the blank removed, an entry
        // ending in " =" gives "=" and one ending in "==" gives "==", so the two cannot be
        // confused.
        QString k = e.right(2);
        k.remove(' ');
        if (k == QLatin1String(key))
            return e;
    }
    return {};
}

// Each row goes through GET_ART with no builder involved: it must either render to the exact
// clause without a message, or give no clause and show a "Fehler" box.
TEST(FilterClauseBuilder, ClausesAndRefusals)
{
    struct C {
        const char* term;
        const char* feld;
        const char* key;
        const char* clause; // empty: refused
        const char* box;    // part of the refusal's text
    };
    // The last letter of the field entry is its type, so "NAMEC" is the text field NAME. Text
    // terms are trimmed (" Mus " becomes "Mus"), numbers are normalised ("0012" to 12, "12,5" to
    // 12.5, "abc" to 0). A literal takes double quotes, then single quotes, then square brackets,
    // whichever its text does not contain; a term holding all three kinds is refused.
    const C cases[] = {
        {"Mus", "NAMEC", "=", " alltrim(NAME) = \"Mus\"", ""},
        {" Mus ", "NAMEC", "==", " alltrim(NAME) == \"Mus\"", ""},
        {"B", "ORTC", ">=", "ORT >= \"B\"", ""},
        {"B", "ORTC", "!=", "ORT != \"B\"", ""},
        {"er", "NAMEC", "$", "\"er\" $ NAME", ""},
        {"er", "NAMEC", "!$", " ! \"er\" $ NAME", ""},
        {"x", "NAMEC", "__", " empty(NAME)", ""},
        {"x", "NAMEC", "##", " ! empty(NAME)", ""},
        {"NAME", "NAMEC", "=", "", "exakt gleich dem Feldnamen"},
        {"name", "NAMEC", "=", " alltrim(NAME) = \"name\"", ""},
        {"0012", "PUNKTEN", "=", "PUNKTE = 12", ""},
        {"abc", "PUNKTEN", ">=", "PUNKTE >= 0", ""},
        {"12,5", "PUNKTEN", "<=", "PUNKTE <= 12.5", ""},
        {"1", "PUNKTEN", "$", "", "nur in Zeichenketten"},
        {"1", "DATUMD", "__", "", "nur in Zeichenketten"},
        {"31.01.2020", "DATUMD", ">=", "DATUM >= ctod(\"31.01.2020\")", ""},
        {"31.02.2020", "DATUMD", "=", "", "Falsche Datumeingabe !"},
        {"say \"hi\"", "NAMEC", "=", " alltrim(NAME) = 'say \"hi\"'", ""},
        {"it's \"x\"", "NAMEC", "$", "[it's \"x\"] $ NAME", ""},
        {"a\"b'c]d", "NAMEC", "=", "", "nicht zugleich"},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.key);
        // A new scripted UI for each row keeps an earlier row's refusal out of the check that no
        // box was shown.
        ui::ScopedUi ui;
        const auto k =
            Filterbau::GET_ART(testsupport::context(), nullptr, c.term, c.feld, cmp(c.key));
        if (*c.clause) {
            // Must stop the test on failure, since the next line dereferences the result.
            ASSERT_TRUE(k);
            EXPECT_EQ(Filterbau::render(*k), QString::fromUtf8(c.clause));
            EXPECT_TRUE(ui->boxes.empty());
        } else {
            EXPECT_FALSE(k);
            EXPECT_TRUE(ui->shown("Fehler", QString::fromUtf8(c.box)));
        }
    }
    // Only a non-empty run of digits counts: a sign, a blank or a decimal comma makes it false,
    // although "12,5" is a valid term for a number field above.
    EXPECT_TRUE(NUMERISCH("0012"));
    for (const char* t : {"", "12a", "12 ", "-1", "1,5"})
        EXPECT_FALSE(NUMERISCH(t)) << t;
}

TEST(FilterClauseBuilder, ModifiersWrapOnlyTheField)
{
    ui::ScopedUi ui;
    struct C {
        const char* key;
        const char* term;
        Modifikator m;
        const char* clause;
    };
    // Upper and Substr go inside the alltrim, directly around the field. Val replaces the alltrim
    // and also turns the quoted term into a number, so "0012" is compared as 12.
    const C cases[] = {
        {"==", "Ma", MOD_UPPER, " alltrim(Upper(NAME)) == \"Ma\""},
        {"==", "12", MOD_VAL, " Val(NAME) == 12"},
        {"=", "0012", MOD_VAL, " Val(NAME) = 12"},
        {"<>", "7", MOD_VAL, "Val(NAME) <> 7"},
        {"==", "Ma", MOD_SUBSTR, " alltrim(Substr(NAME,3,2)) == \"Ma\""},
        // The term holds the field name: only the field reference is wrapped.
        {"xNAMEx", "xNAMEx", MOD_UPPER, ""},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.clause);
        Filterbau b;
        // The row with an empty clause is the special case. Its key column is no operator, so "$"
        // is used instead and the expected text is written out in the check below.
        const bool inTerm = !*c.clause;
        const auto k = Filterbau::GET_ART(testsupport::context(), nullptr, c.term, "NAMEC",
                                          cmp(inTerm ? "$" : c.key));
        ASSERT_TRUE(k);
        b.anhaengen(*k);
        // Taken before both the modifier and the bracket, so the last comparison fails if either
        // of them survives the unticking.
        const QString before = b.ausdruck();
        // The "3" and "2" are the start and length for Substr; they are passed for each modifier
        // but appear only in the Substr clause.
        b.modifikator(c.m, true, "3", "2");
        EXPECT_EQ(b.ausdruck(), inTerm ? "\"xNAMEx\" $ Upper(NAME)" : QString(c.clause));
        b.klammerZu(); // lost again when the box is unticked
        b.modifikator(c.m, false);
        EXPECT_EQ(b.ausdruck(), before);
    }
    // No clause yet: the modifiers change nothing.
    Filterbau empty;
    empty.modifikator(MOD_UPPER, true);
    EXPECT_EQ(empty.ausdruck(), "");
}

TEST(FilterClauseBuilder, BracketsConnectorsRemovalAndReset)
{
    ui::ScopedUi ui;
    Filterbau b;
    b.anhaengen(*Filterbau::GET_ART(testsupport::context(), nullptr, "A", "NAMEC", cmp("=")));
    // Called after the first clause was appended, yet the bracket opens in front of that clause,
    // as the expected text shows.
    b.klammerAuf();
    b.verknuepfen(verknuepfungsListe()[0]);
    b.anhaengen(*Filterbau::GET_ART(testsupport::context(), nullptr, "5", "PUNKTEN", cmp(">=")));
    b.klammerZu();
    EXPECT_EQ(b.ausdruck(), "( alltrim(NAME) = \"A\" .and. PUNKTE >= 5)");
    b.verknuepfen(verknuepfungsListe()[1]);
    // A logical field is a clause by itself, without comparison or term, and its name is put in
    // upper case.
    b.logischesFeld("ok");
    EXPECT_EQ(b.ausdruck(), "( alltrim(NAME) = \"A\" .and. PUNKTE >= 5) .or. OK");
    // Removing an entry takes its connector and its closing bracket along: first " .or. OK" goes,
    // then " .and. PUNKTE >= 5)", while the opening bracket stays with the first clause.
    EXPECT_TRUE(b.delEintrag());
    EXPECT_EQ(b.ausdruck(), "( alltrim(NAME) = \"A\" .and. PUNKTE >= 5)");
    EXPECT_TRUE(b.delEintrag());
    EXPECT_EQ(b.ausdruck(), "( alltrim(NAME) = \"A\"");
    // The result says whether an entry is left. This call takes the last one and therefore already
    // returns false.
    EXPECT_FALSE(b.delEintrag());
    EXPECT_FALSE(b.delEintrag()); // on the empty list it changes nothing
    // Gives reset() something to clear, as the list is empty at this point.
    b.logischesFeld("OK");
    b.reset();
    EXPECT_EQ(b.anzahl(), 0);
    EXPECT_EQ(b.ausdruck(), "");
}

// A small table with text, memo-free numbers, dates and logicals.
class FilterClausesInEngine : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    std::string path;
    // Used both to create the table and to compile expressions, so the clauses are checked against
    // the fields the file really has.
    std::vector<xbase::FieldInfo> fields{{"NAME", 'C', 20, 0},
                                         {"ORT", 'C', 15, 0},
                                         {"PUNKTE", 'N', 6, 1},
                                         {"DATUM", 'D', 8, 0},
                                         {"OK", 'L', 1, 0}};

    void SetUp() override
    {
        path = (dir.path() + "/T.DBF").toStdString();
        xbase::Error err;
        ASSERT_TRUE(xbase::Table::create(path, fields, xbase::TableFormat::FoxPro2,
                                         xbase::CodePage::Ansi1252, err))
            << err.message;
        xbase::Table t;
        ASSERT_TRUE(t.open(path, xbase::ShareMode::Exclusive, false, err)) << err.message;
        struct R {
            const char* name;
            const char* ort;
            double punkte;
            const char* datum;
            bool ok;
        };
        // Record numbers run from 1 to 6 in this order. The rows cover a shared prefix, umlauts,
        // an empty place and date, leading blanks, and a name that is a number.
        const R rows[] = {{"Muster", "Berlin", 12.5, "20200131", true},
                          {"Mustermann", "Bremen", 80, "20191231", false},
                          {"Weiß", "", 0, "", true},
                          {"müller", "Köln", 45.5, "20200201", false},
                          {"  Abel", "Aachen", 7, "20200131", true},
                          {"0012", "Berlin", 12, "20210505", false}};
        for (const R& r : rows) {
            ASSERT_TRUE(t.appendBlank(err)) << err.message;
            ASSERT_TRUE(t.putString("NAME", r.name, err));
            ASSERT_TRUE(t.putString("ORT", r.ort, err));
            ASSERT_TRUE(t.putDouble("PUNKTE", r.punkte, err));
            ASSERT_TRUE(t.putDate("DATUM", r.datum, err));
            ASSERT_TRUE(t.putBool("OK", r.ok, err));
            ASSERT_TRUE(t.flush(err));
        }
        // The exclusive opening has to end here, because engine() opens the same file shared and
        // the Python script reads it too.
        EXPECT_TRUE(t.close());
    }
    // Returns the numbers of the records the filter lets through, in table order. For "er" $ NAME
    // these are 1, 2 and 4.
    std::vector<int> engine(const QString& expr)
    {
        xbase::Error err;
        xbase::Table t;
        EXPECT_TRUE(t.open(path, xbase::ShareMode::Shared, true, err)) << err.message;
        EXPECT_TRUE(t.setFilter(expr.toStdString(), err)) << expr.toStdString() << err.message;
        std::vector<int> out;
        // The filter is set before goTop(), so the walk starts at the first matching record and
        // skip() passes over the others.
        for (t.goTop(); !t.eof(); t.skip())
            out.push_back(int(t.recno()));
        return out;
    }
};

TEST_F(FilterClausesInEngine, EveryClauseCompiles)
{
    ui::ScopedUi ui;
    int compiled = 0;
    for (const char* ft : {"NAMEC", "PUNKTEN", "DATUMD"})
        for (const QString& c : kVergleich)
            for (int mods = 0; mods < 8; ++mods) {
                // "1" suits text and number fields alike, and as a numeric term it lets the Val
                // modifier take part.
                const char* term = QString(ft).startsWith("DATUM") ? "01.02.2020" : "1";
                bool zahlenwert = false;
                const auto k =
                    Filterbau::GET_ART(testsupport::context(), nullptr, term, ft, c, &zahlenwert);
                // Combinations the builder refuses, such as "$" on a number field, have no clause
                // to compile.
                if (!k)
                    continue;
                Filterbau b;
                b.anhaengen(*k);
                // Modifiers are offered for text fields only; "Upper" over "Val" is a type
                // error the run reports, so the numeric value goes first.
                if (QString(ft).endsWith('C')) {
                    // Bit 1 stands for Upper, 2 for Val and 4 for Substr. Val excludes the other
                    // two, so only mask 5 nests modifiers: Upper first, then Substr.
                    if ((mods & 2) && zahlenwert)
                        b.modifikator(MOD_VAL, true);
                    if ((mods & 1) && !(mods & 2))
                        b.modifikator(MOD_UPPER, true);
                    if ((mods & 4) && !(mods & 2))
                        b.modifikator(MOD_SUBSTR, true, "2", "3");
                }
                xbase::Error err;
                EXPECT_TRUE(xbase::Expression::compile(b.ausdruck().toStdString(), fields,
                                                       xbase::CodePage::Ansi1252, err))
                    << b.ausdruck().toStdString() << " " << err.message;
                ++compiled;
            }
    // Without this the test would pass even if every combination had been refused.
    EXPECT_GT(compiled, 0);
}

TEST_F(FilterClausesInEngine, SelectsWhatAnIndependentEvaluationSelects)
{
    ui::ScopedUi ui;
    struct C {
        const char* term;
        const char* feld;
        const char* key;
        // Holds a Modifikator value, cast back below; -1 leaves the clause as built.
        int mod;            // -1 none
        const char* python; // predicate over r (dbfread record)
    };
    // Each predicate restates the clause in Python terms. Substr(NAME,3,2) becomes the slice
    // [2:4], and "=" on text becomes a prefix test, so "Muster" finds records 1 and 2 while "=="
    // finds only 1. The date row expects 1, 2, 3 and 5, with 3 being the empty date.
    const C cases[] = {
        {"Muster", "NAMEC", "=", -1, "r['NAME'].strip().startswith('Muster')"},
        {"Muster", "NAMEC", "==", -1, "r['NAME'].strip() == 'Muster'"},
        {"er", "NAMEC", "$", -1, "'er' in r['NAME']"},
        {"x", "ORTC", "__", -1, "r['ORT'].strip() == ''"},
        {"x", "ORTC", "##", -1, "r['ORT'].strip() != ''"},
        {"31.01.2020", "DATUMD", "<=", -1, "r['DATUM'] is None or r['DATUM'] <= D(2020,1,31)"},
        // (an empty date sorts before every date, as in xBase)
        {"12,5", "PUNKTEN", ">=", -1, "(r['PUNKTE'] or 0) >= 12.5"},
        {"MÜ", "NAMEC", "=", MOD_UPPER, "r['NAME'].strip().upper().startswith('MÜ')"},
        {"12", "NAMEC", "==", MOD_VAL, "lead(r['NAME']) == 12"},
        {"st", "NAMEC", "==", MOD_SUBSTR, "r['NAME'][2:4].strip() == 'st'"},
    };
    // Filled in step with `ours`; the script answers in the same order, so one index joins clause,
    // predicate and result.
    QStringList preds;
    std::vector<std::vector<int>> ours;
    for (const C& c : cases) {
        Filterbau b;
        const auto k = Filterbau::GET_ART(testsupport::context(), nullptr,
                                          QString::fromUtf8(c.term), c.feld, cmp(c.key));
        ASSERT_TRUE(k) << c.term;
        b.anhaengen(*k);
        if (c.mod >= 0)
            b.modifikator(Modifikator(c.mod), true, "3", "2");
        ours.push_back(engine(b.ausdruck()));
        preds << QString::fromUtf8(c.python);
    }
    // Takes the table path and the JSON list of predicates, and prints one list of record numbers
    // for each predicate, counted from 1 like recno(). lead() imitates Val: "0012" gives 12, a
    // name without a leading number gives 0.
    const QString script = QStringLiteral(
        "import sys, json, re, dbfread\n"
        "from datetime import date as D\n"
        "def lead(s):\n"
        "    m = re.match(r'\\s*([+-]?\\d+(\\.\\d+)?)', s)\n"
        "    return float(m.group(1)) if m else 0\n"
        "preds = json.loads(sys.argv[2])\n"
        "recs = list(dbfread.DBF(sys.argv[1], encoding='cp1252'))\n"
        "print(json.dumps([[i + 1 for i, r in enumerate(recs) if eval(p)] for p in preds]))\n");
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {"-c", script, QString::fromStdString(path),
                   QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(preds)).toJson())},
                  &out),
              0)
        << out.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(out.toUtf8()).array();
    // Output that is not a JSON array parses to an empty one, so this stops the test before the
    // loop indexes into it.
    ASSERT_EQ(expected.size(), qsizetype(ours.size()));
    for (size_t i = 0; i < ours.size(); ++i) {
        std::vector<int> e;
        for (const auto& v : expected[qsizetype(i)].toArray())
            e.push_back(v.toInt());
        // Both lists are in ascending record order, so they can be compared directly without
        // sorting.
        EXPECT_EQ(ours[i], e) << preds[qsizetype(i)].toStdString();
    }
}

} // namespace
