// SUCH_WND: the candidate database window "Datenbank-Suche". The left half lists the records of
// PRUEFUNG through the filters (Pruefling_Liste), the right half is the record form that shows,
// begins, saves (Pruefling_Speichern) and deletes (Pruefling_Loeschen) one record. In pick mode
// a double click hands the record to the owner through the call-backs of
// Pruefling_Schnittstellen.h. The window holds only the view state; the rules are in the models.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Pruefling_Speichern.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPair>
#include <memory>

class QDateEdit;
class QLineEdit;
class QTreeWidgetItem;

namespace Ui
{
class Such_wnd;
}

namespace edk::candidates
{

class SUCH_WND : public QDialog, public PrueflingsListe, public HasMachrot
{
    Q_OBJECT
  public:
    SUCH_WND(RunContext& context, Neighbours neighbours, QWidget* owner);
    ~SUCH_WND() override;

    // PrueflingsListe
    bool SETUP(std::optional<bool> normal = std::nullopt, int periodMode = 1,
               const QString& period = QString(), bool part2 = false,
               bool repeaters = false) override;
    void FILLLISTVIEW(const std::vector<ListenZeile>& rows) override;
    void ZEIGLENARRAY(const QString& recordNumber, long count) override;
    bool GPTEIL() const override;
    // HasMachrot: the note marker beside "Info zur Person".
    void MACHROT(int length) override;

    void PSHLIST();
    void SETUPNEU();
    // The record form.
    void UPDATE(const QString& recordNumber);
    void CLEARSLE(bool enable = false, bool clear = false);
    void PSHNEU();
    void PSHSAVE();
    void PSHCANCEL();
    void PSHDEL();
    void PSHDELVIEW();
    void PSHALLPRUEFLING();
    void PSHAUSLAG();
    void PSHEMAIL();
    void PSHDRUCK();
    void PSHZUSATZ();
    void PSHNOTIZ();
    void PSHWIEDER();
    void PSHTOOLS();
    void PSHIMPORT();

    // List reactions (also driven by tests).
    void listClick(int row); // -1 = beside the rows
    void listDoubleClick(int row);
    void listKey();
    void sortColumn(int column); // 1..11

    // View state.
    bool normalMode() const { return lModus_; }
    const std::vector<ListenZeile>& rows() const { return aList_; }
    uint32_t recordNumber() const { return nRecno_; }
    bool changed() const { return eingabe_.pending(); }
    bool newRecord() const { return lNeuRec_; }
    bool chainView() const { return lAll_; }
    // Controls by name (tests and the form walk).
    template <typename T> T* control(const QString& name) const { return findChild<T*>(name); }

  public slots:
    // The print preview asks the registered windows to make room: this window closes.
    void ICONIZECHILD();

  protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void EDITCHANGE(QLineEdit* field);
    void BUTTONCLICK(const QString& name);
    void DATETIMESELECTIONCHANGED(const QString& name);
    void fillView(const std::vector<ListenZeile>& rows);
    void scrollList();
    void setSeason(const QString& box, bool winter);
    // Shows a stored date (null: none) in one of the record form's date fields DTP1, DTP5, DTP6
    // within the field's own limits (the birth-date rule; periods from 2000 up to five or ten
    // years ahead), as it is (gespeichertZeigen); no signal goes out.
    void datumZeigen(QDateEdit* feld, const QDate& d);
    void setFieldEditable(QLineEdit* e, bool on);
    void enable(const QString& name, bool on);
    void rebuildWithFilters(std::optional<bool> repeaters);
    int periodMode() const;
    QString listPeriod() const;
    PrueflingFormular formular() const;
    void leave();
    // A hint about the record just loaded: shown at once, in pick mode after the hand-over.
    void ladeHinweis(const QString& caption, const QString& text);
    // True when a field of the new record's form holds a typed value.
    bool neuerSatzGetippt() const;
    // Says beside "Speichern" which of the fields a save needs are empty while it is grey.
    void speichernHinweis();
    // Before an action that drops the unsaved edits of the shown record: the question whether to
    // drop them (`afterwards` says what follows, empty: closing). True when the action may go on;
    // dropped edits leave the form emptied and locked.
    bool eingabeVerwerfen(const QString& afterwards = QString());
    // Before a filter control rebuilds the list: the same question; "Nein" puts the filter
    // controls back as the list was built and answers false.
    bool listeNeuAufbauen();
    // The filter controls as the last list build left them.
    struct Filterstand {
        int modus = 0;
        QDate jahr;
        bool winter = false, teil2 = false, wiederholer = false;
        bool eigenerBeruf = false, gesperrte = false, nachName = false;
    };
    Filterstand filterstand() const;
    void setFilterstand(const Filterstand& f);
    QLineEdit* sle(int n) const;

    RunContext& context_;
    Neighbours neighbours_;
    std::unique_ptr<Ui::Such_wnd> ui_;
    bool lModus_ = false;
    std::vector<ListenZeile> aList_;
    bool lTurn_ = false;
    bool lSetup_ = false;
    bool lAll_ = false;
    uint32_t nRecno_ = 0;
    UnsavedInput eingabe_; // the form holds edits not yet saved
    bool lNeuRec_ = false;
    bool lLoad_ = false;
    QString cAvnr_, cName_, cPrnr_, cPrnrG_, cTindex_;
    tables::Satzstand geladen_; // the record's fields as loaded or last saved here
    bool gebGewaehlt_ = false;
    // What the user changed of the record's birth date and periods since it was loaded: the save
    // writes only those (PrueflingFormular).
    bool gebGeaendert_ = false, jahr1Geaendert_ = false, jahr2Geaendert_ = false;
    QString periode1_, periode2_;                   // JAHR and JAHR_G as loaded, trimmed
    QList<QPair<QString, QString>> offeneHinweise_; // caption, text
    Filterstand filter_;
};

} // namespace edk::candidates
