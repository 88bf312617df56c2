// The plausibility run inside (examdesk/tools/Plausibilitaet.h is its face): the positions of the
// fields it reads, and the run over the open candidate table with the record pass
// (Plausibilitaet.cpp) and the table-wide sections (Plausibilitaet_Abschnitte.cpp).
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/tools/Erfassungstest.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Auswahl.h"

#include <QHash>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace edk::tools::plaus
{

inline QString zahl(long long n)
{
    return QString::number(n);
}

inline QString links(long long n, int width)
{
    return zahl(n).rightJustified(width, QLatin1Char(' '));
}

// The line after the run stopped on a record it could not read.
inline QString plausAbgebrochen()
{
    return QStringLiteral("Die Plausibilitätsprüfung wurde abgebrochen: ihr Protokoll ist "
                          "unvollständig, und es wurde nichts korrigiert.");
}

// A person's key from PERSNR: everything before the last "_"; without one, `ohne`.
inline QString personenSchluessel(const QString& persnr, const QString& ohne)
{
    const int at = persnr.lastIndexOf(QLatin1Char('_'));
    return at >= 0 ? persnr.left(at) : ohne;
}

// The positions of the fields the passes read, taken once when the run opens the table: every
// pass reads the same few fields of all records, and a read by position skips the name.
struct Felder {
    explicit Felder(const tables::Db& db)
        : avnr(db.fieldPos(QStringLiteral("AVNR"))), beruf(db.fieldPos(QStringLiteral("BERUF"))),
          ggw(db.fieldPos(QStringLiteral("GGW"))), ggw_g(db.fieldPos(QStringLiteral("GGW_G"))),
          jahr(db.fieldPos(QStringLiteral("JAHR"))), jahr_g(db.fieldPos(QStringLiteral("JAHR_G"))),
          name(db.fieldPos(QStringLiteral("NAME"))), ok(db.fieldPos(QStringLiteral("OK"))),
          persnr(db.fieldPos(QStringLiteral("PERSNR"))), pnr(db.fieldPos(QStringLiteral("PNR"))),
          pnr_g(db.fieldPos(QStringLiteral("PNR_G"))), pp(db.fieldPos(QStringLiteral("PP"))),
          pp100(db.fieldPos(QStringLiteral("PP100"))), pp_g(db.fieldPos(QStringLiteral("PP_G"))),
          tindex(db.fieldPos(QStringLiteral("TINDEX"))),
          version(db.fieldPos(QStringLiteral("VERSION"))),
          vrecno(db.fieldPos(QStringLiteral("VRECNO"))), wh(db.fieldPos(QStringLiteral("WH"))),
          zu1(db.fieldPos(QStringLiteral("ZU1"))), zu2(db.fieldPos(QStringLiteral("ZU2"))),
          gebdatum(db.fieldPos(QStringLiteral("GEBDATUM")))
    {
        for (int g = 0; g < 4; ++g)
            g_g[g] = db.fieldPos(QStringLiteral("G%1_G").arg(g + 1));
    }
    int avnr, beruf, ggw, ggw_g, jahr, jahr_g, name, ok, persnr, pnr, pnr_g, pp, pp100, pp_g,
        tindex, version, vrecno, wh, zu1, zu2, gebdatum;
    int g_g[4];
};

class Lauf
{
  public:
    Lauf(RunContext& context, QWidget* owner, const PlausOptionen& o, tables::Db* db,
         const QString& file, CancelToken& abbruch)
        : context_(context), owner_(owner), o_(o), abbruch_(abbruch), db_(db), p_(*db), file_(file),
          adapter_(context, owner), gs_(gradingSettings(context))
    {
        period_ = zeitraumVon(o.jahr, o.winter);
        current_ = ZEITRAUM().left(6);
        n_ = db->recordCount();
        const QString dp = tables::dataPath(context);
        const QString ext = tables::indexExtension(context);
        ordAvnr_ = db->attachIndex(dp + QStringLiteral("INAVNR") + ext);
        ordName_ = db->attachIndex(dp + QStringLiteral("INNAME") + ext);
        ordNr_ = db->attachIndex(dp + QStringLiteral("INNR") + ext);
        ordNr2_ = db->attachIndex(dp + QStringLiteral("INNRG2") + ext);
    }

    long long satzpass(const std::function<void(long long)>& zaehler);
    void doppeltePruefnummern();
    void fehlendeZeitindexe();
    // The stored birth dates outside the rule every reader holds them to.
    void geburtsdaten();
    void doppelteAvnr();
    long long anzahl() const { return n_; }
    // Why the run stopped on a record it could not read (tables::satzNichtLesbarText); empty
    // while every record it reached was read. A protocol that left a record out unsaid would
    // speak of a part only: the run ends there.
    const QString& unlesbar() const { return unlesbar_; }
    // Appends what the protocol still holds back; the run calls it before others append.
    bool ausgeben()
    {
        if (puffer_.isEmpty())
            return true;
        const QString text = std::exchange(puffer_, QString());
        return WRITE_STREAM(context_, owner_, protokollAnsi(text), file_);
    }

  private:
    // The protocol is collected and appended in large pieces: an open, append and close of the
    // file per record cost more than the record's checks. False when an append failed.
    bool write(const QString& text)
    {
        puffer_ += text;
        return puffer_.size() < kPufferGroesse || ausgeben();
    }
    bool gehoert()
    {
        if (o_.alle)
            return true;
        const QString a = db_->strAt(o_.teil1 ? p_.jahr : p_.jahr_g);
        const QString b = db_->strAt(o_.teil2 ? p_.jahr_g : p_.jahr);
        return a == period_ || b == period_;
    }
    bool erster();
    bool naechster();
    // Goes to the record `r`; false (and unlesbar_ says why) when it cannot be read.
    bool lies(uint32_t r);
    void zurueck(uint32_t rec);
    // The current record's key in the list order, from its contract number and name as stored.
    QString folgeSchluessel(const QString& avnr, const QString& name);
    QString doppelteNummer(uint32_t rec, bool teil2, const QString& jahr, const QString& pnr);
    // Whether two records are attempts of one person: one names the other as an earlier attempt
    // (VRECNO, along the chain), or both carry the same personal-number stem under one name. A
    // closed record of the same chain shares its exam numbers with the attempt that follows
    // it (the part not repeated is copied): that is no double.
    bool eineFolge(uint32_t a, uint32_t b);
    bool unvollstaendig(bool teil2, const QString& zeitraum, bool& ohneParameter)
    {
        return erfassungUnvollstaendig(context_, adapter_, gs_, *db_, teil2, zeitraum,
                                       ohneParameter, abbruch_, &parameter_);
    }
    // What the gathering walk reads of a record for the entry, the person comparison and the
    // sections on time indexes and contract numbers.
    struct Zeile {
        uint32_t recno;
        bool gehoert, ohneZeitindex;
        QString persnr, nameRoh, avnrRoh; // as stored
        QString name, avnr, wh;           // trimmed
        double vrecno;
        QDate geburt; // GEBDATUM as stored
    };
    Zeile zeileLesen(uint32_t r); // of the current record
    // The record `rec` as the gathering walk read it; read now when that walk could not.
    Zeile zeileVon(uint32_t rec);
    // The protocol entry of one record.
    class Eintrag;
    void personenVergleich(uint32_t rec, const Zeile& z);
    void personenAufbauen();

    RunContext& context_;
    QWidget* owner_;
    const PlausOptionen& o_;
    CancelToken& abbruch_;
    tables::Db* db_;
    const Felder p_;
    QString file_, period_, current_;
    static constexpr qsizetype kPufferGroesse = 256 * 1024;
    QString puffer_;
    QString unlesbar_;
    Tabellenadapter adapter_;
    GradingSettings gs_;
    uint32_t n_ = 0;
    std::vector<uint32_t> folge_;                          // record numbers in the list order
    std::vector<std::pair<QString, uint32_t>> schluessel_; // list-order key per record
    size_t pos_ = 0;
    bool gebaut_ = false;
    int ordAvnr_ = 0, ordName_ = 0, ordNr_ = 0, ordNr2_ = 0;
    struct Person {
        uint32_t recno;
        QString avnr, name, vrecno;
    };
    QHash<QString, std::vector<Person>> personen_;
    // Per part, period + exam number as stored -> the records in the order of INNR (INNRG2) that
    // are not deleted (equal numbers in record order), with their trimmed names and whether they
    // are closed: the first is what a seek in that index finds, taken in one walk over every
    // record (the index file is not needed).
    struct Erster {
        uint32_t recno;
        QString name;
        bool abgeschlossen;
    };
    QHash<QString, std::vector<Erster>> nummern_[2];
    // The records of every contract number in the order of INAVNR (equal keys in record order),
    // not deleted, taken in the same walk instead of one index look-up per record.
    struct Vertrag {
        uint32_t recno;
        QString name, wh;
        long long vrecno;
    };
    QHash<QString, std::vector<Vertrag>> nachAvnr_;
    // Every record the walk reached (deleted ones included), in record order; the run itself
    // writes nothing meanwhile.
    std::vector<Zeile> zeilen_;
    Parametercache parameter_;
};

// The two sections whose services may write: the requirements per tab page and the repeater
// chains; each appends its text to the protocol `file` and is true when it wrote to the table
// (the user agreed to the corrections).
bool anforderungen(RunContext& context, QWidget* owner, const QString& file,
                   const CancelToken& abbruch);
bool wiederholer(RunContext& context, QWidget* owner, const QString& file);

} // namespace edk::tools::plaus
