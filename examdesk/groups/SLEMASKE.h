// SLEMASKE: the points field of the capture pages and of the task-table window. The key "+"
// types the value of the points field left last (Merkwerte::LETZTER_WERT, trimmed) and moves on
// to the next field. A double-click on the first field of one of the five sub-area rows of a
// capture page ("SLE1", "SLE4", "SLE7", "SLE10", "SLE13") first asks the capture window's examiner
// check and, when it passes, opens the task-table window for that row.
//
// The field's owner (the page that holds it, or the task-table window), the run it belongs to
// and the values its windows remember are set by the window that builds the field
// (setBesitzer); until then the field is a plain field. The page and its capture window are
// found on it through the interfaces of Aufgabentabelle_Schnittstellen.h. An owner without them
// gets no call: a double-click then does what a plain field does.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/shell/Merkwerte.h"

#include <QLineEdit>
#include <QPointer>

namespace edk::groups
{

class SLEMASKE : public QLineEdit
{
    Q_OBJECT
  public:
    explicit SLEMASKE(QWidget* parent = nullptr);

    void setBesitzer(QWidget* owner, edk::RunContext& context, shell::Merkwerte& merkwerte)
    {
        besitzer_ = owner;
        context_ = &context;
        merkwerte_ = &merkwerte;
    }
    QWidget* besitzer() const { return besitzer_; }

    // Opens the task-table window for the row of `fieldName` on the capture window's current
    // page (modal); the field takes the focus again afterwards.
    void SLEGRUPPE(const QString& fieldName);

    // The field names whose double-click opens the task-table window.
    static bool oeffnetTabelle(const QString& fieldName);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    QPointer<QWidget> besitzer_;
    edk::RunContext* context_ = nullptr;
    shell::Merkwerte* merkwerte_ = nullptr;
};

} // namespace edk::groups
