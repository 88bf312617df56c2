// Whether a window holds typed input that is not saved yet, and the one question before an action
// that would drop it. Every window that tracks unsaved input owns one and hands it to its pages
// and helpers: typing marks it, a save, a load or a deliberate drop clears it. A notice never
// clears it: closing the window (the close box, "Ende", Escape) or loading another record asks
// again every time, until the input is saved or the user drops it.
#pragma once

#include <QString>

class QWidget;

namespace edk
{

class RunContext;

class UnsavedInput
{
  public:
    bool pending() const { return pending_; }
    void mark() { pending_ = true; }
    void clear() { pending_ = false; }
    // Marks or clears by `on`: for windows that compare what is shown with what was loaded.
    void set(bool on) { pending_ = on; }

    // The question before an action that drops the input; `afterwards` says what the action does
    // ("das Fenster ohne Speichern schließen" when empty). Nothing pending: true at once. Else
    // the Yes/No box "Hinweis" (default No): "Ja" drops the input (the flag is cleared) and
    // answers true, so the action may go on; "Nein" keeps input and flag and answers false.
    bool dropAsked(RunContext& context, QWidget* owner, const QString& afterwards = QString());

    // Marks the input for one computation (the pages compute marked input only) and puts the
    // earlier state back at the end: computing is no reason to forget or to invent typed input.
    class ForComputation
    {
      public:
        explicit ForComputation(UnsavedInput& input) : input_(input), earlier_(input.pending_)
        {
            input.pending_ = true;
        }
        ~ForComputation() { input_.pending_ = earlier_; }
        ForComputation(const ForComputation&) = delete;
        ForComputation& operator=(const ForComputation&) = delete;

      private:
        UnsavedInput& input_;
        bool earlier_;
    };

  private:
    bool pending_ = false;
};

} // namespace edk
