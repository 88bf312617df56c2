// The table browser's work on one DBF table, without widgets: the visible records (those not
// marked as deleted) and a position among them, moves and the enable rule of the movement
// commands, appending and deletion marks, record info, Append-DBF, the search and the two
// replacements, and the closing pack. It is the record source of the browser's data window.
//
// Nothing process-wide is switched: the engine takes memo kind, locks and code page from the
// file itself. Every write checks the right of the browser command and takes the record lock
// (the whole-field replacement the file lock); a read-only browser writes nothing. The closing
// pack runs only when this browser marked or removed records.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "platform/ui/data_window.h"

#include <memory>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct Fremdpruefung;

class Tabellenbrowser : public ui::RecordSource
{
  public:
    Tabellenbrowser(RunContext& context, QWidget* owner, const QString& file, bool readOnly);
    ~Tabellenbrowser() override;

    bool isOpen() const { return db_ != nullptr; }
    const QString& datei() const { return file_; }
    // "Browser Datenbank: " + file + " (im ANSI-Format)" or " (im ASCII-Format)".
    QString caption() const;
    void setOwner(QWidget* owner) { owner_ = owner; }

    // ---- record source ----
    int fieldCount() const override { return int(fields_.size()); }
    QString fieldName(int f) const override { return fields_.at(size_t(f)).name; }
    QChar fieldType(int f) const override { return QLatin1Char(fields_.at(size_t(f)).type); }
    int fieldWidth(int f) const override { return fields_.at(size_t(f)).length; }
    int rowCount() const override { return int(visible_.size()); }
    QStringList row(int row) override;
    bool setValue(int row, int field, const QString& text, QString* error) override;
    bool readOnly() const override { return readOnly_; }

    // ---- position: 0..rowCount()-1, rowCount() is the end-of-file position ----
    int position() const { return pos_; }
    void setPosition(int row);
    bool goTop();
    bool goBottom();
    bool skipNext();
    bool skipPrevious();
    bool eof() const { return pos_ >= rowCount(); }
    bool bof() const { return bof_; }
    // The record number of the position (end of file: record count + 1).
    uint32_t recno() const;
    struct Freigabe {
        bool vor = true;     // 1250, 1251
        bool zurueck = true; // 1248, 1249
    };
    Freigabe EOF_BOF() const;

    // ---- commands (questions are the window's) ----
    bool appendSatz();
    bool deleteSatz();
    QString satzInfo();
    // Appends the records of `source` by field name; `zap` removes the present ones first. A
    // copy of table and memo is kept meanwhile and put back when the append fails. A record
    // whose texts would not arrive as written is held back (Fremdsaetze.h); a box names each one
    // held back, and a protocol in the temp folder lists them all. When every record is held
    // back, the file holds none, or records stand behind its header's count, nothing changes
    // (a box says why).
    bool appendDbf(const QString& source, bool zap);

    // ---- search and replace ----
    // The search and the replacement in every shown record stop before their next record once
    // the dialog that started them raised `abbruch`.
    bool GO(const QString& term, const QString& field, bool forward, bool matchCase,
            const CancelToken& abbruch);
    bool ERSETZ(const QString& replacement, const QString& term, const QString& field, bool whole);
    bool REPLACEFELD(const QString& text, const QString& field, const CancelToken& abbruch);

    // Packs when this browser marked or removed records, closes, and rebuilds the program's
    // indexes (not for a read-only browser). Called once when the window closes.
    void schliessen();

  private:
    int feld(const QString& name) const;
    bool darfSchreiben();
    void sichtbarNeu();
    // The value a typed text becomes for a field of `type`; false with a box for a text that
    // is no number or date.
    bool wert(QChar type, const QString& text, QString& out);
    bool schreibe(uint32_t recno, int field, const QString& value, QString* error);
    bool reopen(tables::Share share);
    // The empty-then-append of appendDbf: the number of records appended, -1 after a box that
    // says why (and whether the table is back as it was).
    long long leerenUndAnhaengen(const QString& source, const Fremdpruefung& pruefung);
    void zurueckgehalteneNennen(const QString& source, const Fremdpruefung& pruefung,
                                long long angehaengt);

    RunContext& context_;

    QWidget* owner_;
    QString file_;
    bool readOnly_;
    bool ansi_ = false;
    std::unique_ptr<tables::Db> db_;
    tables::Structure fields_;
    std::vector<uint32_t> visible_;
    int pos_ = 0;
    bool bof_ = false;
    bool geaendert_ = false; // records marked or removed: pack on closing
    int entfernt_ = -1;      // row marked as deleted, still shown until the next move
    void entfernen();
    bool geschlossen_ = false;
};

} // namespace edk::tools
