// Writes the seed corpus of the fuzz drivers from what the program itself writes: tables with
// memos, CDX and NTX indexes, indexes with the journal of an unfinished change, templates, INI
// files, packages, swap records and memo files, plus hand-made damaged inputs that once went
// wrong. Run: fuzz_seeds tests/fuzz/corpus (existing files are replaced).
#include "common/foundation/update/IniKlasse.h"
#include "fuzz_support.h"
#include "index_records.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/package.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <tuple>
#include <vector>
#include <zip.h>

namespace fs = std::filesystem;
using namespace xbase;

namespace
{

// Builds inputs with the program's own writers or from literal bytes, reads the finished files
// back as byte strings and stores them as corpus/driver/name. Each generator works in a scratch
// folder of its own or straight from literals; they share only this corpus root, which main must
// set before the first one runs because seed() builds its paths from it. Inputs of several parts
// are joined with kTrenner in the order in which the driver cuts them. Tables, journals, swap
// records and memo files whose writing reports an error end the run with status 1 instead of
// leaving a misleading seed.
fs::path korpus;

// A file that cannot be opened yields an empty string, not an error.
std::string lesen(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Replaces a file of the same name but deletes nothing else, so a seed that is renamed here leaves
// its old file in the corpus.
void seed(const std::string& driver, const std::string& name, const std::string& bytes)
{
    fs::create_directories(korpus / driver);
    fuzzsupport::schreiben(korpus / driver / name, bytes);
}

void tabellen()
{
    const struct {
        const char* name;
        TableFormat format;
        const char* memo;
    } arten[] = {{"dbase3", TableFormat::DBase3Memo, "DBT"},
                 {"foxpro", TableFormat::FoxPro2, "FPT"},
                 {"vfp", TableFormat::VisualFoxPro, "FPT"}};
    for (const auto& a : arten) {
        const fs::path dir = fuzzsupport::leererOrdner(std::string("dbf_") + a.name);
        const std::string p = (dir / "T.DBF").string();
        Error err;
        Table::create(p,
                      {{"NAME", 'C', 12, 0},
                       {"BETRAG", 'N', 8, 2},
                       {"DATUM", 'D', 8, 0},
                       {"OK", 'L', 1, 0},
                       {"NOTIZ", 'M', 10, 0}},
                      a.format, CodePage::Oem850, err, Table::CreateMode::Replace);
        Table t;
        t.open(p, ShareMode::Exclusive, false, err);
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            // The chain stops at the first failure, so err keeps the message of the call that
            // failed. The notes are 20, 320, 620 and 920 characters long, so the last two exceed
            // one 512-byte DBT block; the third record (i = 2) is also marked deleted.
            ok = t.appendBlank(err) && t.putString("NAME", "Name " + std::to_string(i), err) &&
                 t.putDouble("BETRAG", i * 1.5, err) && t.putDate("DATUM", "20240101", err) &&
                 t.putString("NOTIZ", std::string(size_t(20 + i * 300), char('a' + i)), err) &&
                 (i != 2 || t.deleteRecord(err));
        }
        // Closed before the files are read back, so that the seed holds what the table writes on
        // closing. No error object is passed, which leaves err as the loop set it.
        t.close();
        if (!ok) { // a seed that is not the table it claims to be is worse than none
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", p.c_str(), err.message.c_str());
            std::exit(1);
        }
        // Table first, memo second: the driver cuts at the first separator and writes the second
        // part under both memo names.
        const std::string memo = lesen(dir / (std::string("T.") + a.memo));
        seed("dbf", a.name, lesen(p) + std::string(fuzzsupport::kTrenner) + memo);
        // The memo header's next free block far beyond the end of the file.
        std::string weit = memo;
        if (weit.size() >= 4) {
            // The next free block is a four-byte number at the start of the header, high byte
            // first in an FPT and low byte first in a DBT. Setting the high byte therefore means
            // index 0 or index 3, and gives a block number of at least 0x7F000000.
            if (std::string(a.memo) == "FPT") {
                weit[0] = '\x7f';
            } else {
                weit[3] = '\x7f';
            }
            seed("dbf", std::string(a.name) + "_memo_weit",
                 lesen(p) + std::string(fuzzsupport::kTrenner) + weit);
        }
    }
}

// The records the index seeds are built from.
xbase_test::MemTable indexTabelle()
{
    xbase_test::MemTable t;
    t.fields = fuzzsupport::indexFelder();
    // 37 and 1000 share no factor, so the 120 names are all different, and they do not arrive in
    // key order: record 27 gives K999, record 28 gives K36. BETRAG starts at -9.47 for record 1
    // and takes both signs.
    for (uint32_t i = 1; i <= 120; ++i)
        t.rows.push_back(fuzzsupport::indexWerte(i));
    return t;
}

void indexe()
{
    xbase_test::MemTable t = indexTabelle();
    const fs::path dir = fuzzsupport::leererOrdner("index");
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // second is converted to it.
    for (const auto& [format, ext] :
         {std::pair{IndexFormat::CDX, "CDX"}, {IndexFormat::NTX, "NTX"}})
        for (const char* expr : {"NAME", "BETRAG"}) {
            IndexOptions o;
            o.keyExpr = expr;
            Error err;
            const fs::path p = dir / (std::string("I.") + ext);
            // The returned index is not kept, so it is destroyed at the end of this statement,
            // before lesen() reads the file. Both expressions use the same path, hence the read
            // inside the loop.
            Index::create(p.string(), format, o, t.fields, CodePage::Ansi1252, t, nullptr, err);
            seed("index", std::string(expr) + "." + ext, lesen(p));
        }
}

// Indexes left by a writer that ended after it wrote its journal and pages but before it cleared
// its mark: a change of forty keys (pages split) named for record 7, and the same change named for
// the records of a batch (record 7 changed, records 500 to 539 added).
void journale()
{
    xbase_test::MemTable t = indexTabelle();
    const fs::path dir = fuzzsupport::leererOrdner("journal");
    const std::string former(30, 'x');
    std::vector<Index::ChangedRecord> batch{{7, true, former}};
    for (uint32_t k = 0; k < 40; ++k)
        batch.push_back({500 + k, false, {}});
    // The last value selects the form of commitChange: the whole batch, or record 7 alone with its
    // former content.
    for (const auto& [format, name, several] : {std::tuple{IndexFormat::CDX, "J.CDX", false},
                                                {IndexFormat::NTX, "J.NTX", false},
                                                {IndexFormat::CDX, "JB.CDX", true},
                                                {IndexFormat::NTX, "JB.NTX", true}}) {
        IndexOptions o;
        o.keyExpr = "NAME";
        Error err;
        const fs::path p = dir / name;
        auto idx =
            Index::create(p.string(), format, o, t.fields, CodePage::Ansi1252, t, nullptr, err);
        // The change is opened before the first insert, so that the forty new keys belong to one
        // unfinished change. They start with N and so sort behind the K names already in the tree.
        bool ok = idx && idx->beginChange(true, err);
        for (uint32_t k = 0; ok && k < 40; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "N%u", k);
            ok = idx->insert(key, 500 + k, err);
        }
        ok = ok && (several ? idx->commitChange(batch, err) : idx->commitChange(7, &former, err)) &&
             idx->flush(err);
        // Dropping the index also comes before the reads below, which need the index file and its
        // journal as they were left on disk.
        idx.reset(); // the mark stays: the writer ended here
        if (!ok) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", p.string().c_str(), err.message.c_str());
            std::exit(1);
        }
        seed("journal", std::string(name),
             lesen(p) + std::string(fuzzsupport::kTrenner) + lesen(p.string() + ".JNL"));
    }
}

void ausdruecke()
{
    // The texts use only fields that the driver's record has. Two aim at the edges of date
    // handling: a sum far beyond any date, and a 31 February.
    const char* texte[] = {
        "UPPER(NAME)",
        "IIF(AKTIV .AND. BETRAG > 1, UPPER(SUBSTR(NAME,2,3))+STR(BETRAG,8,2), DTOC(DATUM+1))",
        "DTOS(DATUM)+PADL(ALLTRIM(STR(BETRAG,8,2)),10,'0')",
        "DATUM+1E300",
        "CTOD('31.02.2024')",
        "NAME = 'M' .OR. !DELETED()",
        "VAL(SUBSTR(NAME, AT(' ', NAME)+1))*100",
    };
    int i = 0;
    // Names come from the position in the list, so a text inserted in the middle renumbers the
    // seeds after it; append new ones.
    for (const char* t : texte)
        seed("expr", "ausdruck" + std::to_string(++i), t);
}

void csv()
{
    seed("csv", "ansi",
         "AVNR;Name;Ort\r\n1;M\xFCller;K\xF6ln\r\n2;\"Wei\xDF; \"\"Jupp\"\"\";Ulm\r\n");
    // The literal is split after the byte order mark because a hex escape takes every hex digit
    // that follows, and the A of "Avnr" would be read as part of \xBF. The second data record
    // holds a line break inside quotes.
    seed("csv", "bom",
         "\xEF\xBB\xBF"
         "Avnr;Name\r\n1;\xC5\x81ukasz\r\n2;\"a\r\nb\"\r\n");
    // The quote is not closed again, and the 5000 characters after it exceed the driver's limit of
    // 2000 for a data record.
    seed("csv", "offenes_anfuehrungszeichen",
         "A;B\r\n1;\"offen\r\n" + std::string(5000, 'x') + "\r\n2;3\r\n");
    // 1202 characters: over the header limit of 1000 but under the data limit of 2000, so only the
    // header's own limit can catch it.
    seed("csv", "lange_kopfzeile", "A;" + std::string(1200, 'K') + "\r\n1;2\r\n");
    // A row with fewer fields than the header, then 0x1A, the DOS end-of-file character.
    seed("csv", "spalten", "A;B;C\r\n1;2\r\n\x1a");
}

void xml()
{
    const fs::path fix = fs::path(EDK_FIXTURES) / "xhandwerk";
    for (const char* n : {"teilnahme.xml", "meldung.xml"})
        seed("xml", n, lesen(fix / n));
    std::string offen = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Teilnahme jahr=\"2024\">";
    // 300 nested elements that are left open; only the root gets an end tag.
    for (int i = 0; i < 300; ++i)
        offen += "<Pruefling>";
    seed("xml", "offene_pruefling", offen + "</Teilnahme>");
    // Besides the self-closing elements, Ablegung is still open when the end tag of Pruefling
    // arrives.
    seed("xml", "selbstschliessend",
         "<Teilnahme><Pruefling><Ausbildungsberuf referenz=\"urn:x/BGBLI/2008/1413/1/\"/>"
         "<Uebernahme a=\"1\"/><Ablegung>x</Pruefling></Teilnahme>");
}

void vorlagen()
{
    const fs::path formulare = fs::path(EDK_SOURCE_DIR) / "resources/program/Formular";
    for (const char* n : {"Zeugnis.dotx", "Niederschrift_T1.dotx", "Start.dotm"})
        seed("docx", n, lesen(formulare / n));
    const fs::path dir = fuzzsupport::leererOrdner("docx");
    auto doc = wordproc::Document::blank();
    doc->typeText(QStringLiteral("Zeile\r\nZweite"));
    // The driver looks for a bookmark of exactly this name, so this seed reaches its jump to a
    // bookmark.
    doc->addBookmark(QStringLiteral("Name"));
    doc->insertTable(2, 2, 80);
    doc->save(QString::fromStdString((dir / "leer.docx").string()), true);
    seed("docx", "geschrieben.docx", lesen(dir / "leer.docx"));
}

void inis()
{
    const fs::path dir = fuzzsupport::leererOrdner("ini");
    const QString p = QString::fromStdString((dir / "VERSION.INI").string());
    edk::INIFILE ini(p);
    ini.WRITESTRING(QStringLiteral("VERSION"), QStringLiteral("Programm"), QStringLiteral("4.2.1"));
    ini.WRITESTRING(QStringLiteral("VERSION"), QStringLiteral("2024WI_SHA256"),
                    QString(64, QLatin1Char('a')));
    // Zahl and Schalter are the keys the driver asks for as number and as logical value in the
    // sections it finds.
    ini.WRITEINT(QStringLiteral("Pfade"), QStringLiteral("Zahl"), 42);
    ini.WRITELOGIC(QStringLiteral("Pfade"), QStringLiteral("Schalter"), true);
    ini.WRITESTRING(QStringLiteral("Pfade"), QStringLiteral("Daten"),
                    QStringLiteral("\"C:\\Daten\\\""));
    // ini is still alive here, so the seed holds what the write calls have already put on disk.
    seed("ini", "version.ini", lesen(dir / "VERSION.INI"));
    // Mixed line ends, a key without "=", a value without a key and an unclosed bracket. [a] and [
    // A ] become one section once trimmed and compared without case, so x and X are one key to the
    // driver.
    seed("ini", "gemischt.ini",
         "; Kommentar\n[a]\nx = 1\r\n[ A ]\nX=2\n[b]\r\ny=\"\"\nz\n=leer\n[");
}

// A zip written by libzip; `link` makes the last entry a symbolic link.
void paket(const std::string& name,
           const std::vector<std::pair<std::string, std::string>>& eintraege, bool link = false)
{
    const fs::path dir = fuzzsupport::leererOrdner("package");
    const std::string p = (dir / "P.exa").string();
    int code = 0;
    zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_int64_t letzter = -1;
    for (const auto& [n, d] : eintraege) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close. d must therefore refer to the string in eintraege, not to a copy that ends
        // with the loop pass.
        zip_source_t* s = zip_source_buffer(z, d.data(), d.size(), 0);
        letzter = zip_file_add(z, n.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    // For Unix entries the file mode sits in the upper 16 bits: S_IFLNK | 0777 is 0xA1FF, giving
    // 0xA1FF0000. The entry's data is then the path the link points to.
    if (link && letzter >= 0)
        zip_file_set_external_attributes(z, zip_uint64_t(letzter), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFLNK | 0777) << 16);
    // The archive is written here, so reading it back has to wait for this call.
    zip_close(z);
    seed("package", name, lesen(p));
}

void pakete()
{
    paket("gewichte", {{"2024WI/", ""},
                       {"2024WI/GEWICHT.DBF", std::string(300, 'g')},
                       {"2024WI/Liste.txt", "Teil 1;30\r\nTeil 2;70\r\n"}});
    // From a/b/c/ziel the second name leads to a/b/boese.txt, a folder where the driver accepts
    // nothing but "c". The harmless entry comes first, so unpacking has begun when the other is
    // met.
    paket("ausbruch", {{"gut.txt", "ok"}, {"../../boese.txt", "weg"}});
    paket("absolut", {{"/tmp/boese.txt", "weg"}});
    paket("verweis", {{"ziel", "../../.."}}, true);
    // Two names that differ only in case, which are one file where the file system ignores case.
    paket("doppelt", {{"a.txt", "eins"}, {"A.TXT", "zwei"}});
}

// Swap records as a pack and a restore write them at each stage (the driver's layout byte puts
// the files they name in place), and records that reach outside their folder.
void swaps()
{
    const fs::path dir = fuzzsupport::leererOrdner("swap_seeds");
    const fs::path daten = dir / "DATEN";
    fs::create_directories(daten);
    // Returns the text of a record at the given stage. The record is removed once read, because
    // the same file gets a new one for the next stage.
    const auto record = [&](const std::string& file, SwapSubject subject, SwapRecord::Stage stage,
                            const std::vector<SwapPair>& pairs) {
        SwapRecord r;
        Error err;
        if (!r.create(file, err, subject) || !r.write(stage, pairs, err)) {
            std::fprintf(stderr, "fuzz_seeds: %s\n", err.message.c_str());
            std::exit(1);
        }
        const std::string text = lesen(SwapRecord::pathFor(file));
        r.remove();
        return text;
    };
    const std::string t = (daten / "T.DBF").string();
    const auto in = [&](const char* name) { return (daten / name).string(); };
    const std::vector<SwapPair> pack = {
        {t, in("~PK1_0_T.DBF"), in("~PK1_0_T.DBF.BAK"), true},
        {in("T.FPT"), in("~PK1_0_T.FPT"), in("~PK1_0_T.FPT.BAK"), true}};
    const std::vector<SwapPair> restore = {
        {daten.string(), (dir / ".DATEN.neu").string(), (dir / ".DATEN.alt").string(), true}};
    const std::string sep(fuzzsupport::kTrenner);
    const std::pair<const char*, SwapRecord::Stage> stages[] = {{"B", SwapRecord::Stage::Building},
                                                                {"S", SwapRecord::Stage::Swapping},
                                                                {"D", SwapRecord::Stage::Done}};
    for (const auto& [name, stage] : stages)
        seed("swap", std::string("lauf_") + name,
             record(t, SwapSubject::TableFiles, stage, pack) + sep +
                 record(daten.string(), SwapSubject::Folder, stage, restore) + sep + "\x1f\x03");
    seed("swap", "ausbruch_relativ",
         "S\n1\t../../outside/victim.txt\tN.DBF\tT.BAK\n" + sep +
             "D\n1\tDATEN\t.DATEN.neu\t../outside\n" + sep + "\x01");
    // Two separators in a row leave the folder's record empty and keep the layout byte in third
    // place.
    seed("swap", "ausbruch_absolut", "D\n1\tT.DBF\tN.DBF\t/nicht-da/T.BAK\n" + sep + sep + "\x01");
    seed("swap", "punkte",
         "B\n1\tT.DBF\t.\tT.BAK\n1\tT.FPT\t..\tT1.BAK\n" + sep + "B\n1\tDATEN\t..\t.DATEN.alt\n" +
             sep + "\x00\x01");
    seed("swap", "verweise",
         "S\n1\tT.DBF\tN.DBF\tLINK.BAK\n1\tT.FPT\tlink/x.FPT\tX.BAK\n" + sep +
             "S\n1\tDATEN\t.DATEN.neu\t.DATEN.alt\n" + sep + "\x10\x0f");
    // X is none of the stage letters B, S and D used above.
    seed("swap", "unbekannt", "X\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n" + sep + sep + "\x02");
}

// Memo files as the engine writes them, with the records' pointers and a few steps: intact, cut
// short before the third note, a pointer far past the end, two records on one memo.
void memos()
{
    for (const auto& [name, format, ext] : {std::tuple{"fpt", TableFormat::FoxPro2, "T.FPT"},
                                            std::tuple{"dbt", TableFormat::DBase3Memo, "T.DBT"}}) {
        const fs::path dir = fuzzsupport::leererOrdner(std::string("memo_") + name);
        const std::string p = (dir / "T.DBF").string();
        Error err;
        Table t;
        bool ok = Table::create(p, {{"NAME", 'C', 10, 0}, {"NOTIZ", 'M', 10, 0}}, format,
                                CodePage::Ansi1252, err, Table::CreateMode::Replace) &&
                  t.open(p, ShareMode::Exclusive, false, err);
        std::vector<uint32_t> zeiger;
        for (int i = 0; i < 3 && ok; ++i) {
            // The notes are 18, 88 and 158 characters long. The flush comes before the pointer is
            // read from the record below.
            ok = t.appendBlank(err) &&
                 t.putString("NOTIZ", "Notiz zu Kandidat " + std::string(size_t(i * 70), '.'),
                             err) &&
                 t.flush(err);
            zeiger.push_back(uint32_t(std::strtoul(t.rawField(1).c_str(), nullptr, 10)));
        }
        t.close();
        if (!ok) {
            std::fprintf(stderr, "fuzz_seeds: %s: %s\n", p.c_str(), err.message.c_str());
            std::exit(1);
        }
        const std::string memo = lesen(dir / ext);
        // Must match the block size the engine gives a new memo file, since the cut and the far
        // pointer below are computed from it.
        const uint32_t bs = format == TableFormat::FoxPro2 ? 64 : 512;
        const auto zeigerTeil = [](const std::vector<uint32_t>& z) {
            std::string out;
            // Two bytes, low byte first, as the driver reads them: block 300 (0x012C) becomes 2C
            // 01. Block numbers must stay below 65536.
            for (const uint32_t b : z)
                out += std::string{char(b & 0xFF), char(b >> 8)};
            return out;
        };
        const std::string sep(fuzzsupport::kTrenner);
        // Steps: a new note for record 4 (shared), an edit of record 3 (exclusive), a long one.
        const std::string schritte = std::string("\x03\x05\x02\x04\x00\x1c", 6);
        std::vector<uint32_t> mit4 = zeiger;
        // Pointer 0 stands for no memo. The driver makes as many records as there are pointers, so
        // this entry is what creates record 4.
        mit4.push_back(0);
        seed("memo", std::string(name) + "_heil", memo + sep + zeigerTeil(mit4) + sep + schritte);
        // Cut exactly where the third note starts, so its pointer now names the end of the file.
        seed("memo", std::string(name) + "_abgeschnitten",
             memo.substr(0, size_t(zeiger[2]) * bs) + sep + zeigerTeil(mit4) + sep + schritte);
        std::vector<uint32_t> weit = mit4;
        weit[2] = uint32_t(memo.size() / bs + 9);
        seed("memo", std::string(name) + "_weit", memo + sep + zeigerTeil(weit) + sep + schritte);
        std::vector<uint32_t> geteilt = mit4;
        // Record 4 now points to the memo of record 2. The steps write record 2 and then record 4,
        // so after the first one the driver checks that record 4 still shows the old note.
        geteilt[3] = geteilt[1];
        seed("memo", std::string(name) + "_geteilt",
             memo + sep + zeigerTeil(geteilt) + sep + std::string("\x01\x00\x03\x01", 4));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <corpus folder>\n");
        return 2;
    }
    korpus = argv[1];
    tabellen();
    indexe();
    journale();
    ausdruecke();
    csv();
    xml();
    vorlagen();
    inis();
    pakete();
    swaps();
    memos();
    return 0;
}
