/*
 * Loads the program's stored settings into the run context's settings and the print settings, and
 * fills the gaps with defaults. Each block of settings goes the same way: lies fetches a fixed set
 * of names, the Anfrage hands them out by name and collects the defaults it had to supply, and
 * schreibeZurueck stores those under HKCU, so that a later run finds them. TEMPPATHREG chooses the
 * temp folder when the stored one is empty or a shared one. The document password and the fixed
 * program texts are served separately.
 */
#include "certdesk/Einstellungen_Druck.h"

#include "certdesk/Context.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Gewichtseinstellung.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Tempordner.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QHash>

namespace edk::certdesk
{

namespace
{

// One request: the values as read (trimmed; missing ones empty) and the defaults collected for
// writing back into the user's key.
struct Anfrage {
    QHash<QString, QString> werte;
    // Filled by oder and by direct push_back; nothing reaches the registry until schreibeZurueck
    // runs on this object.
    RegWerte zurueck;

    QString operator[](const char* name) const { return werte.value(QString::fromLatin1(name)); }
    // Switch: true when empty or "TRUE" in any case.
    bool schalter(const char* name) const
    {
        // An empty switch counts as on, but no default is collected for it. Any text other than
        // "TRUE" is off, so "1" or "ja" reads as false.
        const QString t = (*this)[name];
        return t.isEmpty() || t.toUpper() == QLatin1String("TRUE");
    }
    // The value, or `def` (collected for writing back) when it is empty.
    QString oder(const char* name, const QString& def)
    {
        const QString t = (*this)[name];
        if (!t.isEmpty())
            return t;
        // An empty default is collected too, as with ZeitGP1, so the entry is written back with
        // empty text.
        zurueck.push_back({QString::fromLatin1(name), def});
        return def;
    }
};

// Every name used later on the Anfrage must be in this list. A name left out reads as empty, and
// oder would then put its default over the value the user has stored.
Anfrage lies(edk::RunContext& context, QWidget* owner,
             std::initializer_list<std::pair<const char*, int>> namen)
{
    RegWerte liste;
    for (const auto& [name, puffer] : namen)
        liste.push_back(regAnfrage(QString::fromLatin1(name), puffer));
    Anfrage a;
    // Text is trimmed here, so a setting of blanks only counts as empty and gets its default.
    for (const RegWert& w : GETREGISTRY(context, owner, QString(), std::move(liste)))
        a.werte.insert(w.name, w.text.trimmed());
    return a;
}

void schreibeZurueck(edk::RunContext& context, QWidget* owner, const Anfrage& a)
{
    if (!a.zurueck.empty())
        SAVEREGISTRY(context, owner, QStringLiteral("HKCU"), QString(), a.zurueck, false);
}

} // namespace

// A stored DokumentPasswort takes precedence; an empty one yields the built-in default, which is
// not written back.
QString DOKUMENTPASSWORT(edk::RunContext& context)
{
    const QString set = GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                                          QStringLiteral("DokumentPasswort"), false);
    return set.isEmpty() ? kStandardDokumentPasswort : set;
}

void setzeFesteWerte(edk::RunContext& context)
{
    context.VERSIONSDATUM = kVersionstext;
    context.PROGRAMMTITEL = kProgrammtitel;
    context.PRODUKTWORT = QStringLiteral("Torvex");
    context.INSTALLATIONSHINWEIS = kInstallationsHinweis;
}

// An empty section means "Start". "Start" and "Alle" read both blocks, "Pfad" only the second; any
// other text, also one in different case, reads no setting.
void REGDATENAUSLESEN(Context& kontext, QWidget* owner, const QString& sectionIn)
{
    const QString section = sectionIn.isEmpty() ? QStringLiteral("Start") : sectionIn;
    const bool alle = section == QLatin1String("Alle");
    const bool start = section == QLatin1String("Start");
    edk::RunContext& context = kontext.run();
    Settings& s = context.settings();
    DruckEinstellungen& d = kontext.einstellungen();

    if (start || alle) {
        Anfrage a = lies(context, owner,
                         {{"InstallMode", 10},
                          {"InstallPath", 255},
                          {"UserPath", 255},
                          {"Setup", 20},
                          {"Office_DOCX", 20},
                          {"Visual", 10},
                          {"WndMove", 10}});
        s.InstallMode = a["InstallMode"].toUpper() == QLatin1String("ADMIN");
        s.InstallPath = a["InstallPath"];
        // Needs InstallPath from the line above: a user without a path of their own gets the
        // installation path, and it is stored as theirs.
        s.UserPath = a.oder("UserPath", s.InstallPath);
        d.Office_DOCX = a.schalter("Office_DOCX");
        s.Visual = a.schalter("Visual");
        // Switched on for this run; stored as "FALSE" when empty.
        s.WndMove = a.schalter("WndMove");
        if (a["WndMove"].isEmpty())
            a.zurueck.push_back({QStringLiteral("WndMove"), QStringLiteral("FALSE")});
        schreibeZurueck(context, owner, a);
    }

    if (start || alle || section == QLatin1String("Pfad")) {
        Anfrage b = lies(context, owner,
                         {{"Beruf", 10},
                          {"TabellenProg", 255},
                          {"TempPath", 255},
                          {"ZeitGP1", 10},
                          {"ZeitGP2", 10},
                          {"WichtungT1", 10},
                          {"WichtungT2", 10},
                          {"WichtAnfT2", 20},
                          {"PruefOrt", 100},
                          {"TextProg", 255}});
        s.Beruf = b.oder("Beruf", QStringLiteral("1"));
        s.TabellenProg = b["TabellenProg"];
        QString temp = b["TempPath"];
        // A stored folder that is neither empty nor shared is taken as it stands; only otherwise
        // does TEMPPATHREG search for one.
        if (temp.isEmpty() || edk::gemeinsamerTempOrdner(temp)) {
            temp = certdesk::TEMPPATHREG(context, owner);
            b.zurueck.push_back({QStringLiteral("TempPath"), temp});
        }
        context.setTempFolder(temp);
        s.ZeitGP1 = b.oder("ZeitGP1", QString());
        s.ZeitGP2 = b.oder("ZeitGP2", QString());
        // The default appears twice, as text for the write-back and as a number for gewichtOder;
        // change both together. The same holds for WichtungT2.
        s.WichtungT1 = gewichtOder(b.oder("WichtungT1", QStringLiteral("30")), 30);
        s.WichtungT2 = gewichtOder(b.oder("WichtungT2", QStringLiteral("70")), 70);
        d.WichtAnfT2 = b.oder("WichtAnfT2", QStringLiteral("36;12;12;10"));
        // The default "36;12;12;10" gives the four entries "36", "12", "12" and "10". Entries are
        // not trimmed, so "36; 12" would keep the blank before 12.
        d.WichtAnfT2Liste = d.WichtAnfT2.split(QLatin1Char(';'));
        s.PruefOrt = b["PruefOrt"];
        s.TextProg = b["TextProg"];
        schreibeZurueck(context, owner, b);
    }
    // Pending events run only after both blocks are stored in the settings, so handlers started
    // here see the new values.
    context.ui().processEvents();
}

// Returns the first writable candidate with a trailing slash, or an empty string after telling the
// user that none was found.
QString TEMPPATHREG(edk::RunContext& context, QWidget* owner)
{
    const QString hkcu = QStringLiteral("HKCU");
    const QString eigener =
        GETREG_EINZELWERT(context, owner, hkcu, QString(), QStringLiteral("TempPath"), false);
    // This platform has no registry keys for the temp folder, and the shared /tmp is never
    // used: the program's own folder per user stands in for the user's and the system's.
    const QString benutzer = edk::eigenerTempOrdner();
    // Same folder as benutzer, so the third pass of the loop repeats the second; the separate name
    // also feeds the message below.
    const QString system = benutzer;

    for (const QString& kandidat : {eigener, benutzer, system}) {
        // A stored /tmp moves to the own folder.
        if (kandidat.isEmpty() || edk::gemeinsamerTempOrdner(kandidat) ||
            !writableFolder(withSlash(kandidat)))
            continue;
        const QString ordner = withSlash(kandidat);
        // A setting without a value gets its default silently.
        if (kandidat != eigener)
            SAVEREG_EINZELWERT(context, owner, hkcu, QString(), QStringLiteral("TempPath"), ordner,
                               false);
        return ordner;
    }
    context.ui().information(
        owner, QStringLiteral("Temporärer-Datenpfad"),
        QStringLiteral("Das Programm benötigt ein Verzeichnis für die Zusammenstellung temporärer "
                       "Daten.\r\nes wurden die Verzeichnisse\r\nEintrag in den Einstellungen: ") +
            eigener + QStringLiteral("\r\nTemporär-Ordner des Benutzers: ") + benutzer +
            QStringLiteral("\r\nTemporär-Ordner des Systems: ") + system +
            QStringLiteral("\r\ngetestet. Ein temporärer beschreibbarer Pfad konnte hier nicht "
                           "gefunden werden!\r\n\r\nWählen Sie einen Ihnen bekannten "
                           "beschreibbaren Temporärpfad in den Systemeinstellungen des "
                           "Programmes."));
    return {};
}

} // namespace edk::certdesk
