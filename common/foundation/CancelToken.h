// The cancel request of one long run. The window that starts a run owns a token and hands it to
// the run (and to the progress or cancel controls that may stop it); the run watches it between
// its steps and a step that fails raises it so that the run ends early. A token belongs to one
// window's runs only: nothing else reads or resets it.
#pragma once

namespace edk
{

class CancelToken
{
  public:
    // Asks the run to stop before its next step.
    void request() { requested_ = true; }
    // true once a stop was asked for and the token was not reset since.
    bool requested() const { return requested_; }
    // Takes the request back (the starting window does so before and after a run).
    void reset() { requested_ = false; }
    // Raises the request when `stop` is true; keeps an earlier request otherwise.
    void requestIf(bool stop)
    {
        if (stop)
            requested_ = true;
    }

  private:
    bool requested_ = false;
};

} // namespace edk
