/*
 * Reads, writes and deletes text settings in a per-user and a machine-wide registry hive, fills
 * the program's Settings from them and picks a writable temporary folder. Bulk reads try the
 * user's key first and copy the machine's values over only when that key does not exist.
 * REGDATENAUSLESEN works through Group objects: each reads a batch of names, collects defaults for
 * the missing ones and stores these in the user's key when writeDefaults is called. The path
 * settings are derived from the data path, so the start settings must have been read before them.
 * A blank sub-key stands for settingsKey throughout.
 */
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Gewichtseinstellung.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/Tempordner.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <QWidget>
#include <optional>

namespace edk
{

namespace
{

using edk::kCrLf;

// The match is exact, including case: "HKCU" and "HKLM" are the only names that give a hive, so
// "hkcu" gives nullopt. Callers go through hiveOrTell, which turns that into a box.
std::optional<registry::Hive> hiveOf(const QString& root)
{
    if (root == QLatin1String("HKCU"))
        return registry::Hive::CurrentUser;
    if (root == QLatin1String("HKLM"))
        return registry::Hive::LocalMachine;
    return std::nullopt;
}

// The captions of the settings boxes.
const QString kLesen = QStringLiteral("Einstellungen lesen");
const QString kSpeichern = QStringLiteral("Einstellungen speichern");

// The hive a root name stands for; an unknown name is told to the user under `title`.
std::optional<registry::Hive> hiveOrTell(edk::RunContext& context, QWidget* owner,
                                         const QString& root, const QString& title)
{
    const auto hive = hiveOf(root);
    // This box does not depend on any msg switch of the calling function, so an unknown root is
    // told even by a call that is otherwise quiet.
    if (!hive)
        context.ui().information(owner, title,
                                 QStringLiteral("Unbekannte Einstellungsdatei >") + root +
                                     QLatin1Char('<'));
    return hive;
}

// The settings file of a hive as the user finds it on the disk.
QString datei(registry::Hive h)
{
    return QDir::toNativeSeparators(registry::fileOf(h));
}

// Used where the key itself does not exist, for reading and for deleting. Like the three texts
// below, it only builds the message; the caller decides by its msg switch whether it is shown.
QString nichtLesbar(registry::Hive h)
{
    return QStringLiteral("Die Einstellungsdatei") + kCrLf + datei(h) + kCrLf +
           QStringLiteral("fehlt oder kann nicht gelesen werden.");
}

// The key exists but the named value does not. Keeping this apart from nichtLesbar tells the user
// whether one entry or the whole key is the trouble.
QString fehltIn(registry::Hive h, const QString& name)
{
    return QStringLiteral("Die Einstellung >") + name +
           QStringLiteral("< fehlt in der Einstellungsdatei") + kCrLf + datei(h);
}

// For a key that could not be created, which means that no value has been written yet.
QString nichtSchreibbar(registry::Hive h)
{
    return QStringLiteral("Die Einstellungsdatei") + kCrLf + datei(h) + kCrLf +
           QStringLiteral("kann nicht geschrieben werden !");
}

// For a single value whose write failed after its key had been opened or created.
QString wertNichtSchreibbar(registry::Hive h, const QString& name)
{
    return QStringLiteral("Die Einstellung >") + name +
           QStringLiteral("< kann nicht in die Einstellungsdatei") + kCrLf + datei(h) + kCrLf +
           QStringLiteral("geschrieben werden !");
}

// A sub-key of blanks counts as not given. Any other text is passed on exactly as it came, with
// its outer blanks.
QString keyOrDefault(edk::RunContext& context, const QString& subKey)
{
    return subKey.trimmed().isEmpty() ? settingsKey(context) : subKey;
}

// Each window has a key of its own beside the general settings key. The object name identifies it;
// a window without one falls back to its class name, so unnamed windows of the same class share
// one stored geometry. Renaming a window or its class loses the position stored under the old
// name.
QString windowKey(edk::RunContext& context, QWidget* window)
{
    QString name = window ? window->objectName() : QString();
    if (name.isEmpty() && window)
        name = QString::fromLatin1(window->metaObject()->className());
    return QStringLiteral("Software\\KARNO\\") + context.PRODUKTWORT + QLatin1Char('\\') + name;
}

} // namespace

// The text starts as `buffer` blanks and stands for "not found": GETREGISTRY replaces it only when
// the value exists, and readers trim it. A request for "Setup" with 20 therefore reads as empty
// when no such value is stored. The length does not cut a longer stored text.
RegWert regAnfrage(const QString& name, int buffer)
{
    return RegWert{name, QString(buffer, QLatin1Char(' '))};
}

QString settingsKey(edk::RunContext& context)
{
    return QStringLiteral("Software\\KARNO\\") + context.PRODUKTWORT +
           QStringLiteral("\\INIFolder");
}

// Takes the requests by value, fills in what it finds and returns them in the same order, so
// callers may address the results by index. When neither hive has the key, the requests come back
// unchanged and nothing is written.
RegWerte GETREGISTRY(edk::RunContext& context, QWidget* owner, const QString& subKey,
                     RegWerte values)
{
    Q_UNUSED(owner);
    const QString key = keyOrDefault(context, subKey);
    // The order matters: the user's key wins whenever it exists, even if it lacks some of the
    // values. Missing ones are not looked up in the machine hive one by one; that hive is read
    // only when the user has no key at all.
    for (registry::Hive h : {registry::Hive::CurrentUser, registry::Hive::LocalMachine}) {
        if (!registry::keyExists(h, key))
            continue;
        // A value that is not found keeps the text it had in the request, so one lookup that fails
        // does not disturb the others.
        for (RegWert& w : values) {
            if (auto v = registry::readString(h, key, w.name))
                w.text = v->trimmed();
        }
        if (h == registry::Hive::CurrentUser) {
            if (values.empty()) {
                context.ui().information(
                    nullptr, kLesen,
                    QStringLiteral("Es wurden keine Einstellungen zum Lesen angegeben."));
                continue;
            }
            // When the stored Setup differs from the running version date, the machine's Setup is
            // copied into the user's key. The list being returned is not changed, so this caller
            // still sees the old Setup and the new one appears at the next read.
            for (const RegWert& w : values) {
                // Only an installation with a machine key has a Setup to refresh from; without
                // one (a per-user installation) there is nothing to compare with.
                if (w.name == QLatin1String("Setup") && w.text != context.VERSIONSDATUM &&
                    registry::keyExists(registry::Hive::LocalMachine, key)) {
                    // A machine key without Setup refreshes nothing: an emptied value would end
                    // the next start at the version check.
                    const QString machine =
                        GETREG_EINZELWERT(context, owner, QStringLiteral("HKLM"), key,
                                          QStringLiteral("Setup"), false);
                    if (!machine.trimmed().isEmpty())
                        SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), key,
                                           QStringLiteral("Setup"), machine, false);
                    // Setup has been dealt with, so the rest of the list need not be searched.
                    break;
                }
            }
            context.ui().processEvents();
            break;
        }
        // The user's key did not open: the administrator's values become the user's. Values
        // the machine hive lacks are stored empty (they read back as missing either way).
        RegWerte taken;
        // Collects one "name|value|" line per setting for the notice below, which shows it only
        // when no INSTALLATIONSHINWEIS text is set.
        QString list;
        for (const RegWert& w : values) {
            taken.push_back({w.name, w.text.trimmed()});
            list += w.name + QLatin1Char('|') + w.text.trimmed() + QLatin1Char('|') + kCrLf;
        }
        // Saving creates the user's key. Once that has worked, later reads stop at the user's
        // hive, and the copy and its notice are not repeated.
        SAVEREGISTRY(context, owner, QStringLiteral("HKCU"), key, taken, true);
        context.ui().information(
            nullptr, QStringLiteral("Hinweis nach der Installation"),
            !context.INSTALLATIONSHINWEIS.isEmpty()
                ? context.INSTALLATIONSHINWEIS
                : QStringLiteral("Die Einstellungen der Installation für alle Benutzer") + kCrLf +
                      datei(registry::Hive::LocalMachine) + kCrLf + kCrLf + list + kCrLf +
                      QStringLiteral("wurden in Ihre Einstellungen") + kCrLf +
                      datei(registry::Hive::CurrentUser) + kCrLf + QStringLiteral("übernommen."));
        context.ui().processEvents();
        break;
    }
    context.ui().processEvents();
    return values;
}

// A missing key, a missing value and a stored blank value all return an empty string. Only the
// first two produce a message, and only with msg set; a caller that must tell the cases apart
// cannot do so from the result.
QString GETREG_EINZELWERT(edk::RunContext& context, QWidget* owner, const QString& root,
                          const QString& subKey, const QString& name, bool msg)
{
    const auto hive = hiveOrTell(context, owner, root, kLesen);
    if (!hive)
        return {};
    const QString key = keyOrDefault(context, subKey);
    QString message;
    QString result;
    if (!registry::keyExists(*hive, key)) {
        message = nichtLesbar(*hive);
    } else if (auto v = registry::readString(*hive, key, name)) {
        result = v->trimmed();
    } else {
        message = fehltIn(*hive, name);
    }
    if (!message.isEmpty() && msg)
        context.ui().information(owner, kLesen, message);
    return result;
}

// The key is created before the write, so a first save needs no preparation. The value is stored
// as given, without trimming; the readers trim it. True means that both the key and the value were
// accepted.
bool SAVEREG_EINZELWERT(edk::RunContext& context, QWidget* owner, const QString& root,
                        const QString& subKey, const QString& name, const QString& value, bool msg)
{
    const auto hive = hiveOrTell(context, owner, root, kSpeichern);
    if (!hive)
        return false;
    const QString key = keyOrDefault(context, subKey);
    QString message;
    if (!registry::createKey(*hive, key))
        message = nichtSchreibbar(*hive);
    else if (registry::writeString(*hive, key, name, value) != registry::Status::Ok)
        message = wertNichtSchreibbar(*hive, name);
    if (!message.isEmpty() && msg)
        context.ui().information(owner, kSpeichern, message);
    return message.isEmpty();
}

// Stores a list under one key. An empty list still creates the key and returns true.
bool SAVEREGISTRY(edk::RunContext& context, QWidget* owner, const QString& root,
                  const QString& subKey, const RegWerte& values, bool msg)
{
    const auto hive = hiveOrTell(context, owner, root, kSpeichern);
    if (!hive)
        return false;
    const QString key = keyOrDefault(context, subKey);
    if (!registry::createKey(*hive, key)) {
        if (msg)
            context.ui().information(owner, kSpeichern, nichtSchreibbar(*hive));
        return false;
    }
    // A failed value does not stop the loop: the remaining ones are still written, and with msg
    // each failure gets its own box. A false result can therefore mean that part of the list was
    // stored.
    bool all = true;
    for (const RegWert& w : values) {
        if (registry::writeString(*hive, key, w.name, w.text) != registry::Status::Ok) {
            all = false;
            if (msg)
                context.ui().information(owner, kSpeichern, wertNichtSchreibbar(*hive, w.name));
        }
    }
    return all;
}

// Removing something that is not there counts as failure: a missing key or value returns false,
// with a message when msg is set. Unlike the save functions, this one does not create the key.
bool DELREG_SCHLUESSEL(edk::RunContext& context, QWidget* owner, const QString& root,
                       const QString& subKey, const QString& name, bool msg)
{
    const auto hive = hiveOrTell(context, owner, root, kSpeichern);
    if (!hive)
        return false;
    const QString key = keyOrDefault(context, subKey);
    QString message;
    const registry::Status st = registry::deleteValue(*hive, key, name);
    switch (st) {
    case registry::Status::Ok:
        break;
    case registry::Status::NoKey:
        message = nichtLesbar(*hive);
        break;
    case registry::Status::NoValue:
        message = fehltIn(*hive, name);
        break;
    case registry::Status::WriteFailed:
        message = QStringLiteral("Die Einstellung >") + name +
                  QStringLiteral("< kann nicht aus der Einstellungsdatei") + kCrLf + datei(*hive) +
                  kCrLf + QStringLiteral("gelöscht werden.");
        break;
    }
    if (!message.isEmpty() && msg)
        context.ui().information(owner, kSpeichern, message);
    return st == registry::Status::Ok;
}

// Tests whether the key exists and reads none of its values, so a key that holds nothing still
// gives true.
bool GETREG_SUBKEY(edk::RunContext& context, QWidget* owner, const QString& root,
                   const QString& subKey, bool msg)
{
    const auto hive = hiveOrTell(context, owner, root, kLesen);
    if (!hive)
        return false;
    const QString key = keyOrDefault(context, subKey);
    if (registry::keyExists(*hive, key))
        return true;
    if (msg)
        context.ui().information(owner, kLesen, nichtLesbar(*hive));
    return false;
}

// Returns x, y, width and height in that order, read from the window's own key. Because this goes
// through GETREGISTRY, a geometry under the machine key is taken over into the user's key when the
// user has none.
std::array<int, 4> HOLEWINDOWPARAM(edk::RunContext& context, QWidget* window)
{
    RegWerte req{regAnfrage(QStringLiteral("OriginX"), 25),
                 regAnfrage(QStringLiteral("OriginY"), 25),
                 regAnfrage(QStringLiteral("Breite"), 25), regAnfrage(QStringLiteral("Hoehe"), 25)};
    req = GETREGISTRY(context, window, windowKey(context, window), std::move(req));
    std::array<int, 4> r{};
    // Relies on GETREGISTRY keeping the order and number of the requests, so index i here is the
    // i-th name requested above.
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<int>(leadingNumber(req[i].text));
    return r;
}

void SAVEWINDOWPARAM(edk::RunContext& context, QWidget* window, const QStringList& geometry)
{
    // Names and order must match the request in HOLEWINDOWPARAM, otherwise stored positions are
    // read back into the wrong places.
    static const char* const names[] = {"OriginX", "OriginY", "Breite", "Hoehe"};
    RegWerte values;
    // The shorter of the two lists sets the number written: two geometry entries store OriginX and
    // OriginY and leave the stored size alone, while a fifth entry is ignored.
    for (int i = 0; i < 4 && i < geometry.size(); ++i)
        values.push_back({QString::fromLatin1(names[i]), geometry[i]});
    SAVEREGISTRY(context, window, QStringLiteral("HKCU"), windowKey(context, window), values,
                 false);
}

// Prefers the APPDATA entry in the user's hive and uses the platform's generic data folder when
// that entry is missing or blank. No box tells which of the two was used.
QString GETUSERPROFILEPATH(edk::RunContext& context, QWidget* owner)
{
    const QString v =
        GETREG_EINZELWERT(context, owner, QStringLiteral("HKCU"),
                          QStringLiteral("Volatile Environment"), QStringLiteral("APPDATA"), false);
    if (!v.isEmpty())
        return v;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// ---------------------------------------------------------------------------------------------
// The catalogue

namespace
{

// One group request with its collected defaults.
class Group
{
  public:
    // The read takes place here, from the general settings key, because the sub-key passed is
    // empty. Creating the first Group for a new user can therefore already trigger the takeover of
    // the machine's values and its notice.
    Group(edk::RunContext& context, QWidget* owner,
          std::initializer_list<std::pair<const char*, int>> names)
        : context_(context), owner_(owner)
    {
        RegWerte req;
        for (const auto& [n, len] : names)
            req.push_back(regAnfrage(QString::fromLatin1(n), len));
        values_ = GETREGISTRY(context, owner, QString(), std::move(req));
    }
    // The trimmed text of the first pair of that name ("" when missing).
    QString text(const char* name) const
    {
        // Only names given to the constructor can be found, compared with their exact case. Any
        // other name reads as missing, even if it is stored, so a new setting must be added to the
        // request list too.
        for (const RegWert& w : values_)
            if (w.name == QLatin1String(name))
                return w.text.trimmed();
        return {};
    }
    // A value that is stored but blank counts as missing and gets its default like an absent one.
    bool missing(const char* name) const { return text(name).isEmpty(); }
    // The text, or `def` when missing; with `writeBack` a missing value is collected for writing.
    QString textOr(const char* name, const QString& def, bool writeBack)
    {
        const QString t = text(name);
        if (!t.isEmpty())
            return t;
        // Only the list for writing grows; values_ stays as read. After this call missing() is
        // still true for the name, and the default is known only through the return value.
        if (writeBack)
            collect(name, def);
        return def;
    }
    // Nothing reaches the settings until writeDefaults runs. A Group that ends without that call
    // drops what was collected.
    void collect(const char* name, const QString& value)
    {
        defaults_.push_back({QString::fromLatin1(name), value});
    }
    // Writes the collected defaults quietly into the user's key.
    void writeDefaults()
    {
        if (!defaults_.empty())
            SAVEREGISTRY(context_, owner_, QStringLiteral("HKCU"), QString(), defaults_, false);
    }

  private:
    // Held as a reference, so a Group must not outlive the context; here each one is a local of
    // REGDATENAUSLESEN.
    edk::RunContext& context_;
    QWidget* owner_;
    RegWerte values_;
    RegWerte defaults_;
};

// TRUE in any case is the one text that counts. "1" or "ja" gives false.
bool ruleTrue(const QString& t)
{
    return t.trimmed().toUpper() == QLatin1String("TRUE");
}

// A switch: missing gives `def` (written back as "TRUE"/"FALSE" when `writeBack`), else rule TRUE.
bool switchOr(Group& g, const char* name, bool def, bool writeBack)
{
    // The default applies to a missing value only. With `def` true, a stored "ja" still gives
    // false, because it is present and is not TRUE.
    if (g.missing(name)) {
        if (writeBack)
            g.collect(name, def ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        return def;
    }
    return ruleTrue(g.text(name));
}

// A whole number: missing gives `def` (written back as its digits), else the leading number.
int numberOr(Group& g, const char* name, int def)
{
    // Unlike switchOr there is no choice about writing back: a missing number is always collected,
    // so the user's key holds it after writeDefaults.
    if (g.missing(name)) {
        g.collect(name, QString::number(def));
        return def;
    }
    return static_cast<int>(leadingNumber(g.text(name)));
}

QString withSeparator(const QString& path)
{
    return BACKSLASH2PFAD(path);
}

} // namespace

// "Start", "Alle" and an empty section read all three groups; "Pfad" and "Update" read just their
// own. A call with "Pfad" alone builds its defaults from the UserPath already in Settings. The
// names are case-sensitive, and any other text changes no setting.
void REGDATENAUSLESEN(edk::RunContext& context, QWidget* owner, const QString& sectionIn)
{
    QString section = sectionIn.trimmed();
    if (section.isEmpty())
        section = QStringLiteral("Start");
    Settings& s = context.settings();
    const bool start = section == QLatin1String("Start") || section == QLatin1String("Alle");

    if (start) {
        Group a(context, owner,
                {{"InstallMode", 10},
                 {"InstallPath", 255},
                 {"UserPath", 255},
                 {"Setup", 20},
                 {"Update", 20},
                 {"DUpdate", 20},
                 {"UUpdate", 20},
                 {"URL", 255},
                 {"Proxy", 255},
                 {"Proxyname", 50},
                 {"ProxyOk", 10},
                 {"ProxyPW", 20},
                 {"Office_DOCX", 20},
                 {"URLKarno", 255},
                 {"DateiVersion", 35},
                 {"DateiEXE", 35},
                 {"UpdateEXE", 35},
                 {"Visual", 10},
                 {"InfoErwDaten", 10}});
        s.InstallMode = a.text("InstallMode").toUpper() == QLatin1String("ADMIN");
        s.InstallPath = a.text("InstallPath");
        s.UserPath = a.text("UserPath");
        // Without a data path of its own, the workstation uses the installation folder, and this
        // choice is stored. It has to be settled before the path group below, whose folder
        // defaults are built from UserPath.
        if (s.UserPath.isEmpty()) {
            s.UserPath = s.InstallPath;
            a.collect("UserPath", s.InstallPath);
        }
        // The results of this call and the next are dropped on purpose: they are made only so that
        // a missing entry gets its default stored. The same pattern appears further down for
        // BerufSelekt, JavaBAT, PrSperre and WichtAnfT2.
        a.textOr("DateiEXE", QStringLiteral("setuptorvex.exe"), true);
        a.textOr("UpdateEXE", QStringLiteral("updateTorvex.exe"), true);
        s.Visual = switchOr(a, "Visual", true, false);
        s.InfoErwDaten = switchOr(a, "InfoErwDaten", true, false);
        a.writeDefaults();

        Group a2(context, owner,
                 {{"StartInfo", 10},
                  {"DisplayNull", 10},
                  {"UserDate", 20},
                  {"ErfassModus", 5},
                  {"BerufSelekt", 10},
                  {"WndMove", 10},
                  {"JavaBAT", 255},
                  {"WarnGrDat", 20},
                  {"PrSperre", 10},
                  {"PWStart", 10}});
        s.StartInfo = switchOr(a2, "StartInfo", true, false);
        // Not the usual TRUE rule: missing gives false, but any stored text other than FALSE gives
        // true, so "ja" switches it on here.
        s.DisplayNull = !a2.missing("DisplayNull") &&
                        a2.text("DisplayNull").toUpper() != QLatin1String("FALSE");
        // The stamp of the candidate table this workstation saw when it last ended: a
        // workstation that never ended a session has none, and the start's workstation check
        // has nothing to compare (a made-up stamp would warn of a change that never was).
        s.UserDate = a2.text("UserDate");
        s.ErfassModus = a2.textOr("ErfassModus", QStringLiteral("3"), true);
        a2.textOr("BerufSelekt", QStringLiteral("FALSE"), true);
        s.WndMove = switchOr(a2, "WndMove", true, true);
        a2.textOr("JavaBAT", QString::fromLatin1(kJavaBatVorgabe), true);
        // An empty value, TRUE, or any text without today's date gives true. Only a stored text
        // containing today's date as dd.MM.yyyy turns it off, and that lasts until the date
        // changes.
        const QString warn = a2.text("WarnGrDat").toUpper();
        s.WarnGrDat = warn.isEmpty() || warn == QLatin1String("TRUE") ||
                      !warn.contains(heute().toString(QStringLiteral("dd.MM.yyyy")));
        a2.textOr("PrSperre", QStringLiteral("FALSE"), true);
        s.PWStart = switchOr(a2, "PWStart", false, false);
        context.mainWindow().forgetDataSaved();
        a2.writeDefaults();
    }

    if (start || section == QLatin1String("Pfad")) {
        // The earliest period folder of the data path as group A has read it (at the first start
        // of a workstation on a data path that holds old periods, those are the earliest shown).
        const QString earliest = ZEITSTART(s.UserPath);
        Group b(context, owner, {{"Beruf", 10},         {"TabPath", 255},      {"SichPath", 255},
                                 {"ImExportPath", 255}, {"TabellenProg", 255}, {"TempPath", 255},
                                 {"SName", 50},         {"OSR", 10},           {"USR", 10},
                                 {"LSR", 10},           {"RSR", 10},           {"SG1", 10},
                                 {"SG2", 10},           {"SG3", 10},           {"ZeitGP1", 10},
                                 {"ZeitGP2", 10},       {"WichtungT1", 10},    {"WichtungT2", 10},
                                 {"WichtAnfT2", 20},    {"PruefOrt", 100},     {"TextProg", 255}});
        s.Beruf = b.textOr("Beruf", QStringLiteral("1"), true);
        // Defaults made of the data path are only stored once there is a data path: without
        // one they would be relative paths that stayed in the settings for good.
        const bool haveDataPath = !s.UserPath.trimmed().isEmpty();
        // UserPath is joined without adding a separator, so it must end in one. With "/daten/" and
        // "123456" as the first six characters of ZEITRAUM(), the default is
        // "/daten/123456/Tabellen/". Without a data path the default still applies to this run but
        // is not stored.
        s.TabPath =
            b.textOr("TabPath", s.UserPath + ZEITRAUM().left(6) + QStringLiteral("/Tabellen/"),
                     haveDataPath);
        // Built from the home folder rather than the data path, so it can be stored whether or not
        // a data path is set.
        s.SichPath = b.textOr(
            "SichPath", withSeparator(QDir::homePath()) + QStringLiteral("TorvexSicherung/"), true);
        s.ImExportPath =
            b.textOr("ImExportPath", s.UserPath + QStringLiteral("Escape/"), haveDataPath);
        s.TabellenProg = b.text("TabellenProg");
        s.SName = b.textOr("SName", QStringLiteral("ARIAL"), true);
        s.margins.OSR = numberOr(b, "OSR", 100);
        s.margins.USR = numberOr(b, "USR", 150);
        s.margins.LSR = numberOr(b, "LSR", 200);
        s.margins.RSR = numberOr(b, "RSR", 100);
        s.SG1 = numberOr(b, "SG1", 55);
        s.SG2 = numberOr(b, "SG2", 35);
        s.SG3 = numberOr(b, "SG3", 28);
        s.ZeitGP1 = b.textOr("ZeitGP1", earliest, true);
        s.ZeitGP2 = b.textOr("ZeitGP2", earliest, true);
        // The comma expression collects the text and yields the number in one step. A stored text
        // that gewichtOder rejects also gives 30 for this run, but it stays in the settings,
        // because only a missing value is replaced.
        s.WichtungT1 = b.missing("WichtungT1")
                           ? (b.collect("WichtungT1", QStringLiteral("30")), 30.0)
                           : gewichtOder(b.text("WichtungT1"), 30);
        s.WichtungT2 = b.missing("WichtungT2")
                           ? (b.collect("WichtungT2", QStringLiteral("70")), 70.0)
                           : gewichtOder(b.text("WichtungT2"), 70);
        b.textOr("WichtAnfT2", QStringLiteral("36;12;12;10"), true);
        s.PruefOrt = b.text("PruefOrt");
        s.TextProg = b.text("TextProg");
        b.writeDefaults();
    }

    if (start || section == QLatin1String("Update")) {
        Group c(context, owner,
                {{"URLKarno", 255},
                 {"Proxy", 150},
                 {"ProxyName", 20},
                 {"ProxyPW", 20},
                 {"ProxyOK", 15},
                 {"DateiVersion", 25},
                 {"DateiEXE", 25},
                 {"Intervall", 5},
                 {"UpdateInfo", 10},
                 {"UpdateDatum", 15}});
        s.Intervall = c.textOr("Intervall", QStringLiteral("0"), true);
        // Without the address of an update server the check at every start could only fail:
        // the check is on by default only where a server is set.
        s.UpdateInfo = switchOr(c, "UpdateInfo", !c.missing("URLKarno"), true);
        // A missing date becomes today and is stored at once through DTOC; CTOD reads it back at
        // later starts. The two must agree on the text format.
        if (c.missing("UpdateDatum")) {
            s.UpdateDatum = heute();
            c.collect("UpdateDatum", DTOC(s.UpdateDatum));
        } else {
            s.UpdateDatum = CTOD(c.text("UpdateDatum"));
        }
        c.writeDefaults();
    }
    context.ui().processEvents();
}

// ---------------------------------------------------------------------------------------------

namespace
{

// Replaces the first "%NAME%" (any case) by the environment variable, or by `fallback` when
// the variable is not set; returns the text with a trailing separator when a replacement took
// place.
QString expandVariable(const QString& text, const QString& var, const QString& fallback)
{
    const QString token = QLatin1Char('%') + var + QLatin1Char('%');
    const int at = text.indexOf(token, 0, Qt::CaseInsensitive);
    // Without the token the text comes back untouched, so no separator is added in this case.
    if (at < 0)
        return text;
    QString value = qEnvironmentVariable(var.toLatin1().constData());
    // A variable that is set but empty is treated like one that is not set.
    if (value.isEmpty())
        value = fallback;
    QString r = text;
    // Replaces exactly the token at the position found and does not scan the inserted value again.
    // "%USERPROFILE%/Temp" with the variable at "/home/x" becomes "/home/x/Temp", and the return
    // adds the separator.
    r.replace(at, token.size(), value);
    return BACKSLASH2PFAD(r);
}

} // namespace

// `folder` must already end in a separator, because the file name is appended directly: "/a/b"
// would probe "/a/bTEST_...", which tests "/a" instead. Callers pass the path through
// BACKSLASH2PFAD first.
bool writableFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // A probe file of a unique name, created new: two programs probing at once, or a file of
    // another user under a fixed name, cannot spoil the answer.
    const QString test = folder + QStringLiteral("TEST_") +
                         QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() +
                         QStringLiteral(".TXT");
    {
        // The inner block closes the file before it is looked for and removed. NewOnly makes the
        // open fail if the name exists, so an existing file is never truncated or deleted by the
        // probe.
        QFile f(test);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    }
    const bool there = QFile::exists(test);
    QFile::remove(test);
    return there;
}

// Accepts a weight above 0 and up to 100 and otherwise returns `standard`. "12,5" gives 12.5 and
// "100" gives 100, while "0", "100,5", "+30" and "30 %" all give the default.
double gewichtOder(const QString& text, double standard)
{
    // A whole number or one with decimal comma or point, nothing before or after it.
    static const QRegularExpression zahl(QStringLiteral("^\\d+(?:[.,]\\d+)?$"));
    const QString t = text.trimmed();
    if (!zahl.match(t).hasMatch())
        return standard;
    const double v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return v > 0 && v <= 100 ? v : standard;
}

// Returns the first usable folder, with a trailing separator, in the order stored setting, user's
// folder, system folder. A result other than the stored one is saved, so later calls find it
// first. An empty result means that none could be written to.
QString TEMPPATHREG(edk::RunContext& context, QWidget* owner)
{
    const QString stored = GETREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                                             QStringLiteral("TempPath"), false);
    // The user's and the system's temporary folder: the registry entries where present, else
    // the program's own folder per user (never the shared /tmp, whose files every user reads).
    QString user = GETREG_EINZELWERT(context, owner, QStringLiteral("HKCU"),
                                     QStringLiteral("Environment"), QStringLiteral("TEMP"), false);
    QString system = GETREG_EINZELWERT(
        context, owner, QStringLiteral("HKLM"),
        QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"),
        QStringLiteral("TEMP"), false);
    // The cheap tests come first, so the probe file is made only for a folder that could be chosen
    // at all.
    const bool storedUsable = !gemeinsamerTempOrdner(stored) && !stored.trimmed().isEmpty() &&
                              writableFolder(BACKSLASH2PFAD(stored));
    // The program's own folder is requested only when it is needed: a usable stored setting wins
    // anyway, and registry entries that exist are tried before it.
    if (!storedUsable && (user.isEmpty() || system.isEmpty())) {
        const QString eigener = eigenerTempOrdner();
        if (user.isEmpty())
            user = eigener;
        if (system.isEmpty())
            system = eigener;
    }
    // Registry entries may still hold a variable in percent signs. Where the environment lacks it,
    // the home folder stands in for USERPROFILE and "/" for SYSTEMROOT.
    user = expandVariable(user, QStringLiteral("USERPROFILE"), QDir::homePath());
    system = expandVariable(system, QStringLiteral("SYSTEMROOT"), QStringLiteral("/"));

    // The order is the order of preference, and the loop returns at the first folder that passes.
    const QString candidates[] = {stored, user, system};
    for (const QString& c : candidates) {
        // A stored /tmp moves to the own folder.
        if (c.trimmed().isEmpty() || gemeinsamerTempOrdner(c))
            continue;
        const QString folder = BACKSLASH2PFAD(c);
        if (!writableFolder(folder))
            continue;
        // Compares the raw texts, not the folders with their separator added, so a stored setting
        // that works is neither rewritten nor announced.
        if (c != stored) {
            SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(),
                               QStringLiteral("TempPath"), folder, false);
            // A setting without a value (or the shared /tmp of an earlier version) gets its
            // default silently; a folder the user chose that can no longer be written is told.
            if (!stored.trimmed().isEmpty() && !gemeinsamerTempOrdner(stored))
                context.ui().information(
                    owner, QStringLiteral("Hinweis"),
                    QStringLiteral("Der in den Einstellungen eingetragene Temporär-Ordner") +
                        kCrLf + stored + kCrLf +
                        QStringLiteral("kann nicht beschrieben werden. Das Programm verwendet "
                                       "jetzt den Ordner") +
                        kCrLf + folder);
        }
        return folder;
    }
    // Reached only when every candidate was blank, shared or not writable. The user and system
    // folders are shown after expansion, so the user sees the paths that were really tried.
    context.ui().information(
        owner, QStringLiteral("Temporärer-Datenpfad"),
        QStringLiteral(
            "Das Programm benötigt ein Verzeichnis für die Zusammenstellung temporärer Daten.") +
            kCrLf + QStringLiteral("es wurden die Verzeichnisse") + kCrLf +
            QStringLiteral("Eintrag in den Einstellungen: ") + stored + kCrLf +
            QStringLiteral("Temporär-Ordner des Benutzers: ") + user + kCrLf +
            QStringLiteral("Temporär-Ordner des Systems: ") + system + kCrLf +
            QStringLiteral("getestet. Ein temporärer beschreibbarer Pfad konnte hier nicht "
                           "gefunden werden!") +
            kCrLf + kCrLf +
            QStringLiteral("Wählen Sie einen Ihnen bekannten beschreibbaren Temporärpfad in den "
                           "Systemeinstellungen des Programmes."));
    // Callers must check for this empty text before they build a file name from the result.
    return {};
}

} // namespace edk
