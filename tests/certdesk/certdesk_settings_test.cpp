// certdesk's reading of the shared settings key: the hives it reads, the defaults it writes back
// (checked in the INI file itself) and the values it leaves alone.
#include "certdesk_fixture.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"

#include "certdesk/Einstellungen_Druck.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"

using namespace certdesktest;

namespace
{

// The "Name=Value" lines of an INI file.
QStringList iniZeilen(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class CertdeskSettings : public CertdeskTest
{
  protected:
    // The user's cache folder, below which the programs keep their own temp folder.
    testsupport::TempDir tmp;
    QByteArray altCache, altRuntime;
    QString eigener() const { return tmp.path() + "/KARNO/temp/"; }
    void SetUp() override
    {
        CertdeskTest::SetUp();
        altCache = qgetenv("XDG_CACHE_HOME");
        altRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", tmp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CACHE_HOME", altCache);
        qputenv("XDG_RUNTIME_DIR", altRuntime);
        CertdeskTest::TearDown();
    }
    QStringList user() { return iniZeilen(root.file(QStringLiteral("user.ini"))); }
};

} // namespace

TEST_F(CertdeskSettings, HivesDefaultsAndWriteBacks)
{
    struct Fall {
        const char* name;
        bool userHive;
        bool machineHive;
        const char* beruf;    // expected trade area
        const char* dataPath; // expected data path
        bool installBox;
    } faelle[] = {
        {"user hive", true, false, "3", "/daten/user/", false},
        {"machine hive only", false, true, "1", "/daten/admin/", true},
        {"neither", false, false, "1", "", false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        QFile::remove(root.file(QStringLiteral("user.ini")));
        QFile::remove(root.file(QStringLiteral("machine.ini")));
        ui->boxes.clear();
        if (f.machineHive) {
            set("InstallMode", "ADMIN", "HKLM");
            set("InstallPath", "/daten/admin/", "HKLM");
            set("Beruf", "5", "HKLM");
        }
        if (f.userHive) {
            set("UserPath", "/daten/user/");
            set("Beruf", "3");
            set("TempPath", "/kein/test/");
            set("SName", "TIMES");
        }
        edk::certdesk::setzeFesteWerte(testsupport::context());
        edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);

        EXPECT_EQ(testsupport::context().settings().Beruf, QString::fromLatin1(f.beruf));
        EXPECT_EQ(testsupport::context().settings().UserPath, QString::fromLatin1(f.dataPath));
        EXPECT_EQ(testsupport::context().settings().InstallMode, f.machineHive);
        EXPECT_EQ(ui->shown("Hinweis nach der Installation",
                            "Die Einstellungen der Installation für alle Benutzer wurden in Ihre "
                            "Einstellungen übernommen."),
                  f.installBox)
            << boxes().toStdString();
        const QStringList ini = user();
        for (const char* zeile : {"WndMove=FALSE", "ZeitGP1=", "ZeitGP2=", "WichtungT1=30",
                                  "WichtungT2=70", "WichtAnfT2=36;12;12;10"})
            EXPECT_TRUE(ini.contains(QString::fromLatin1(zeile))) << zeile;
        // A stored temp path is taken as stored; an empty one is the program's own folder,
        // stored.
        if (f.userHive) {
            EXPECT_EQ(testsupport::context().tempFolder(), "/kein/test/");
            EXPECT_TRUE(ini.contains("SName=TIMES"));
        } else {
            EXPECT_EQ(testsupport::context().tempFolder(), eigener());
            EXPECT_TRUE(ini.contains("TempPath=" + eigener()));
            EXPECT_FALSE(ui->shown("Hinweis")); // a missing value gets its default silently
        }
        // Values certdesk does not write back are not added (the administrator's copy takes
        // the whole first request over, found or not).
        for (const QString& z : f.machineHive ? QStringList() : ini)
            EXPECT_FALSE(z.startsWith("Office_DOCX=") || z.startsWith("Visual=") ||
                         z.startsWith("PruefOrt=") || z.startsWith("SName=ARIAL"))
                << z.toStdString();
        EXPECT_TRUE(testsupport::context().settings().WndMove);
    }
}

TEST_F(CertdeskSettings, SwitchesNumbersAndBuffers)
{
    struct Fall {
        const char* wert;
        bool docx;
    } schalter[] = {{"", true}, {"TRUE", true}, {"true", true}, {"false", false}, {"yes", false}};
    for (const Fall& f : schalter) {
        set("Office_DOCX", QString::fromLatin1(f.wert));
        edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
        EXPECT_EQ(kontext.einstellungen().Office_DOCX, f.docx) << f.wert;
        EXPECT_EQ(get("Office_DOCX"), QString::fromLatin1(f.wert));
    }
    set("WichtungT1", "abc");
    set("PruefOrt", " Musterstadt ");
    // Values longer than their buffer are read as they are, never replaced by a default.
    set("UserPath", QString(253, QLatin1Char('a')));
    set("InstallPath", "/installation/");
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
    EXPECT_EQ(testsupport::context().settings().WichtungT1,
              30.0); // no number: the default, never weight 0
    EXPECT_EQ(testsupport::context().settings().PruefOrt, "Musterstadt");
    EXPECT_EQ(testsupport::context().settings().UserPath.size(), 253);
    set("UserPath", QString(400, QLatin1Char('a')));
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
    EXPECT_EQ(testsupport::context().settings().UserPath, QString(400, QLatin1Char('a')));
    EXPECT_EQ(get("UserPath"), QString(400, QLatin1Char('a')));
    // Another section reads nothing.
    testsupport::context().settings().Beruf = "x";
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr, "Update");
    EXPECT_EQ(testsupport::context().settings().Beruf, "x");
}

TEST_F(CertdeskSettings, AStoredSharedTempFolderMovesToTheProgramsOwn)
{
    for (const char* gespeichert : {"/tmp", "/tmp/"}) {
        SCOPED_TRACE(gespeichert);
        ui->boxes.clear();
        set("TempPath", QString::fromLatin1(gespeichert));
        edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
        EXPECT_EQ(testsupport::context().tempFolder(), eigener());
        EXPECT_EQ(get("TempPath"), eigener());
        EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
        // owner only (0700): owner bits 0x7000, group 0x0070, others 0x0007
        EXPECT_EQ(int(QFileInfo(eigener()).permissions()) & 0x7077, 0x7000);
    }
}

TEST_F(CertdeskSettings, TempFolderSearch)
{
    // No temp path set: the program's own folder, stored silently. Neither the
    // test's TMPDIR nor a registry-style "Environment" entry is read, and nothing is asked about
    // keys.
    testsupport::TempDir profil;
    QDir().mkpath(profil.file("Registry"));
    ASSERT_TRUE(edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", "Environment",
                                        "TEMP", profil.file("Registry")));
    set("TempPath", "");
    ui->boxes.clear();
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
    EXPECT_EQ(testsupport::context().tempFolder(), eigener());
    EXPECT_EQ(get("TempPath"), eigener());
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();

    // Nothing writable, the program's own folder included: the box, and an empty temp path.
    set("TempPath", "");
    qputenv("XDG_CACHE_HOME", "/proc/nicht");
    qputenv("XDG_RUNTIME_DIR", "/proc/nicht");
    ui->boxes.clear();
    EXPECT_TRUE(edk::certdesk::TEMPPATHREG(testsupport::context(), nullptr).isEmpty());
    EXPECT_TRUE(ui->shown("Temporärer-Datenpfad")) << boxes().toStdString();

    EXPECT_EQ(edk::withSlash(""), "");
    EXPECT_EQ(edk::withSlash("/Tmp/Ab c "), "/Tmp/Ab c /");
    EXPECT_EQ(edk::withSlash("/tmp/"), "/tmp/");
}

// A weight setting that is no number, zero or beyond 100 gets its default: certificates are never
// computed with weight 0. examdesk reads the same key to the same weights, so that its result
// list and certdesk's certificate grade a candidate alike.
TEST_F(CertdeskSettings, WeightSettingThatIsNoNumberGetsTheDefaultInBothPrograms)
{
    struct Fall {
        const char* t1;
        const char* t2;
        double w1, w2;
    } faelle[] = {
        {"40", "60", 40, 60}, {" 35,5 ", "64.5", 35.5, 64.5}, {"abc", "siebzig", 30, 70},
        {"0", "0,0", 30, 70}, {"x5", "5x", 30, 70},           {"-30", "170", 30, 70},
    };
    for (const Fall& f : faelle) {
        QFile::remove(root.file(QStringLiteral("user.ini")));
        set("UserPath", "/daten/user/");
        set("TempPath", "/kein/test/");
        set("WichtungT1", f.t1);
        set("WichtungT2", f.t2);
        edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
        EXPECT_DOUBLE_EQ(testsupport::context().settings().WichtungT1, f.w1) << f.t1;
        EXPECT_DOUBLE_EQ(testsupport::context().settings().WichtungT2, f.w2) << f.t2;
        testsupport::context().settings().WichtungT1 = -1;
        testsupport::context().settings().WichtungT2 = -1;
        edk::REGDATENAUSLESEN(testsupport::context(), nullptr, QStringLiteral("Start"));
        EXPECT_DOUBLE_EQ(testsupport::context().settings().WichtungT1, f.w1) << "examdesk " << f.t1;
        EXPECT_DOUBLE_EQ(testsupport::context().settings().WichtungT2, f.w2) << "examdesk " << f.t2;
    }
}

TEST_F(CertdeskSettings, DocumentPasswordIsASetting)
{
    EXPECT_EQ(edk::certdesk::DOKUMENTPASSWORT(testsupport::context()),
              edk::certdesk::kStandardDokumentPasswort);
    EXPECT_EQ(edk::certdesk::kStandardDokumentPasswort.size(), 20);
    set("DokumentPasswort", "eigenes-Kennwort");
    EXPECT_EQ(edk::certdesk::DOKUMENTPASSWORT(testsupport::context()), "eigenes-Kennwort");
    // Reading the settings never writes the password.
    QFile::remove(root.file("user.ini"));
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
    for (const QString& z : user())
        EXPECT_FALSE(z.startsWith("DokumentPasswort")) << z.toStdString();
}

// certdesk's own values live in the context the reading is handed: another context of the same
// run keeps its defaults, and each context has its own desktop hand-over.
TEST_F(CertdeskSettings, OwnValuesBelongToTheHandedContext)
{
    set("Office_DOCX", "false");
    set("WichtAnfT2", "10;20");
    edk::certdesk::Context andere(testsupport::context());
    edk::certdesk::REGDATENAUSLESEN(kontext, nullptr);
    EXPECT_FALSE(kontext.einstellungen().Office_DOCX);
    EXPECT_EQ(kontext.einstellungen().WichtAnfT2Liste, QStringList({"10", "20"}));
    EXPECT_TRUE(andere.einstellungen().Office_DOCX);
    EXPECT_TRUE(andere.einstellungen().WichtAnfT2Liste.isEmpty());

    DesktopAufzeichnung desktop{kontext};
    EXPECT_EQ(&kontext.oeffner(), &desktop);
    EXPECT_NE(&andere.oeffner(), &desktop);
}
