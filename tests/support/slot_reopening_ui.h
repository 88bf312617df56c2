// A user who, while a box of one caption waits for the answer, works in another window (the
// candidate pick list) that opens the candidate table into its shared slot and closes it again.
// An operation that held the slot's table object across the box is left with a closed and
// destroyed table; one that holds a table of its own goes on.
#pragma once

#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

namespace testsupport
{

class SlotReopeningUi : public ui::ScriptedUi
{
  public:
    // Installed in the run's context for the lifetime of the object; `restore` afterwards.
    SlotReopeningUi(QString caption, ui::Ui& restore)
        : caption_(std::move(caption)), restore_(restore)
    {
        context().setUi(this);
    }
    ~SlotReopeningUi() override { context().setUi(&restore_); }
    SlotReopeningUi(const SlotReopeningUi&) = delete;
    SlotReopeningUi& operator=(const SlotReopeningUi&) = delete;

    int reopened = 0;      // boxes and event passes during which the slot was reopened
    bool inEvents = false; // also in every pass of events a run lets through

    void processEvents() override
    {
        if (inEvents)
            reopen();
        ScriptedUi::processEvents();
    }

    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        if (caption == caption_)
            reopen();
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }

  private:
    void reopen()
    {
        tables::OPENDB(context(), QStringLiteral("PRUEFUNG"), true, false);
        tables::DATABASECLOSE(context());
        ++reopened;
    }
    QString caption_;
    ui::Ui& restore_;
};

} // namespace testsupport
