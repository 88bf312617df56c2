// The export of results into the working copy of the chamber software's piece-result table:
// piece codes and key texts, a Teil-1 run into a copy written by python3-dbf and read back with
// dbfread (protocol byte for byte), and the export window's copies and comparison offscreen.
#include "escape_fixture.h"

#include "../../platform/xbase/disk_tree_outcome.h"

#include "examdesk/escape_odav/ESC_Export.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "ui_ESCOUT_WND.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace edk;
using namespace edk::escape;

namespace
{

const QString kFix = QStringLiteral(EDK_FIXTURES "/escape/");

class EscapeExport : public escapetest::EscapeTest
{
  protected:
    void SetUp() override
    {
        EscapeTest::SetUp();
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
    }
    void phTabellen(const QJsonObject& spec)
    {
        EscapeTest::phTabellen(QJsonDocument(spec).toJson());
    }
    // The piece codes, one stored candidate and the chamber's tables of a summer Teil 1.
    void zwischenpruefungSommer()
    {
        SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape1",
                           "111;112;113;114;115;");
        SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape2",
                           "111;112;211;212;221;222;231;232");
        stored({{{"AVNR", "1_1"}, {"JAHR", "2024SO"}, {"BERUF", "1"}, {"PNR", "01"}}});
        phTabellen(QJsonObject{
            {"PHPRTEIL", QJsonArray{QJsonObject{{"PERSNUMMER", "1"},
                                                {"PR_KREIS", "Nord"},
                                                {"PRUEF_ART", QStringLiteral("Zwischenprüfung")},
                                                {"JAHR", "2024"},
                                                {"PERIODE", "SOMMER"}}}}});
    }
    static QJsonObject stueck(int bav, int intern, int pers, int n1, int n2, int n3,
                              double faktor = 0)
    {
        return QJsonObject{
            {"BAV_NR", bav},   {"BAV_INTERN", intern}, {"PERSNUMMER", pers}, {"NUM1", n1},
            {"NUM2", n2},      {"NUM3", n3},           {"NUM4", 0},          {"NUM5", 0},
            {"FAKTOR", faktor}};
    }
    // GGW: group g, examiner e holds g * 10 + e.
    static QString ggw()
    {
        QString t;
        for (int g = 1; g <= 5; ++g)
            for (int e = 1; e <= 3; ++e)
                t += QStringLiteral("%1,00").arg(g * 10 + e).rightJustified(7);
        return t;
    }
    // Teil 2: area k's stored sums from GGW_G and its sixth row; `muendlich` marks area 2's
    // oral examination (flag "T" at position 64 of G2_G).
    void run2(bool muendlich, QJsonArray& recs, EscExportErgebnis& e)
    {
        // Codes 111, 112, 212, 211, 221, 222, 231, 232: area 2's second piece before its first.
        QJsonArray nied;
        const int codes[8][3] = {{1, 1, 1}, {1, 1, 2}, {2, 1, 2}, {2, 1, 1},
                                 {2, 2, 1}, {2, 2, 2}, {2, 3, 1}, {2, 3, 2}};
        for (const auto& c : codes)
            nied.append(stueck(40000, 1, 7000, c[0], c[1], c[2]));
        phTabellen(QJsonObject{{"PHPRNIED", nied}});
        QFile::copy(ordner + "PHPRNIED.DBF", ordner + "PZPRNIED.DBF");
        QFile::copy(ordner + "PHPRNIED.FPT", ordner + "PZPRNIED.FPT");
        QString g(105, QLatin1Char(' '));
        for (int k = 1; k <= 4; ++k)
            for (int ex = 1; ex <= 3; ++ex) {
                const int pos = k == 1 ? 1 + 7 * (ex - 1) : 21 * k + 1 + 7 * (ex - 1);
                g.replace(pos - 1, 7, QStringLiteral("%1,00").arg(k * 10 + ex).rightJustified(7));
            }
        QString g1 = QString(45, QLatin1Char(' ')) + QStringLiteral(" 70 71 72"); // entries 16-18
        g1 = g1.leftJustified(100);
        QString g2 = QString(100, QLatin1Char(' '));
        if (muendlich) {
            g2.replace(45, 9, QStringLiteral(" 40 41 42"));
            g2[63] = QLatin1Char('T');
        }
        stored({{{"NAME", "Zwei, Zoe"},
                 {"AVNR", "40000_1"},
                 {"PERSNR", "7000_1"},
                 {"JAHR_G", "2024SO"},
                 {"VERSION", "VO2021"},
                 {"BERUF", "1"},
                 {"PP_G", "60"},
                 {"GGW_G", g},
                 {"G1_G", g1},
                 {"G2_G", g2}}});
        EscExportAuftrag a;
        a.ordner = ordner;
        a.zeitraum = "2024SO";
        a.teil2 = true;
        a.liste = {1};
        a.para1 = QStringList{"111", "112", "113", "114", "115"};
        a.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
        e = ESCAPEEXPORTLAUF(testsupport::context(), nullptr, a);
        recs = kopie();
    }

    // The records of the copy as dbfread reads them (CP1252).
    QJsonArray kopie()
    {
        QString out;
        EXPECT_EQ(testsupport::runProgram(QStringLiteral("/usr/bin/python3"),
                                          {"-c",
                                           "import sys,json,dbfread\n"
                                           "t=dbfread.DBF(sys.argv[1],encoding='cp1252')\n"
                                           "print(json.dumps([dict(r) for r in t]))",
                                           ordner + "PZPRNIED.DBF"},
                                          &out),
                  0)
            << out.toStdString();
        return QJsonDocument::fromJson(out.toUtf8()).array();
    }
};

TEST(EscapeExportRules, PieceCodesAndKeyTexts)
{
    const std::pair<std::vector<long long>, const char*> codes[] = {
        {{2, 1, 2, 0, 0}, "212"}, {{1, 1, 1, 0, 0}, "111"},  {{1, 0, 1, 0, 0}, "101"},
        {{1, 1, 0, 0, 0}, "11"},  {{10, 1, 0, 0, 0}, "101"}, {{0, 0, 0, 0, 0}, ""}};
    for (const auto& [num, code] : codes)
        EXPECT_EQ(stueckCode(num), code) << code;
    EXPECT_EQ(schluesselText(12345, 2, 987654, 1), "12345_2/987654_1");
    EXPECT_EQ(schluesselText(12.5, 0, 0, 0), "12,50_0/0_0");
}

TEST_F(EscapeExport, Teil1RunWritesThePiecesOfEveryGroup)
{
    QJsonArray nied;
    for (int n = 1; n <= 5; ++n)
        nied.append(stueck(12345, 2, 987654, 1, 1, n, n == 1 ? 0.20 : n == 2 ? 0.35 : 0));
    nied.append(stueck(12345, 2, 987654, 1, 0, 1));
    for (int n = 1; n <= 4; ++n)
        nied.append(stueck(20000, 1, 5000, 1, 1, n));
    phTabellen(QJsonObject{{"PHPRNIED", nied}});
    QFile::copy(ordner + "PHPRNIED.DBF", ordner + "PZPRNIED.DBF");
    QFile::copy(ordner + "PHPRNIED.FPT", ordner + "PZPRNIED.FPT");
    const QByteArray ph = groupstest::readAll(ordner + "PHPRNIED.DBF");
    const groupstest::Fields basis{{"JAHR", "2024SO"}, {"VERSION", "VO2021"}, {"BERUF", "1"}};
    auto mit = [&](groupstest::Fields f) {
        for (const auto& [k, v] : basis)
            f[k] = v;
        return f;
    };
    stored({mit({{"NAME", "Export, Erik"},
                 {"AVNR", "12345_2"},
                 {"PERSNR", "987654_1"},
                 {"PP", "50"},
                 {"GGW", ggw()}}),
            mit({{"NAME", "Ohne, Otto"}, {"AVNR", "55555"}, {"PP", "40"}}),
            mit({{"NAME", "Teil, Tom"},
                 {"AVNR", "20000_1"},
                 {"PERSNR", "5000_1"},
                 {"PP", "30"},
                 {"GGW", ggw()}}),
            mit({{"NAME", "Leer, Lea"}, {"AVNR", "30000_1"}})});
    EscExportAuftrag a;
    a.ordner = ordner;
    a.zeitraum = "2024SO";
    a.liste = {1, 2, 3, 4};
    a.para1 = QStringList{"111", "112", "113", "114", "115", ""};
    a.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
    a.kreis = "Nord";
    a.art = QStringLiteral("Zwischenprüfung");
    a.jahr = "2024";
    a.periode = "SOMMER";
    const EscExportErgebnis e = ESCAPEEXPORTLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(e.geschrieben, 1);
    EXPECT_TRUE(
        ui->shown("Fertig", QStringLiteral("es wurden die Daten von 1 Prüflingen ausgegeben.")));
    EXPECT_EQ(groupstest::readAll(e.protokoll),
              groupstest::readAll(kFix + "Prot_ESCAPE_EXP_20240502_101530.TXT"));
    EXPECT_EQ(groupstest::readAll(ordner + "PHPRNIED.DBF"), ph); // the chamber's table untouched

    const QJsonArray recs = kopie();
    ASSERT_EQ(recs.size(), 10);
    for (int n = 0; n < 5; ++n) {
        const QJsonObject r = recs[n].toObject();
        for (int ex = 1; ex <= 3; ++ex)
            EXPECT_DOUBLE_EQ(r.value(QStringLiteral("P%1").arg(ex)).toDouble(), (n + 1) * 10 + ex)
                << n;
        EXPECT_TRUE(r.value("ERFASST").toBool()) << n;
    }
    // Group weight 20 %: FAKTOR 0.20 stays as it is; 40 %: 0.35 becomes 0.40 with 120.
    EXPECT_TRUE(recs[0].toObject().value("MX_GEWICHT").isNull());
    EXPECT_DOUBLE_EQ(recs[1].toObject().value("FAKTOR").toDouble(), 0.40);
    EXPECT_DOUBLE_EQ(recs[1].toObject().value("MX_GEWICHT").toDouble(), 120);
    EXPECT_DOUBLE_EQ(recs[1].toObject().value("MXPLUS_GEW").toDouble(), 120);
    EXPECT_TRUE(recs[5].toObject().value("P1").isNull()); // code 101 belongs to no group
    // The candidate with a missing piece keeps what was written, but is not counted.
    EXPECT_DOUBLE_EQ(recs[6].toObject().value("P1").toDouble(), 11);
}

TEST_F(EscapeExport, Teil2RunWritesBothPiecesOfEachArea)
{
    QJsonArray recs;
    EscExportErgebnis e;
    run2(false, recs, e);
    EXPECT_EQ(e.geschrieben, 1);
    ASSERT_EQ(recs.size(), 8);
    // Area 1 sums at 1, 8, 15; area 3 at 64, 71, 78.
    EXPECT_DOUBLE_EQ(recs[0].toObject().value("P2").toDouble(), 12);
    EXPECT_DOUBLE_EQ(recs[4].toObject().value("P3").toDouble(), 33);
    // Second pieces: the sixth row's points (Fachgespräch in area 1).
    EXPECT_DOUBLE_EQ(recs[1].toObject().value("P1").toDouble(), 70);
    EXPECT_DOUBLE_EQ(recs[3].toObject().value("P1").toDouble(), 21); // first piece found after
    EXPECT_DOUBLE_EQ(recs[2].toObject().value("P1").toDouble(), 0);  // its second piece
    EXPECT_TRUE(recs[2].toObject().value("ERFASST").toBool());
    EXPECT_EQ(recs[2].toObject().value(QStringLiteral("MÜNDL_J_N")).toString(), "");
    EXPECT_DOUBLE_EQ(recs[6].toObject().value("P1").toDouble(), 41);
    EXPECT_TRUE(recs[7].toObject().value("ERFASST").toBool());
}

// Needs the field lookup by a UTF-8 name through the table's code page (MÜNDL_J_N is 0xDC in
// the CP1252 header); enabled once the table engine converts names.
TEST_F(EscapeExport, Teil2OralExaminationMarksTheSecondPiece)
{
    QJsonArray recs;
    EscExportErgebnis e;
    run2(true, recs, e);
    EXPECT_EQ(e.geschrieben, 1);
    ASSERT_EQ(recs.size(), 8);
    EXPECT_DOUBLE_EQ(recs[2].toObject().value("P2").toDouble(), 41);
    EXPECT_EQ(recs[2].toObject().value(QStringLiteral("MÜNDL_J_N")).toString(), "J");
    EXPECT_EQ(recs[2].toObject().value(QStringLiteral("MÜND_WEGEN")).toString(),
              QStringLiteral("auf Beschluß"));
    EXPECT_EQ(recs[1].toObject().value(QStringLiteral("MÜNDL_J_N")).toString(), "");
}

TEST_F(EscapeExport, WindowCopiesComparesAndNormalisesTheSeason)
{
    SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape1",
                       "111;112;113;114;115;");
    SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "Escape2",
                       "111;112;211;212;221;222;231;232");
    stored({{{"AVNR", "1_1"}, {"JAHR", "2024SO"}, {"BERUF", "1"}, {"PNR", "01"}}});
    struct Fall {
        const char* periode;
        std::vector<ui::Reply> antworten;
        bool frei;
        const char* gezeigt;
    };
    const Fall faelle[] = {
        {"SOMMER", {}, true, "SOMMER"},
        {"WINTER", {}, false, "WINTER"},                // another season fails
        {"FRÜHJAHR", {ui::Reply::Yes}, true, "SOMMER"}, // matching: asked
        {"HERBST", {}, false, "HERBST"},                // WINTER is not the summer chosen
        {"Fasching", {}, false, "Fasching"},            // none fails too
    };
    for (const Fall& f : faelle) {
        phTabellen(QJsonObject{
            {"PHPRTEIL", QJsonArray{QJsonObject{{"PERSNUMMER", "1"},
                                                {"PR_KREIS", "Nord"},
                                                {"PRUEF_ART", QStringLiteral("Zwischenprüfung")},
                                                {"JAHR", "2024"},
                                                {"PERIODE", QString::fromUtf8(f.periode)}}}}});
        for (ui::Reply r : f.antworten)
            ui->replies.push_back(r);
        ESCOUT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        EXPECT_EQ(w.form().PSHOK->isEnabled(), f.frei) << f.periode;
        EXPECT_EQ(w.form().TXT107->text(), QString::fromUtf8(f.gezeigt)) << f.periode;
        EXPECT_TRUE(ui->replies.empty()) << f.periode;
        EXPECT_TRUE(QFileInfo::exists(ordner + "PZPRNIED.FPT"));
        EXPECT_FALSE(QFileInfo::exists(ordner + "PZPRNIED.DBF.neu"));
    }
    // The folder choice of this window offers the new-folder button.
    ESCOUT_WND w(testsupport::context(), nullptr);
    w.SETUP();
    ui->paths.push_back(ordner);
    w.PSHPFAD();
    EXPECT_EQ(ui->folderNewButton.back(), true);
}

// The copy of the piece-result table may hold results not yet handed over: it is made when
// missing or still equal to its ESCAPE file, and replaced otherwise only after a Yes, at opening
// and at every folder choice; the copies that are only read are always made fresh.
TEST_F(EscapeExport, ResultCopyIsNeverReplacedUnasked)
{
    zwischenpruefungSommer();
    const auto lesen = [&](const QString& name) {
        QFile f(ordner + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const auto schreiben = [&](const QString& name, const QByteArray& inhalt) {
        QFile f(ordner + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    };
    const QByteArray ergebnisse = lesen("PHPRNIED.DBF") + "Ergebnisse";
    struct Fall {
        const char* kopie; // the state of PZPRNIED.DBF before the window opens
        std::vector<ui::Reply> antworten;
        bool gefragt, ersetzt;
    } faelle[] = {
        {"fehlt", {}, false, true},
        {"gleich", {}, false, true},
        {"Ergebnisse", {ui::Reply::No}, true, false},
        {"Ergebnisse", {}, true, false}, // the question's default keeps them
        {"Ergebnisse", {ui::Reply::Yes}, true, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kopie);
        for (const QString& n : QDir(ordner).entryList({"PZ*"}))
            QFile::remove(ordner + n);
        if (QByteArray(f.kopie) == "gleich")
            schreiben("PZPRNIED.DBF", lesen("PHPRNIED.DBF"));
        else if (QByteArray(f.kopie) == "Ergebnisse")
            schreiben("PZPRNIED.DBF", ergebnisse);
        schreiben("PZPRTEIL.DBF", "alt");
        ui->boxes.clear();
        ui->replies.assign(f.antworten.begin(), f.antworten.end());
        ESCOUT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        EXPECT_EQ(
            ui->shown("Achtung",
                      "kann exportierte Ergebnisse enthalten, die noch nicht übergeben wurden."),
            f.gefragt);
        EXPECT_TRUE(ui->replies.empty());
        EXPECT_EQ(lesen("PZPRNIED.DBF"), f.ersetzt ? lesen("PHPRNIED.DBF") : ergebnisse);
        EXPECT_EQ(lesen("PZPRTEIL.DBF"), lesen("PHPRTEIL.DBF"));
        EXPECT_EQ(w.form().TXT107->text(), "SOMMER");
        if (f.ersetzt)
            continue;
        // Choosing the folder again asks again and keeps the results on No.
        ui->boxes.clear();
        ui->paths.push_back(ordner);
        ui->replies = {ui::Reply::No};
        w.PSHPFAD();
        EXPECT_TRUE(ui->shown("Achtung", "kann exportierte Ergebnisse enthalten"));
        EXPECT_EQ(lesen("PZPRNIED.DBF"), ergebnisse);
    }
}

// Another member renews the working copies in the exchange folder, with real other users (run as
// root): in a folder the group shares he replaces the first member's copies; in one with the
// sticky bit, where he may not replace them, the window says so before any copy is renewed,
// naming the copy, its owner, the missing right and who is to run it, and the copies stay as
// they were (one set, none of them new).
TEST_F(EscapeExport, AMemberRenewsTheCopiesOrIsToldBeforeAnyChanges)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    zwischenpruefungSommer();
    const auto enc = [](const QString& p) { return QFile::encodeName(p); };
    // The data path is open to every user: its rights are not what is tried here.
    ASSERT_EQ(::chmod(enc(dp).constData(), 0777), 0);
    for (const QString& n : QDir(dp).entryList(QDir::Files))
        ASSERT_EQ(::chmod(enc(dp + n).constData(), 0666), 0);
    const testsupport::PassableFor zumDatenpfad(dp);
    const auto lesen = [&](const QString& name) {
        QFile f(ordner + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    struct Fall {
        const char* was;
        mode_t mode;
        bool eigeneErste; // the member's own copy of the first file, the first member's others
        bool ersetzt;
    } const faelle[] = {
        {"a folder the group shares", 02770, false, true},
        {"a folder with the sticky bit", 03770, false, false},
        {"a folder with the sticky bit, the first copy the member's", 03770, true, false},
    };
    const testsupport::PassableFor hin(ordner);
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        for (const QString& n : QDir(ordner).entryList({"PZ*"}))
            QFile::remove(ordner + n);
        for (const QString& n : QDir(ordner).entryList(QDir::Files)) {
            ASSERT_EQ(::chmod(enc(ordner + n).constData(), 0644), 0);
            const QString kopie = ordner + arbeitskopie(n);
            QFile k(kopie);
            ASSERT_TRUE(k.open(QIODevice::WriteOnly));
            k.write("alt");
            k.close();
            const uid_t wem = f.eigeneErste && n == "PHPRBETE.DBF" ? testsupport::kSecondOtherUser
                                                                   : testsupport::kFirstOtherUser;
            ASSERT_EQ(::chown(enc(kopie).constData(), wem, testsupport::kSharedGroup), 0);
            ASSERT_EQ(::chmod(enc(kopie).constData(), 0660), 0);
        }
        ASSERT_EQ(::chown(enc(ordner).constData(), 0, testsupport::kSharedGroup), 0);
        ASSERT_EQ(::chmod(enc(ordner).constData(), f.mode), 0);
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes}; // the result copy differs from its ESCAPE file: replace it
        {
            const testsupport::ActingAs b(testsupport::kSecondOtherUser,
                                          {testsupport::kSharedGroup});
            ASSERT_TRUE(b.ok());
            ESCOUT_WND w(testsupport::context(), nullptr);
            w.SETUP();
        }
        const QString log = ui->log().join('\n');
        for (const char* n : {"PZPRBETE.DBF", "PZPRNIED.DBF", "PZPRTEIL.FPT"})
            EXPECT_EQ(lesen(n) == "alt", !f.ersetzt) << n << "\n" << log.toStdString();
        EXPECT_TRUE(QDir(ordner).entryList({"*.neu"}).isEmpty());
        if (f.ersetzt)
            continue;
        for (const QString& teil :
             {QStringLiteral("darf in ihrem Ordner (geschützt durch das Sticky-Bit) nur ihr "
                             "Eigentümer"),
              QStringLiteral("Eigentümer: nobody"), ordner + QStringLiteral("PZPR"),
              QStringLiteral("Was zu tun ist: Lassen Sie die ESCAPE-Ausgabe vom Eigentümer")})
            EXPECT_TRUE(log.contains(teil)) << log.toStdString();
    }
    ASSERT_EQ(::chmod(enc(ordner).constData(), 0755), 0);
}

TEST_F(EscapeExport, WithoutPieceCodesThePieceWindowOpens)
{
    stored({});
    phTabellen(QJsonObject{});
    ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    ESCOUT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_TRUE(ui->shown("Fehlerhafte ESC-Parameter", "GP1 = 0 von 5\r\nGP2 = 0 von 8"));
    EXPECT_TRUE(ui->shown("ESCAPE-Parameter", QStringLiteral("Bitte erfassen Sie zuerst")));
    ASSERT_FALSE(ui->dialogs.empty());
    EXPECT_EQ(ui->dialogs[0], "ESCAPE-Parameter");
    EXPECT_FALSE(w.form().PSHOK->isEnabled());
}

} // namespace

namespace
{

// The working copies the window makes when it opens are put in place whole and on the disk, under
// the rules a disk follows after a power cut: once the window stands, each copy is there whole;
// before that, a copy is missing or whole, never a part of it.
TEST_F(EscapeExport, TheWorkingCopiesAreOnTheDiskOnceTheWindowStands)
{
    zwischenpruefungSommer();
    // The copies a first opening makes, taken away again.
    {
        ESCOUT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
    }
    QStringList kopien;
    for (const QString& n : QDir(ordner).entryList({"PZ*"}, QDir::Files)) {
        kopien << "tausch/" + n;
        ASSERT_TRUE(QFile::remove(ordner + n));
    }
    ASSERT_FALSE(kopien.isEmpty());
    const std::string f = disk_tree_outcome::judge(
        root.path(), [](const std::string& n) { return n == "tausch"; }, kopien,
        [&] {
            ESCOUT_WND w(testsupport::context(), nullptr);
            return w.SETUP();
        });
    EXPECT_EQ(f, "");
}

} // namespace
